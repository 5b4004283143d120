// The next-sample activation: rows, replicates, flow paths and methods handed
// to the two state machines, against an active sequence and stored methods.
#include <algorithm>
#include <map>
#include <thread>
#include <tuple>

#include "analyzer_engine/tests/run_context_test_support.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"

namespace {

using engine_test::RunContextTest;

// One activation as the caller sees it: the return value, then the row, replicate and flow path.
// Comparing all four at once lets a test state a whole run as a list.
struct Handed {
    int result;
    int row;
    int replicate;
    int flowPath;
};

bool operator==(const Handed& a, const Handed& b) {
    return std::tie(a.result, a.row, a.replicate, a.flowPath) == std::tie(b.result, b.row, b.replicate, b.flowPath);
}

// Found by GoogleTest through argument-dependent lookup, so a mismatch prints as readable steps
// and not as raw bytes.
std::ostream& operator<<(std::ostream& out, const Handed& h) {
    return out << "{" << h.result << ", row " << h.row << ", repl " << h.replicate << ", path " << h.flowPath << "}";
}

// The plan for one sequence row. The last two members have defaults, so a brace list may stop
// after the method name. The method pointer refers to a string literal and is copied into the row
// by Load.
struct RowPlan {
    int id;
    SmplType type;
    unsigned short reps;
    AnalysisMode mode;
    const TCHAR* method;
    BOOL calibStart = 0;
    unsigned short reagentBlankSource = 0;
};

class NextSampleTest : public RunContextTest {
protected:
    void SetUp() override {
        RunContextTest::SetUp();
        // The three methods have bUseForAllModes off, so a difference-mode row that uses "Diff"
        // needs both passes. The test for the single pass stores its own method with the flag on.
        for (const auto& [name, mode] : {std::pair{_T("MthA"), AM_TOC}, std::pair{_T("MthB"), AM_TC},
                                         std::pair{_T("Diff"), AM_TOC_TC_MINUS_TIC}}) {
            TOCMethodStruct method;
            method.strName = name;
            method.amActive = mode;
            method.bUseForAllModes = 0;
            StoreMethod(method);
        }
        StoreMethod(CalibrationMethod());
    }

    // A method whose curve, standards and summary hold results.
    static TOCMethodStruct CalibrationMethod() {
        TOCMethodStruct method;
        method.strName = _T("Cal");
        method.amActive = AM_TOC;
        auto* analysis = new TOCMthCalibAnaStruct;
        // The figures are deliberately not zero (5.0, 0.99 and 3.0, plus one replicate), because a
        // test later checks that the start of a calibration sets them to 0 and empties the
        // replicates.
        analysis->amaMode = PRIMARY_TOC;
        analysis->dRF = 5.0;
        analysis->dR2 = 0.99;
        auto* standard = new TOCMthCalibAnaStd;
        standard->nStdNo = 1;
        standard->dAvgArea = 3.0;
        standard->lstReplicates.AddTail(new TOCMthCalibAnaStdRepl);
        analysis->lstStandards.AddTail(standard);
        method.lstCalibAna.AddTail(analysis);
        method.lstCalibSummary.AddTail(new TOCMthCalibSummary);
        return method;
    }

    // Replaces the content of the active sequence and prepares a run over it. The old rows go
    // first, then the new ones are added, and the run parameters are reset last so that counting
    // begins with the first new row.
    static void Load(std::initializer_list<RowPlan> plans) {
        CTOCActiveSequence* sequence = CActiveSeqHandler::GetInstance()->GetActiveSequence();
        sequence->CleanUp();
        sequence->strSeqNm = _T("Seq");
        for (const RowPlan& plan : plans) {
            auto* row = new CTOCActiveSequenceRow;
            row->nSeqRowID = plan.id;
            row->strSmplID.Format(_T("Row%d"), plan.id);
            row->smplType = plan.type;
            row->usReps = plan.reps;
            row->anaMode = plan.mode;
            row->strPrimaryMthNm = plan.method;
            row->bCalibStart = plan.calibStart;
            row->usRgntBlankSource = plan.reagentBlankSource;
            // The list stores the raw pointer, so the row belongs to the sequence from here on and
            // must not be deleted by the test.
            sequence->lstRows.AddTail(row);
        }
        Params().InitializeRunParameters();
    }

    static CTOCActiveRunParamsHandler& Params() { return *CTOCActiveRunParamsHandler::GetInstance(); }

    // One call of the machine's "Wait Spl"; the flow path starts at a value
    // that no activation hands out, so a path left unset shows.
    static Handed Next(StateMachineID sm = SM_FIRST) {
        SMFlowPath path = static_cast<SMFlowPath>(9);
        const int result = Params().ActivateNextSample(sm, path);
        // Row and replicate are read from the machine's state after the call and not from the call
        // itself. When an activation returns -2 they therefore still show the last row, as in {-2,
        // 1, 3, 9}.
        return {result, Params().GetActiveSeqRowForStateMC(sm)->nSeqRowID, Params().GetCurrReplById(sm),
                static_cast<int>(path)};
    }

    static std::vector<Handed> Run(int calls, StateMachineID sm = SM_FIRST) {
        std::vector<Handed> handed;
        for (int i = 0; i < calls; ++i) {
            handed.push_back(Next(sm));
        }
        return handed;
    }

    static CString SlotName(StateMachineID sm) {
        const TOCMethodStruct* method = Params().GetActiveMethodForStateMC(sm);
        return method != nullptr ? method->strName : CString(_T("<none>"));
    }
};

TEST_F(NextSampleTest, ASampleRowThenTheEndForEveryLaterCall) {
    Load({{1, SMPL_TYPE_SAMPLE, 3, AM_TOC, _T("MthA")}});
    // Three replicates take three calls on path 4. From the fourth call on the result is -2, row 1
    // and replicate 3 stay, and the path keeps its starting value of 9 because the end hands out
    // none.
    const std::vector<Handed> expected = {{0, 1, 1, 4}, {0, 1, 2, 4}, {0, 1, 3, 4}, {-2, 1, 3, 9}, {-2, 1, 3, 9}};
    EXPECT_EQ(expected, Run(5));
    EXPECT_EQ("MthA", SlotName(SM_FIRST).ToUtf8());
    EXPECT_EQ(3, Status().GetCurRepl(SM_FIRST));
    EXPECT_EQ(3, Status().GetTotRepl(SM_FIRST));
    EXPECT_EQ(3, Params().GetTotalReplById(SM_FIRST));
    EXPECT_EQ(1, Status().GetTotSmpl());
    EXPECT_EQ(1, Status().GetCurSmpl(SM_FIRST));
    EXPECT_EQ(SMPL_TYPE_SAMPLE, Status().GetActvSmplType(SM_FIRST));
    EXPECT_EQ(-2, Next(SM_SECOND).result) << "the end holds for the other machine too";
    // The text is the one written for the second replicate. The braces for SM2 are empty because
    // machine 2 had not been given a method at that point.
    const std::vector<std::string>& traces = engine_test::Traces();
    EXPECT_NE(traces.end(),
              std::find(traces.begin(), traces.end(),
                        "ActivateNextSample - SM_1 [Smpl#1 ; Repl#2] has Activated a Sample OR Replicate. SM1 is "
                        "using {MthA} method and SM2 is using {} method\n"));
}

TEST_F(NextSampleTest, ADifferenceModeRowRunsTwoPasses) {
    Load({{1, SMPL_TYPE_SAMPLE, 2, AM_TOC_TC_MINUS_TIC, _T("Diff")}, {2, SMPL_TYPE_SAMPLE, 1, AM_TOC, _T("MthA")}});
    // Two replicates in two passes make four calls: replicates 1 and 2 on path 1, then the count
    // starts again at 1 on path 0. Row 2 has a plain mode and gets the single path 4, so the sixth
    // call finds the end.
    const std::vector<Handed> expected = {{0, 1, 1, 1}, {0, 1, 2, 1}, {0, 1, 1, 0}, {0, 1, 2, 0}, {0, 2, 1, 4}};
    EXPECT_EQ(expected, Run(5));
    EXPECT_EQ(-2, Next().result);
}

TEST_F(NextSampleTest, AReagentBlankRunsTwoPassesInWetChemistryOnly) {
    struct Case {
        TOCOxidationMode mode;
        AnalysisMode analysis;
        std::vector<int> paths;
    };
    // The oxidation mode alone decides the number of passes of a reagent blank here. Wet chemistry
    // runs path 3 and then path 2, while combustion stays on path 4, and the difference mode of a
    // row changes neither.
    const Case cases[] = {
        {OXIDATION_MODE_WET_CHEMISTRY, AM_TOC, {3, 3, 2, 2}},
        {OXIDATION_MODE_WET_CHEMISTRY, AM_TOC_TC_MINUS_TIC, {3, 3, 2, 2}},
        {OXIDATION_MODE_COMBUSTION, AM_TOC, {4, 4}},
        {OXIDATION_MODE_COMBUSTION, AM_TOC_TC_MINUS_TIC, {4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.analysis);
        // Both singletons are dropped so that a case does not inherit the rows, counters or pass
        // states of the case before it. Load then works on new instances.
        CTOCActiveRunParamsHandler::Release();
        CActiveSeqHandler::Release();
        UseMode(c.mode);
        // The methods are stored again after the mode has been switched, so that the case does not
        // rely on what SetUp stored under the earlier mode.
        StoreMethod(CalibrationMethod());
        TOCMethodStruct plain;
        plain.strName = _T("MthA");
        plain.amActive = AM_TOC;
        StoreMethod(plain);
        Load({{1, SMPL_TYPE_REAGENT_BLANK, 2, c.analysis, _T("Cal")}, {2, SMPL_TYPE_SAMPLE, 1, AM_TOC, _T("MthA")}});
        std::vector<int> paths;
        std::vector<int> replicates;
        for (std::size_t i = 0; i < c.paths.size(); ++i) {
            const Handed handed = Next();
            ASSERT_EQ(0, handed.result);
            EXPECT_EQ(1, handed.row);
            paths.push_back(handed.flowPath);
            replicates.push_back(handed.replicate);
            // A reagent blank is handled as a calibration: the machine's slot, the current method
            // and the calibration method must be one object. With separate copies, results written
            // to one would be missing from the others.
            EXPECT_EQ(Params().GetCurrCalibActiveMethod(), Params().GetActiveMethodForStateMC(SM_FIRST));
            EXPECT_EQ(Params().GetCurrCalibActiveMethod(), Params().GetCurrActiveMethod());
        }
        EXPECT_EQ(c.paths, paths);
        // The size of the path list tells the passes apart: four calls count 1, 2, 1, 2 and two
        // calls count 1, 2.
        EXPECT_EQ((c.paths.size() == 4 ? std::vector<int>{1, 2, 1, 2} : std::vector<int>{1, 2}), replicates);
        EXPECT_EQ((Handed{0, 2, 1, 4}), Next()) << "both pass states are at rest again";
    }
}

TEST_F(NextSampleTest, TheFirstReplicateOfACalibrationStartsTheCurveAfresh) {
    // The final 1 marks the row as the start of a calibration, and the method named here already
    // holds results from SetUp.
    Load({{1, SMPL_TYPE_STANDARD, 2, AM_TOC, _T("Cal"), 1}});
    ASSERT_EQ((Handed{0, 1, 1, 4}), Next());
    TOCMethodStruct* calibration = Params().GetCurrCalibActiveMethod();
    EXPECT_EQ(calibration, Params().GetActiveMethodForStateMC(SM_FIRST));
    // The reset keeps the skeleton of the curve. The analysis and its standard remain in their
    // lists, while their figures return to 0 and the standard's replicates are removed.
    ASSERT_EQ(1, calibration->lstCalibAna.GetCount());
    const TOCMthCalibAnaStruct* analysis = calibration->lstCalibAna.GetHead();
    EXPECT_EQ(0.0, analysis->dRF);
    EXPECT_EQ(0.0, analysis->dR2);
    ASSERT_EQ(1, analysis->lstStandards.GetCount());
    EXPECT_EQ(0.0, analysis->lstStandards.GetHead()->dAvgArea);
    EXPECT_EQ(0, analysis->lstStandards.GetHead()->lstReplicates.GetCount());
    EXPECT_EQ(1, calibration->lstCalibSummary.GetCount()) << "earlier calibrations stay on record";
    EXPECT_EQ("Cal", Status().GetMethodName(SM_FIRST).ToUtf8()) << "the status record names the method";

    // The pointer must be the same as after replicate 1. Starting the calibration again at this
    // point would throw away what replicate 1 had contributed.
    ASSERT_EQ((Handed{0, 1, 2, 4}), Next());
    EXPECT_EQ(calibration, Params().GetCurrCalibActiveMethod()) << "replicate 2 leaves the calibration alone";
    EXPECT_EQ(calibration, Params().GetActiveMethodForStateMC(SM_FIRST));
    EXPECT_EQ(calibration, Params().GetCurrActiveMethod());
}

TEST_F(NextSampleTest, AWakeUpRunIsSharedByBothMachines) {
    // The loaded row serves as a control: while the wake-up run is active, no call may return row
    // 1.
    Load({{1, SMPL_TYPE_SAMPLE, 1, AM_TOC, _T("MthA")}});
    auto wake = std::make_shared<TOCMethodStruct>();
    wake->strName = _T("Wake");
    wake->amActive = AM_TC;
    // Method and replicate total are set before the flag that makes the run active, so an
    // activation that sees the flag finds both in place.
    WakeUpRun::SetWakeUpMethod(wake);
    WakeUpRun::nWakeUpTotalRepl.store(4);
    WakeUpRun::bWakeUpRunActive.store(1);
    // The machines draw from one common count and not from one each. In this order machine 1 gets
    // replicates 1 and 4, and machine 2 gets 2 and 3.
    const StateMachineID order[] = {SM_FIRST, SM_SECOND, SM_SECOND, SM_FIRST};
    for (int i = 0; i < 4; ++i) {
        const StateMachineID sm = order[i];
        SCOPED_TRACE(i);
        EXPECT_EQ((Handed{0, 0, i + 1, 4}), Next(sm));
        const CTOCActiveSequenceRow& row = *Params().GetActiveSeqRowForStateMC(sm);
        EXPECT_EQ("Clean Up", row.strSmplID.ToUtf8());
        EXPECT_EQ(SMPL_TYPE_CLEAN_UP, row.smplType);
        EXPECT_EQ(AM_TC, row.anaMode);
        EXPECT_EQ(4, row.usReps);
        EXPECT_EQ(0, Status().GetTotSmpl());
        // Both slots are checked after every call, including the first one, which only machine 1
        // has made. One activation therefore fills the slot of the other machine as well.
        EXPECT_EQ("Wake", SlotName(SM_FIRST).ToUtf8());
        EXPECT_EQ("Wake", SlotName(SM_SECOND).ToUtf8());
    }
    // All four replicates are used up, so both machines get the end. Clearing the flag afterwards
    // does not make them go on with the loaded sequence.
    EXPECT_EQ(-2, Next(SM_FIRST).result);
    EXPECT_EQ(-2, Next(SM_SECOND).result);
    WakeUpRun::bWakeUpRunActive.store(0);
    EXPECT_EQ(-2, Next(SM_FIRST).result) << "the end stays until the next run is prepared";
}

TEST_F(NextSampleTest, TheOtherMachineTakesOverAnAlternateMethodSwitch) {
    Load({{1, SMPL_TYPE_SAMPLE, 2, AM_TOC, _T("MthA")}, {2, SMPL_TYPE_SAMPLE, 1, AM_TOC, _T("MthA")}});
    ASSERT_EQ((Handed{0, 1, 1, 4}), Next(SM_FIRST));
    // The result calculation of machine 1 switches to the alternate method.
    CString error;
    ASSERT_EQ(0, Params().SetCurrActiveMethod(_T("MthB"), SM_FIRST, error));
    // These three values are set by hand to stand for a switch in progress: the state, the machine
    // that asked for it (1) and the mark that it is still to be taken over.
    CTOCStateUtil::nAltMethodState.store(1);
    CTOCStateUtil::nAltMethodSM.store(1);
    CTOCStateUtil::bAltMethodSwitchPending.store(1);

    // Without the switch, machine 2 would get replicate 2 here. Instead it receives row 1,
    // replicate 1 once more, now with MthB, because that replicate is repeated with the alternate
    // method.
    const Handed handed = Next(SM_SECOND);
    EXPECT_EQ(0, handed.result);
    EXPECT_EQ(1, handed.row) << "machine 2 continues machine 1's sample";
    EXPECT_EQ(1, handed.replicate);
    EXPECT_EQ(4, handed.flowPath);
    EXPECT_EQ("MthB", SlotName(SM_SECOND).ToUtf8());
    EXPECT_EQ("MthB", Status().GetMethodName(SM_SECOND).ToUtf8());
    // The takeover clears the requesting machine and the pending mark. If they stayed set, the
    // next activation would take the same switch again.
    EXPECT_EQ(0, CTOCStateUtil::nAltMethodSM.load());
    EXPECT_EQ(0, CTOCStateUtil::bAltMethodSwitchPending.load());

    // Replicate 2 of the sample keeps the alternate method.
    EXPECT_EQ((Handed{0, 1, 2, 4}), Next(SM_SECOND));
    EXPECT_EQ("MthB", SlotName(SM_SECOND).ToUtf8());
}

TEST_F(NextSampleTest, ABlankCalibratedForAllModesRunsOnce) {
    TOCMethodStruct allModes;
    allModes.strName = _T("AllModes");
    allModes.amActive = AM_TOC_TC_MINUS_TIC;
    // This flag is what separates the method from "Diff", which has the same analysis mode but
    // needs two passes.
    allModes.bUseForAllModes = 1;
    StoreMethod(allModes);
    Load({{1, SMPL_TYPE_QC_BLANK, 1, AM_TOC_TC_MINUS_TIC, _T("AllModes")},
          {2, SMPL_TYPE_SAMPLE, 1, AM_TOC, _T("MthA")}});
    // With one replicate, a second pass would show up as row 1 again in the second call. Row 2 in
    // that place proves that the blank ran once, on path 4.
    EXPECT_EQ((std::vector<Handed>{{0, 1, 1, 4}, {0, 2, 1, 4}}), Run(2));
}

TEST_F(NextSampleTest, MethodNameHistory) {
    Load({{1, SMPL_TYPE_SAMPLE, 1, AM_TOC, _T("MthA")},
          {2, SMPL_TYPE_SAMPLE, 1, AM_TOC, _T("MthA")},
          {3, SMPL_TYPE_SAMPLE, 1, AM_TC, _T("MthB")}});
    Next();
    EXPECT_EQ("MthA", Params().GetCurrMthNm().ToUtf8());
    EXPECT_EQ("MthA", Params().GetPrevMthNm().ToUtf8()) << "the first method of a run sets both";
    Next();
    // Row 2 uses MthA like row 1, so the first real change comes with row 3. Only then do the
    // current and the previous name differ.
    Next();
    EXPECT_EQ("MthB", Params().GetCurrMthNm().ToUtf8());
    EXPECT_EQ("MthA", Params().GetPrevMthNm().ToUtf8());
}

TEST_F(NextSampleTest, AMethodThatCannotBeReadKeepsTheSlot) {
    Load({{1, SMPL_TYPE_SAMPLE, 1, AM_TOC, _T("MthA")}, {2, SMPL_TYPE_SAMPLE, 1, AM_TOC, _T("Missing")}});
    Next();
    // The pointer is kept and not just the name, so that a reload of an equal method into the slot
    // would also be noticed.
    const TOCMethodStruct* before = Params().GetActiveMethodForStateMC(SM_FIRST);
    const Handed handed = Next();
    // The activation reports -15 for a method it cannot load, whereas the two setters below return
    // -3 for the same name. The row has already advanced to 2 by then, but the method slot and the
    // name history have not.
    EXPECT_EQ(-15, handed.result);
    EXPECT_EQ(2, handed.row) << "row and counters are set";
    EXPECT_EQ(2, Status().GetCurSmpl(SM_FIRST));
    EXPECT_EQ("MthA", Status().GetMethodName(SM_FIRST).ToUtf8()) << "no name of a method not loaded";
    EXPECT_EQ(before, Params().GetActiveMethodForStateMC(SM_FIRST));
    EXPECT_EQ("MthA", Params().GetCurrMthNm().ToUtf8());

    CString error;
    EXPECT_EQ(-3, Params().SetActiveMethodForStateMc(_T("Missing"), SM_FIRST, error));
    EXPECT_EQ("MthA", SlotName(SM_FIRST).ToUtf8());
    // A readable method is put in place first, so the failing call after it has something to
    // preserve: MthB must still be current.
    ASSERT_EQ(0, Params().SetCurrActiveMethod(_T("MthB"), SM_FIRST, error));
    EXPECT_EQ(-3, Params().SetCurrActiveMethod(_T("Missing"), SM_FIRST, error));
    EXPECT_EQ("MthB", Params().GetCurrActiveMethod()->strName.ToUtf8());
}

TEST_F(NextSampleTest, CountersDrainTimeAndRunStart) {
    // The two getters treat an unknown id differently: the total is 0, while the current replicate
    // falls back to machine 2.
    EXPECT_EQ(0, Params().GetTotalReplById(static_cast<StateMachineID>(3)));
    Params().SetCurrReplForSM2(5);
    EXPECT_EQ(5, Params().GetCurrReplById(static_cast<StateMachineID>(3))) << "any other id is machine 2";
    EXPECT_EQ(5, Status().GetCurRepl(SM_SECOND));

    TOCMethodStruct method;
    // The drain time comes back in milliseconds, so 20 seconds read as 20000. Once the slot is
    // empty there is no method to ask and the value is 15000.
    method.ctspDrainTm = CTimeSpanExt(0, 0, 20);
    Params().SetActiveMethodForStateMc(method, SM_FIRST);
    EXPECT_EQ(20000u, Params().GetDrainTime(SM_FIRST));
    Params().CleanupActiveMethodForStateMC(SM_FIRST);
    EXPECT_EQ(nullptr, Params().GetActiveMethodForStateMC(SM_FIRST));
    EXPECT_EQ(15000u, Params().GetDrainTime(SM_FIRST));

    // Values other than 0 are planted first, since a reset of counters that were already 0 would
    // prove nothing. The replicate of machine 2 is still 5 from above.
    Status().SetTotSmpl(3);
    Status().SetCurSmpl(2, SM_FIRST);
    Params().SetTotalReplById(SM_FIRST, 4);
    Params().InitializeRunParameters();
    EXPECT_EQ(0, Params().GetCurrReplById(SM_SECOND));
    EXPECT_EQ(0, Params().GetTotalReplById(SM_FIRST));
    EXPECT_EQ(0, Status().GetTotSmpl());
    EXPECT_EQ(0, Status().GetCurSmpl(SM_FIRST));
    EXPECT_EQ(0, Status().GetCurRepl(SM_SECOND));
    EXPECT_EQ(0, Status().GetTotRepl(SM_FIRST));
}

TEST_F(NextSampleTest, TwoMachinesGetEachReplicateOnce) {
    // The captured trace is not made for two writers.
    TOCGenUtil::SetWriteToDebugFileFuntionPtr(nullptr);
    constexpr int kRows = 12;
    CTOCActiveSequence* sequence = CActiveSeqHandler::GetInstance()->GetActiveSequence();
    sequence->CleanUp();
    sequence->strSeqNm = _T("Seq");
    // The key is row, replicate and flow path, and the value is how often it was handed out. Rows
    // 4, 8 and 12 add 3 x 2 entries each and the other nine rows 3 each, which makes 18 + 27 = 45.
    std::map<std::tuple<int, int, int>, int> expected;
    for (int id = 1; id <= kRows; ++id) {
        auto* row = new CTOCActiveSequenceRow;
        row->nSeqRowID = id;
        row->usReps = 3;
        row->smplType = SMPL_TYPE_SAMPLE;
        const bool difference = id % 4 == 0;
        row->anaMode = difference ? AM_TOC_TC_MINUS_TIC : AM_TOC;
        row->strPrimaryMthNm = difference ? _T("Diff") : _T("MthA");
        sequence->lstRows.AddTail(row);
        for (int replicate = 1; replicate <= 3; ++replicate) {
            if (difference) {
                expected[{id, replicate, 1}] = 1;
                expected[{id, replicate, 0}] = 1;
            } else {
                expected[{id, replicate, 4}] = 1;
            }
        }
    }
    // The reset happens before the threads exist, so neither machine can start on counters that
    // are still being cleared.
    Params().InitializeRunParameters();

    // Each thread appends only to the list of its own machine, at index sm - 1, so the lists need
    // no lock and are read after the joins.
    std::vector<Handed> handed[2];
    auto machine = [&handed](StateMachineID sm) {
        for (;;) {
            // Next also reads back the row and the replicate. This works with two threads because
            // those values are kept per machine and each thread asks only for its own.
            const Handed h = Next(sm);
            if (h.result != 0) {
                handed[sm - 1].push_back(h);
                return;
            }
            handed[sm - 1].push_back(h);
        }
    };
    std::thread first(machine, SM_FIRST);
    std::thread second(machine, SM_SECOND);
    first.join();
    second.join();

    std::map<std::tuple<int, int, int>, int> seen;
    for (const auto& list : handed) {
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(-2, list.back().result);
        // The last entry is the end and not a sample, so the loop stops one short of it.
        for (std::size_t i = 0; i + 1 < list.size(); ++i) {
            ++seen[{list[i].row, list[i].replicate, list[i].flowPath}];
        }
    }
    // Equal maps rule out both kinds of error: a replicate given to both machines would count 2,
    // and a lost one would have no entry.
    EXPECT_EQ(expected, seen);
}

} // namespace
