// The blanks of a run: the wet reagent blank from its two passes, the
// combustion reagent blank and the QC blank averaged over the replicates
// actually counted, and the blanks stored into the active method as minor
// calibration versions (only the method when it was never calibrated).
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "analyzer_engine/run_context/sample_results_handler.h"
#include "analyzer_engine/states/blank_rules.h"
#include "analyzer_engine/states/calibration_version.h"
#include "analyzer_engine/tests/states_machine_support.h"
#include "shared_types/records/calibration.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"

namespace engine_test {
namespace {

// Drives the blank rules over a hand-made replicate list and reads the outcome back from static
// members, the active method, the run log and the method service. A test fills the current
// sample's list with areas, ends a pass through the Calculate Data state or by calling the rule
// directly, then checks the blank. The wet blank needs flow path 3 before flow path 2, since the
// second result builds on the first. The blank areas are statics of CTOCStateUtil shared by the
// whole process, so each test sets or recomputes them before reading them.
class StatesBlanksTest : public StatesDetectionTest {
protected:
    void SetUp() override {
        StatesDetectionTest::SetUp();
        m_method.dRgntPersulphateVolume = 1000.0;
        m_method.dRgntAcidVolume = 500.0;
        m_method.pamAnaMode = PRIMARY_TOC;
        for (const PrimaryAnalysisMode kind : {PRIMARY_TOC, PRIMARY_TC, PRIMARY_TNB}) {
            auto* calib = new TOCMthCalibAnaStruct();
            calib->amaMode = kind;
            // 7 marks a blank that was left alone: the blanks worked out in these tests are 380
            // and 200, so an entry still at 7 was not written.
            calib->nRgntBlank = 7;
            m_method.lstCalibAna.AddTail(calib);
        }
        m_row.smplType = SMPL_TYPE_REAGENT_BLANK;
        SetFixedVolume(5000.0);
    }

    void TearDown() override {
        CSampleResultsHandler::Release();
        StatesDetectionTest::TearDown();
    }

    static void SetFixedVolume(double volume) {
        CTOCCnfgRWRBSettings settings;
        CTOCCnfgRWRBSettings::Initialize(settings);
        settings.dReagentBlankFixedVolume = volume;
        CString error;
        // ASSERT returns from this helper only; after a failed update the calling test goes on,
        // with the failure recorded.
        ASSERT_EQ(0, CUnnamedActiveConfigHandler::GetInstance()->UpdateUnnamedConfigStruct(
                         &settings, UCT_CnfgRWRBSettings, error));
    }

    // The live list of the current sample, not a copy: what a test adds or flags here is what the
    // blank rules read, and what they take out is gone here too.
    static OwnedList<CTOCSmplReplResults>& List(PrimaryAnalysisMode kind) {
        return *CTOCStateUtil::GetCurSmplReplDetail()->GetSampleReplicateResultList(kind);
    }

    // Replicates 1.. of `kind` with these areas; `excluded` is a 0-based
    // index among them (-1: none).
    static void AddAreas(PrimaryAnalysisMode kind, std::initializer_list<double> areas, int excluded = -1) {
        // Numbering starts again at 1 with each call, so after two passes the list holds the
        // replicate numbers 1, 2, 3, 1, 2, 3.
        int index = 0;
        for (const double area : areas) {
            auto* result = new CTOCSmplReplResults();
            result->nReplNum = index + 1;
            result->dArea = area;
            result->bOutlier = index == excluded ? 1 : 0;
            List(kind).AddTail(result);
            ++index;
        }
    }

    // In list order and with the excluded replicates included, so the size tells how many are
    // held, not how many count.
    static std::vector<double> Areas(PrimaryAnalysisMode kind) {
        std::vector<double> areas;
        for (POSITION position = List(kind).GetHeadPosition(); position != nullptr;) {
            areas.push_back(List(kind).GetNext(position)->dArea);
        }
        return areas;
    }

    // The blank of each calibration analysis of `method`: TOC, TC, TNb.
    static std::array<int, 3> Blanks(const TOCMethodStruct& method) {
        // -1 stays in a slot whose analysis is absent from the method, which keeps a lost entry
        // apart from an untouched blank of 7.
        std::array<int, 3> blanks{-1, -1, -1};
        for (POSITION position = method.lstCalibAna.GetHeadPosition(); position != nullptr;) {
            const TOCMthCalibAnaStruct* calib = method.lstCalibAna.GetNext(position);
            const int slot = calib->amaMode == PRIMARY_TOC ? 0 : calib->amaMode == PRIMARY_TC ? 1 : 2;
            blanks[static_cast<std::size_t>(slot)] = calib->nRgntBlank;
        }
        return blanks;
    }

    TOCMethodStruct& ActiveMethod() {
        return *CTOCActiveRunParamsHandler::GetInstance()->GetActiveMethodForStateMC(SM_FIRST);
    }

    // The replicate calculation at the last replicate of pass `flowPath`.
    void EndPass(int flowPath) {
        // The flow path tells the calculation which pass has ended, so it has to be set before
        // GoToNextState runs. That one call both works out the pass and picks the next row, which
        // is why the callers check the machine's current state afterwards.
        m_machine->SetFlowPath(flowPath);
        Apply(28, 3, 3);
        m_machine->SetCurrentState(&State(kRowCalculateData));
        ASSERT_EQ(0, State(kRowCalculateData).GoToNextState());
    }

    // The blank arithmetic alone at the last replicate of pass `flowPath`,
    // with the exclusions as the test set them.
    void WorkOutAtEndOf(int flowPath, int mode = 28) {
        m_machine->SetFlowPath(flowPath);
        Apply(mode, 3, 3);
        blank_rules::WorkOutReagentBlank(*m_machine, &ActiveMethod(), m_row, true);
    }

    // Counts over the whole test, as the collected log is not emptied between the cases of a loop.
    // Looped tests therefore take a count first and expect it to grow by one.
    size_t RunLogCount(const std::string& text) {
        const std::vector<std::string> log = RunLog();
        return static_cast<size_t>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }

    static TOCMethodStruct LoadMethod(const CString& name) {
        TOCMethodStruct method;
        CString error;
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. After a failed lookup the caller goes on with whatever the method then holds.
        EXPECT_EQ(0, CMethodService::GetInstance()->FindMethodByName(name.GetString(), &method, error))
            << error.ToUtf8();
        return method;
    }

    // The method stored under its name, with a first major version when
    // `calibrated`.
    void StoreActiveMethod(bool calibrated) {
        // The order matters: the method must be stored before a version of it can be, and Apply
        // comes last so that the machine is set up after the version exists.
        StoreMethod(m_method);
        if (calibrated) {
            ASSERT_TRUE(calibration_version::Store(m_method, 0));
        }
        Apply(28, 3, 3);
    }
};

TEST_F(StatesBlanksTest, TheTwoWetPassesGiveTheReagentBlankAndKeepOneSetOfReplicates) {
    AddAreas(PRIMARY_TOC, {900.0, 1000.0, 1100.0});
    EndPass(3);
    EXPECT_EQ(kRowWaitForCommonResource, RowOf(m_machine->GetCurrentState()));
    AddAreas(PRIMARY_TOC, {1900.0, 2000.0, 2100.0});
    EndPass(2);
    // P = 1000 x 1000 / 5000 = 200; (2000 - 200) x 500 / 5000 + 200 = 380.
    EXPECT_DOUBLE_EQ(380.0, CTOCStateUtil::ms_dReagentBlankArea);
    EXPECT_EQ((std::vector<double>{380.0, 380.0, 380.0}), Areas(PRIMARY_TOC));
    EXPECT_EQ(3u, RunLogCount("[N.01.1371]")) << "each replicate taken out is logged";
    EXPECT_EQ(1u, RunLogCount("(area 2100.000)"));
    EXPECT_EQ((std::array<int, 3>{380, 380, 7}), Blanks(ActiveMethod())) << "TNb keeps its blank";
    EXPECT_EQ(kRowCalculateSampleStats, RowOf(m_machine->GetCurrentState()));
}

// Both cases take away a divisor: the fixed volume itself, or the count of replicates behind the
// second pass's mean. The rule must then change nothing, neither the area, the list nor the
// method, and log one warning.
TEST_F(StatesBlanksTest, AWetBlankWithNothingToDivideByStaysAsItWasWithAWarning) {
    struct Case {
        const char* name;
        double fixedVolume;
        int excludedInSecondPass; // all three when 3
    };
    for (const Case& c : {Case{"fixed volume 0", 0.0, -1}, Case{"second pass all excluded", 5000.0, 3}}) {
        SCOPED_TRACE(c.name);
        SetFixedVolume(c.fixedVolume);
        // Without this the second case would start with the first one's six replicates and end
        // with twelve instead of the six expected below.
        CTOCStateUtil::GetCurSmplReplDetail()->Cleanup();
        // 55 is a marker set before the first pass, so it has to outlast both passes.
        CTOCStateUtil::ms_dReagentBlankArea = 55.0;
        AddAreas(PRIMARY_TOC, {1000.0, 1000.0, 1000.0});
        WorkOutAtEndOf(3);
        AddAreas(PRIMARY_TOC, {2000.0, 2000.0, 2000.0});
        if (c.excludedInSecondPass == 3) {
            INT_PTR index = 0;
            for (POSITION position = List(PRIMARY_TOC).GetHeadPosition(); position != nullptr; ++index) {
                // The list holds both passes in order: indexes 0 to 2 are the first pass and stay
                // counted, 3 to 5 are the second and are all excluded.
                List(PRIMARY_TOC).GetNext(position)->bOutlier = index >= 3 ? 1 : 0;
            }
        }
        const size_t warnings = RunLogCount("[W.01.1370]");
        WorkOutAtEndOf(2);
        EXPECT_DOUBLE_EQ(55.0, CTOCStateUtil::ms_dReagentBlankArea);
        EXPECT_EQ(6u, Areas(PRIMARY_TOC).size());
        EXPECT_EQ(warnings + 1, RunLogCount("[W.01.1370]"));
        EXPECT_EQ((std::array<int, 3>{7, 7, 7}), Blanks(ActiveMethod()));
    }
}

TEST_F(StatesBlanksTest, ACombustionBlankAveragesTheReplicatesItCounted) {
    SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    m_row.anaMode = static_cast<AnalysisMode>(29);
    // Index 1 excludes the 900, which leaves 100 + 300 = 400 over two counted replicates.
    AddAreas(PRIMARY_TC, {100.0, 900.0, 300.0}, 1);
    WorkOutAtEndOf(0, 29);
    EXPECT_DOUBLE_EQ(400.0, CTOCStateUtil::ms_dReagentBlankArea) << "the sum of the counted replicates";
    // The method already gets the mean, 400 / 2 = 200, while the shared area still holds the sum
    // of 400 until ApplyBeforeResults divides it. Dividing by all three replicates would give
    // about 133.3.
    EXPECT_EQ(200, Blanks(ActiveMethod())[1]);
    CTOCSmplResultsHeader header;
    blank_rules::ApplyBeforeResults(*m_machine, ActiveMethod(), m_row, header, false);
    EXPECT_DOUBLE_EQ(200.0, CTOCStateUtil::ms_dReagentBlankArea) << "divided by 2, not by the 3 replicates";
}

TEST_F(StatesBlanksTest, AQCBlankAveragesItsSumsAndStoresAMinorVersionOfACalibratedMethod) {
    for (const bool calibrated : {true, false}) {
        SCOPED_TRACE(calibrated ? "calibrated" : "never calibrated");
        // Drops the version that the calibrated case left in m_method; otherwise the second case
        // would not be one of a method never calibrated.
        owned_list::DeleteAll(m_method.lstCalibSummary);
        m_row.smplType = SMPL_TYPE_QC_BLANK;
        StoreActiveMethod(calibrated);
        CTOCStateUtil::ms_adQCBlankArea = {30.0, 60.0, 90.0, 0.0, 0.0};
        // Each sum has its own count: 30 / 3 = 10, 60 / 3 = 20, 90 / 3 = 30. The last two slots
        // have a count of 0 and must stay 0.0; a 0 / 0 would give NaN, which compares unequal to
        // everything.
        CTOCStateUtil::ms_anQCBlankCount = {3, 3, 3, 0, 0};
        const size_t refusals = RunLogCount("[E.01.0083]");
        ASSERT_EQ(0, PrepareAndRun(kRowCalculateData));
        ASSERT_EQ(0, PrepareAndRun(kRowCalculateSampleStats));
        EXPECT_EQ((std::array<double, 5>{10.0, 20.0, 30.0, 0.0, 0.0}), CTOCStateUtil::ms_adQCBlankArea);
        const TOCMethodStruct stored = LoadMethod(_T("Npoc"));
        if (calibrated) {
            // Still one entry with major version 1: the minor version shows as a changed release
            // type at the head, not as a second entry.
            ASSERT_EQ(1, stored.lstCalibSummary.GetCount());
            EXPECT_EQ(1, stored.lstCalibSummary.GetHead()->nMajorVersion);
            EXPECT_EQ("Min", stored.lstCalibSummary.GetHead()->strReleaseType.ToUtf8());
        } else {
            EXPECT_TRUE(stored.lstCalibSummary.IsEmpty());
            EXPECT_EQ(refusals + 1, RunLogCount("[E.01.0083]")) << "the service's refusal is logged";
        }
    }
}

TEST_F(StatesBlanksTest, AStandAloneReagentBlankIsStoredIntoTheMethod) {
    struct Case {
        const char* name;
        bool calibrated;
        bool abort;
    };
    for (const Case& c : {Case{"calibrated", true, false}, Case{"never calibrated", false, false},
                          Case{"abort requested", true, true}}) {
        SCOPED_TRACE(c.name);
        owned_list::DeleteAll(m_method.lstCalibSummary);
        m_row.usRgntBlankSource = 2;
        StoreActiveMethod(c.calibrated);
        // Set by hand in place of the two passes, so only the storing is tested here.
        CTOCStateUtil::ms_dReagentBlankArea = 380.0;
        CTOCSmplResultsHeader header;
        blank_rules::ApplyBeforeResults(*m_machine, ActiveMethod(), m_row, header, c.abort);
        const TOCMethodStruct stored = LoadMethod(_T("Npoc"));
        // Read from the stored method, not the active one. An abort keeps the old blanks of 7 and
        // the major version; a method never calibrated still gets its blanks, but no version.
        EXPECT_EQ(c.abort ? (std::array<int, 3>{7, 7, 7}) : (std::array<int, 3>{380, 380, 7}),
                  Blanks(stored));
        if (c.calibrated) {
            ASSERT_EQ(1, stored.lstCalibSummary.GetCount());
            EXPECT_EQ(c.abort ? "Maj" : "Min", stored.lstCalibSummary.GetHead()->strReleaseType.ToUtf8());
        } else {
            EXPECT_TRUE(stored.lstCalibSummary.IsEmpty()) << "no version of a method never calibrated";
        }
    }
}

} // namespace
} // namespace engine_test
