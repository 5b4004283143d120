// A finished calibration's RF, R2, offsets and reagent-blank area against
// the method's limits, with the notes of a first and a later failure and
// each criterion's action.
#include <limits>

#include "analyzer_engine/tests/results_pass_fail_test_support.h"

namespace {

using engine_test::AddStandard;
using engine_test::kCoreUser;
using engine_test::PassFailTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Every ordered comparison with NaN is false, so a test of the form "below low or above high"
// would let it through; the two NaN rows of the table demand a failure instead.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The limits are filled in m_method before the run starts. After that Calib() and Limits() reach
// the machine's own copy, which is what the check reads and writes, so a test body changes values
// through them and not through m_method.
class PassFailCalibTest : public PassFailTest {
protected:
    void SetUp() override {
        PassFailTest::SetUp();
        TOCMthCalibPassFail& limits = m_method.calibPassFail;
        // With all five criteria off, a test switches on just those it is about, and no other
        // value can add a failure.
        limits.bRF = limits.bR2 = limits.bOffsetArea = limits.bOffsetMass = limits.bRgntBlank = 0;
        limits.fRFLow = 900.0F; // stored per mille: 0.9 to 1.1
        limits.fRFHigh = 1100.0F;
        // As a double, 0.95F is about 0.94999999, a little under 0.95. The table row for the low
        // limit therefore casts the same float to hit the boundary exactly.
        limits.fR2Low = 0.95F;
        limits.fR2High = 1.0F;
        limits.nOffsetAreaLow = 0;
        limits.nOffsetAreaHigh = 1000;
        limits.fOffsetMassLow = -5.0F;
        limits.fOffsetMassHigh = 0.0F;
        limits.nRgntBlankLow = 0;
        limits.nRgntBlankHigh = 500;
        // Continue is the action that leaves a run-log entry and lets the check return 0;
        // PauseAndAbortActions replaces it where it needs others.
        limits.cfRFFailure = limits.cfR2Failure = limits.cfOffsetAreaFailure = limits.cfOffsetMassFailure =
            limits.cfRgntBlankFailure = CALIB_FAILURE_CONTINUE;
        // This has to come before GoodCalibration(), which writes into the copy of the method that
        // the machine holds.
        Run(1);
        GoodCalibration();
    }

    // Within every window, every criterion off, no failure in the run.
    static void GoodCalibration() {
        // The limits are per mille, so an RF of 1.0 counts as 1000, midway between 900 and 1100.
        Calib().dRF = 1.0;
        Calib().dR2 = 0.999;
        Calib().nOffsetArea = 500;
        Calib().dOffsetMass = -1.0;
        Calib().nRgntBlank = 100;
        Limits().bRF = Limits().bR2 = Limits().bOffsetArea = Limits().bOffsetMass = Limits().bRgntBlank = 0;
        // The note kept for the kind outlives a check. Without this reset the first failure of the
        // next case would be reported as NOTES_FAIL and not by its own criterion.
        CTOCStateUtil::ResetRunState();
    }

    // A reagentBlank of 0 stands for the end of a standard and 1 for the end of a reagent blank,
    // which decides what is judged.
    int Check(int reagentBlank = 0, int kind = PRIMARY_TOC) {
        return CTOCStateUtil::CheckCalibrationPassFailCriteria(SM_FIRST, &Calib(), nullptr, kind,
                                                               reagentBlank);
    }

    // Entry 1 is the one a PRIMARY_TOC check writes; it holds the note that a later failure in the
    // same run finds.
    static int KindNote() { return CTOCStateUtil::ms_anCalibStatusNotes[1]; }
};

TEST_F(PassFailCalibTest, EachCriterionHasItsWindowWithBothLimitsInIt) {
    struct Case {
        const char* name;
        // A pointer to member lets a row name the one flag to switch on; nullptr leaves every
        // criterion off.
        BOOL TOCMthCalibPassFail::*enabled;
        void (*set)(TOCMthCalibAnaStruct&);
        StatusNotes expected;
        // A nullptr here means that neither a run-log entry nor a relay may come from the check.
        const char* logged;
    };
    // The failing rows lie just outside a limit: RF 0.8999 is 899.9 per mille against 900, and
    // 1.1001 is 1100.1 against 1100. Areas are whole numbers, so 1001 and -1 are the nearest
    // values outside 0 to 1000.
    const Case cases[] = {
        {"RF 0.9", &TOCMthCalibPassFail::bRF, [](TOCMthCalibAnaStruct& c) { c.dRF = 0.9; }, NOTES_PASS,
         nullptr},
        {"RF 1.1", &TOCMthCalibPassFail::bRF, [](TOCMthCalibAnaStruct& c) { c.dRF = 1.1; }, NOTES_PASS,
         nullptr},
        {"RF 0.8999", &TOCMthCalibPassFail::bRF, [](TOCMthCalibAnaStruct& c) { c.dRF = 0.8999; },
         NOTES_FAIL_RF, "[E.01.0867]"},
        {"RF 1.1001", &TOCMthCalibPassFail::bRF, [](TOCMthCalibAnaStruct& c) { c.dRF = 1.1001; },
         NOTES_FAIL_RF, "[E.01.0867]"},
        {"RF NaN", &TOCMthCalibPassFail::bRF, [](TOCMthCalibAnaStruct& c) { c.dRF = kNaN; }, NOTES_FAIL_RF,
         "[E.01.0867]"},
        {"R2 at its low limit", &TOCMthCalibPassFail::bR2,
         [](TOCMthCalibAnaStruct& c) { c.dR2 = static_cast<double>(0.95F); }, NOTES_PASS, nullptr},
        {"R2 0.9499", &TOCMthCalibPassFail::bR2, [](TOCMthCalibAnaStruct& c) { c.dR2 = 0.9499; },
         NOTES_FAIL_R2, "[E.01.0868]"},
        {"R2 NaN", &TOCMthCalibPassFail::bR2, [](TOCMthCalibAnaStruct& c) { c.dR2 = kNaN; }, NOTES_FAIL_R2,
         "[E.01.0868]"},
        {"offset area 1000", &TOCMthCalibPassFail::bOffsetArea,
         [](TOCMthCalibAnaStruct& c) { c.nOffsetArea = 1000; }, NOTES_PASS, nullptr},
        {"offset area 1001", &TOCMthCalibPassFail::bOffsetArea,
         [](TOCMthCalibAnaStruct& c) { c.nOffsetArea = 1001; }, NOTES_FAIL_OFFSET_AREA, "[E.01.0869]"},
        {"offset area -1", &TOCMthCalibPassFail::bOffsetArea,
         [](TOCMthCalibAnaStruct& c) { c.nOffsetArea = -1; }, NOTES_FAIL_OFFSET_AREA, "[E.01.0869]"},
        {"offset mass -5", &TOCMthCalibPassFail::bOffsetMass,
         [](TOCMthCalibAnaStruct& c) { c.dOffsetMass = -5.0; }, NOTES_PASS, nullptr},
        {"offset mass 0.01", &TOCMthCalibPassFail::bOffsetMass,
         [](TOCMthCalibAnaStruct& c) { c.dOffsetMass = 0.01; }, NOTES_FAIL_OFFSET_MASS, "[E.01.0870]"},
        {"RF 5 with the RF check off", nullptr, [](TOCMthCalibAnaStruct& c) { c.dRF = 5.0; }, NOTES_PASS,
         nullptr},
    };
    for (const Case& c : cases) {
        // Restores all values and flags, so that only this row's change can cause a failure.
        GoodCalibration();
        if (c.enabled != nullptr) {
            Limits().*c.enabled = 1;
        }
        c.set(Calib());
        // The run log grows over the cases, so the size before the check is the baseline for what
        // this one adds.
        const std::size_t logged = RunLog().size();
        // The result is 0 for failing rows too, since each action is Continue; the note carries
        // the verdict.
        EXPECT_EQ(0, Check()) << c.name;
        EXPECT_EQ(c.expected, Calib().nCalibCode) << c.name;
        EXPECT_EQ(c.expected, KindNote()) << c.name;
        if (c.logged == nullptr) {
            EXPECT_EQ(logged, RunLog().size()) << c.name;
            EXPECT_TRUE(TakeEvents().empty()) << c.name;
            continue;
        }
        // Fatal on purpose: the next lines read back(), which needs an entry to be there.
        ASSERT_EQ(logged + 1, RunLog().size()) << c.name;
        EXPECT_EQ(RUNLOG_ERROR, RunLog().back().second) << c.name;
        EXPECT_THAT(RunLog().back().first, HasSubstr(c.logged)) << c.name;
        // The fixture writes the machine, the relay purpose and the text id in this order.
        EXPECT_THAT(TakeEvents(), ElementsAre("relay SM1 14 290")) << c.name;
    }
}

TEST_F(PassFailCalibTest, ALaterFailureOfTheKindIsPlainFailAndRelaysOncePerCheck) {
    // RF is judged before R2. RF 2.0 fails first and sets NOTES_FAIL_RF; R2 0.5 then finds that
    // note and turns it into NOTES_FAIL, while one relay serves both failures.
    Limits().bRF = Limits().bR2 = 1;
    Calib().dRF = 2.0;
    Calib().dR2 = 0.5;
    EXPECT_EQ(0, Check());
    const auto log = RunLog();
    // Guards the index below: with fewer than two entries the unsigned size() - 2 would wrap
    // around.
    ASSERT_GE(log.size(), 2u);
    EXPECT_THAT(log[log.size() - 2].first, HasSubstr("[E.01.0867]"));
    EXPECT_THAT(log.back().first, HasSubstr("[E.01.0868]"));
    EXPECT_EQ(NOTES_FAIL, KindNote()) << "the R2 failure found the RF note";
    EXPECT_EQ(NOTES_FAIL, Calib().nCalibCode);
    EXPECT_THAT(TakeEvents(), ElementsAre("relay SM1 14 290"));

    // The next calibration of the kind in the run: a pass is a pass, a
    // failure is no longer the kind's first.
    Calib().dRF = 1.0;
    // ResetRunState() is deliberately not called here, so the check still knows of the failures
    // before.
    Calib().dR2 = 0.99;
    EXPECT_EQ(0, Check());
    EXPECT_EQ(NOTES_PASS, Calib().nCalibCode);
    EXPECT_TRUE(TakeEvents().empty());
    // R2 is the sole failure now, yet the code is NOTES_FAIL and not NOTES_FAIL_R2: the pass in
    // between did not make the next failure a first one again.
    Calib().dR2 = 0.9;
    EXPECT_EQ(0, Check());
    EXPECT_EQ(NOTES_FAIL, Calib().nCalibCode);
}

TEST_F(PassFailCalibTest, TheReagentBlankIsJudgedOnlyAtTheEndOfAReagentBlank) {
    Limits().bRF = Limits().bRgntBlank = 1;
    // One above the limit of 500, with RF still good, so a blank judged here would be the only
    // cause of a failure.
    Calib().nRgntBlank = 501;
    EXPECT_EQ(0, Check(0));
    EXPECT_EQ(NOTES_PASS, Calib().nCalibCode) << "a Standard: the blank is not judged";
    Calib().nRgntBlank = 500;
    // RF 3.0 would fail at a standard; with the blank exactly on its limit the check has nothing
    // to report.
    Calib().dRF = 3.0;
    EXPECT_EQ(0, Check(1));
    EXPECT_EQ(NOTES_PASS, Calib().nCalibCode) << "a Reagent Blank: the RF is not judged";
    Calib().nRgntBlank = 501;
    EXPECT_EQ(0, Check(1));
    EXPECT_EQ(NOTES_FAIL_BLANK, Calib().nCalibCode);
    EXPECT_THAT(RunLog().back().first, HasSubstr("[E.01.0871]"));
}

TEST_F(PassFailCalibTest, PauseAndAbortActions) {
    // An abort does not end the check: R2 and the offset mass are still judged after the RF abort,
    // and the relay comes last.
    Limits().bRF = Limits().bR2 = Limits().bOffsetMass = 1;
    Limits().cfRFFailure = CALIB_FAILURE_ABORT;
    Limits().cfR2Failure = CALIB_FAILURE_ABORT;
    Limits().cfOffsetMassFailure = CALIB_FAILURE_PROMPT;
    Calib().dRF = 0.1;
    Calib().dR2 = 0.1;
    Calib().dOffsetMass = 3.0;
    const std::size_t logged = RunLog().size();
    // With these actions the check returns -1, where Continue gave 0.
    EXPECT_EQ(-1, Check());
    EXPECT_THAT(TakeEvents(),
                ElementsAre("abort by " + kCoreUser + ": [E.01.0908] The calculated RF is out of range.",
                            "abort by " + kCoreUser + ": [E.01.910] The calculated R2 is out of range.",
                            "pause SM1 294 unlocked", "relay SM1 14 290"));
    // Both aborts set the system error, so the text of the later one, for R2, remains.
    EXPECT_EQ(
        "[E.01.0910] The current run has been Aborted automatically.\nDetail(s): The calculated R2 is out of "
        "range.",
        LastSystemError());
    EXPECT_EQ(logged, RunLog().size()) << "only action 0 writes the run log";
}

TEST_F(PassFailCalibTest, AFitWithoutASlopeFailsR2WithTheCriteriaOff) {
    // Two standards, both giving the same area: the fit has no slope.
    TOCMthCalibAnaStruct& calib = Calib();
    AddStandard(calib, 1, 1000.0, {500.0, 500.0});
    AddStandard(calib, 2, 2000.0, {500.0});
    CTOCStateUtil::CalculateCalibStdStatistics(&calib, nullptr);
    // An RF of 1.0 lies inside its window, so it could not reveal the missing slope even with its
    // criterion on; R2 has to carry the failure.
    ASSERT_EQ(1.0, calib.dRF);
    EXPECT_EQ(0, Check());
    // bR2 is 0 here, so this failure does not depend on the flag.
    EXPECT_EQ(NOTES_FAIL_R2, calib.nCalibCode);
    EXPECT_THAT(TakeEvents(), ElementsAre("relay SM1 14 290"));
}

TEST_F(PassFailCalibTest, TheOwnerSlotIsFreedAndOnlyTheFiveKindsKeepAStatus) {
    // The slot is taken by the machine beforehand to show that the check itself gives it up.
    RunFlags::sharedStepOwners[4].store(SM_FIRST);
    Calib().nCalibCode = NOTES_NONE;
    Limits().bRF = 1;
    Calib().dRF = 9.0;
    // The RF failure is still found and relayed for kind 3, but neither the calibration nor the
    // notes per kind are written.
    EXPECT_EQ(0, Check(0, 3));
    EXPECT_EQ(0, RunFlags::sharedStepOwners[4].load());
    EXPECT_EQ(NOTES_NONE, Calib().nCalibCode) << "3 is no kind";
    EXPECT_EQ(0, KindNote());
    EXPECT_THAT(TakeEvents(), ElementsAre("relay SM1 14 290"));
    // Without a calibration there is nothing to judge, and the check returns 0 like a pass.
    EXPECT_EQ(0, CTOCStateUtil::CheckCalibrationPassFailCriteria(SM_FIRST, nullptr, nullptr, PRIMARY_TOC, 0));
}

} // namespace
