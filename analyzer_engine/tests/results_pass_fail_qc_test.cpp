// Check standards and QC #1 to #4 against their tolerances, with the
// actions of a first and a second failure and the re-run bookkeeping over
// two samples.
#include <limits>

#include "analyzer_engine/tests/results_pass_fail_test_support.h"

namespace {

using engine_test::AddStandard;
using engine_test::kCoreUser;
using engine_test::PassFailTest;
using ::testing::ElementsAre;

// Used for a mean and for an SD: a comparison with NaN is false, yet both must end as a failure.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Standard 3 with a known concentration of 10.0 is put into the method before the run starts; the
// check looks it up by number and compares the sample's mean with it. The run state in
// CTOCStateUtil carries the failure count and the re-run request from one check to the next.
class PassFailCheckStdTest : public PassFailTest {
protected:
    void SetUp() override {
        PassFailTest::SetUp();
        AddStandard(*m_method.GetMthCalibAnaStruct(PRIMARY_TOC), 3, 10.0, {1000.0});
        // Mode 0 judges the mean concentration, with the threshold as a percentage of the known
        // value.
        m_method.calibPassFail.nChkStdTargetSel = 0;
        m_method.calibPassFail.dChkStdThreshold = 5.0;
        m_method.calibPassFail.cfChkStd1stFailure = CALIB_FAILURE_CONTINUE;
        m_method.calibPassFail.cfChkStd2ndFailure = CALIB_FAILURE_CONTINUE;
        Run(3);
    }

    // One sample of check standard 3 with this mean concentration.
    int Check(double mean) {
        m_detail.dAvgConc = mean;
        // Clearing the note first makes sure that what a test reads comes from this check and not
        // from the one before.
        m_detail.snNotes = NOTES_NONE;
        return CTOCStateUtil::CheckCheckStdPassFailCriteria(SM_FIRST, &m_detail, 3);
    }

    // What the end of the sample does with a requested re-run: the same
    // sample runs again.
    static void StartRequestedRerun() {
        // The check asks for a re-run by setting both values to 1; state 2 marks the re-run as
        // under way, which makes the next failure the second one. A failed ASSERT leaves only this
        // helper, not the calling test.
        ASSERT_EQ(1, CTOCStateUtil::ms_bPassFailRerun);
        ASSERT_EQ(1, CTOCStateUtil::ms_nPassFailRerunState);
        CTOCStateUtil::ms_nPassFailRerunState = 2;
        CTOCStateUtil::ms_bPassFailRerun = 0;
    }
};

TEST_F(PassFailCheckStdTest, TheWindowIsTheKnownConcentrationPlusOrMinusTheTolerance) {
    struct Case {
        int mode;
        double mean;
        // Counts only in mode 1; the rows with mode 1 and a mean of 99.0 show that the mean is
        // then ignored.
        double sd;
        StatusNotes expected;
    };
    // Standard 3 at 10.0 with 5 %: the window is 9.5 to 10.5, both ends in
    // it. Mode 1 judges the area SD against the tolerance itself.
    const Case cases[] = {
        {0, 10.4, 0.0, NOTES_PASS},     {0, 10.6, 0.0, NOTES_FAIL_CK}, {0, 9.5, 0.0, NOTES_PASS},
        {0, 10.5, 0.0, NOTES_PASS},     {0, 9.49, 0.0, NOTES_FAIL_CK}, {0, kNaN, 0.0, NOTES_FAIL_CK},
        {0, kInf, 0.0, NOTES_FAIL_CK},  {1, 99.0, 5.0, NOTES_PASS},    {1, 10.0, 5.01, NOTES_FAIL_CK},
        {1, 10.0, kNaN, NOTES_FAIL_CK}, {2, 99.0, 99.0, NOTES_NONE},
    };
    for (const Case& c : cases) {
        Limits().nChkStdTargetSel = c.mode;
        // Puts the failure count back to -1; otherwise a passing row would still see the 1 of a
        // failing row before it.
        CTOCStateUtil::ResetRunState();
        m_detail.dStdDev = c.sd;
        EXPECT_EQ(0, Check(c.mean)) << c.mode << " " << c.mean << " " << c.sd;
        EXPECT_EQ(c.expected, m_detail.snNotes) << c.mode << " " << c.mean << " " << c.sd;
        const bool failed = c.expected == NOTES_FAIL_CK;
        // A first failure sets the count to 1, and a pass leaves the -1 of the reset untouched.
        EXPECT_EQ(failed ? 1 : -1, CTOCStateUtil::ms_nPassFailCount) << c.mode << " " << c.mean;
        EXPECT_EQ(failed ? std::vector<std::string>{"relay SM1 12 287"} : std::vector<std::string>{},
                  TakeEvents())
            << c.mode << " " << c.mean << " " << c.sd;
    }
}

TEST_F(PassFailCheckStdTest, WithoutItsStandardOrACalibrationTheDetailIsLeftAsItWas) {
    m_detail.dAvgConc = 50.0;
    // The mean of 50.0 is far outside the window of standard 3, so a note left at NOTES_NONE
    // proves that nothing was judged.
    EXPECT_EQ(0, CTOCStateUtil::CheckCheckStdPassFailCriteria(SM_FIRST, &m_detail, 4)) << "no standard 4";
    // This must precede the deletion below, as Calib() dereferences the calibration it looks up.
    Calib().bEnableCalibPassFail = 0;
    EXPECT_EQ(0, Check(50.0)) << "not calibrated";
    Method().DeleteMthCalibAnaStruct(PRIMARY_TOC);
    EXPECT_EQ(0, Check(50.0)) << "no calibration of the primary kind";
    EXPECT_EQ(0, CTOCStateUtil::CheckCheckStdPassFailCriteria(SM_FIRST, nullptr, 3));
    EXPECT_EQ(NOTES_NONE, m_detail.snNotes);
    // Checks that could not judge do not count as failures.
    EXPECT_EQ(-1, CTOCStateUtil::ms_nPassFailCount);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(PassFailCheckStdTest, AFailedReRunTakesTheSecondFailureAction) {
    Limits().cfChkStd1stFailure = CALIB_FAILURE_RERUN;
    Limits().cfChkStd2ndFailure = CALIB_FAILURE_ABORT;
    // The lock shows how the actions differ: a re-run keeps it for the same machine, an abort
    // gives it up.
    HoldMultiplexingLock();
    // 11.0 is above the upper end of 10.5.
    EXPECT_EQ(0, Check(11.0));
    EXPECT_EQ(NOTES_FAIL_CK, m_detail.snNotes);
    EXPECT_EQ(1, CTOCStateUtil::ms_nPassFailCount);
    EXPECT_THAT(TakeEvents(), ElementsAre("relay SM1 12 287")) << "a re-run neither pauses nor aborts";
    EXPECT_EQ(SM_FIRST, MultiplexingHolder());

    StartRequestedRerun();
    // With the re-run state at 2, the same mean now takes cfChkStd2ndFailure.
    EXPECT_EQ(0, Check(11.0));
    EXPECT_EQ(2, CTOCStateUtil::ms_nPassFailCount);
    EXPECT_EQ(0, CTOCStateUtil::ms_bPassFailRerun) << "no second re-run";
    EXPECT_THAT(TakeEvents(),
                ElementsAre("abort by " + kCoreUser + ": [E.01.0919] 2nd failure encountered for ChkStd#3.",
                            "relay SM1 12 287"));
    EXPECT_EQ(
        "[E.01.0920] The current run has been Aborted automatically.\nDetail(s): 2nd failure encountered for "
        "ChkStd#3.\"",
        LastSystemError());
    EXPECT_EQ(0, MultiplexingHolder());
}

TEST_F(PassFailCheckStdTest, APassingReRunPassesAndLeavesTheCountToTheEndOfTheSample) {
    Limits().cfChkStd1stFailure = CALIB_FAILURE_RERUN;
    Limits().cfChkStd2ndFailure = CALIB_FAILURE_ABORT;
    // 9.0 is below 9.5, so this first failure requests the re-run.
    Check(9.0);
    StartRequestedRerun();
    // Drops the relay of the first failure, so that the last line sees the events of the re-run
    // alone.
    TakeEvents();
    EXPECT_EQ(0, Check(10.2));
    EXPECT_EQ(NOTES_PASS, m_detail.snNotes);
    // The check does not clear the count or the re-run state on a pass; a caller must not take
    // them as reset when it returns.
    EXPECT_EQ(1, CTOCStateUtil::ms_nPassFailCount);
    EXPECT_EQ(2, CTOCStateUtil::ms_nPassFailRerunState);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(PassFailCheckStdTest, FirstFailureActions) {
    HoldMultiplexingLock();
    Limits().cfChkStd1stFailure = CALIB_FAILURE_ABORT;
    Check(20.0);
    EXPECT_THAT(TakeEvents(),
                ElementsAre("abort by " + kCoreUser + ": [E.01.0917] 1st failure encountered for ChkStd#3.",
                            "relay SM1 12 287"));
    EXPECT_EQ(
        "[E.01.0918] The current run has been Aborted automatically.\nDetail(s): 1st failure encountered for "
        "ChkStd#3.",
        LastSystemError());

    // A failure outside a re-run stays the first one: its action again.
    HoldMultiplexingLock();
    // The lock was taken again above, so "unlocked" in the pause event can only mean that the
    // check released it first.
    Limits().cfChkStd1stFailure = CALIB_FAILURE_PROMPT;
    Check(20.0);
    // The count stays 1 after two failures in a row, because no re-run was under way.
    EXPECT_EQ(1, CTOCStateUtil::ms_nPassFailCount);
    EXPECT_THAT(TakeEvents(), ElementsAre("pause SM1 287 unlocked", "relay SM1 12 287"))
        << "the check standard lets the lock go before it pauses";
}

using PassFailQCTest = PassFailTest;

TEST_F(PassFailQCTest, EachQCIsJudgedByItsOwnSettingsAndCountsItsFailures) {
    TOCMthCalibPassFail& limits = m_method.calibPassFail;
    // Targets and tolerances differ by QC, so reading another QC's settings would show: with 10 %
    // of the target, QC #1 passes from 90 to 110 and QC #4 from 360 to 440.
    limits.dQC1Target = 100.0;
    limits.dQC1Threshold = 10.0;
    limits.dQC2Target = 200.0;
    limits.dQC2Threshold = 10.0;
    limits.dQC3Target = 300.0;
    limits.dQC3Threshold = 10.0;
    limits.dQC4Target = 400.0;
    limits.dQC4Threshold = 10.0;
    limits.cfQC11stFailure = limits.cfQC21stFailure = limits.cfQC31stFailure = limits.cfQC41stFailure =
        CALIB_FAILURE_CONTINUE;
    Run(3);
    for (int qc = 1; qc <= 4; ++qc) {
        // Each QC starts without the failure of the one before.
        CTOCStateUtil::ResetRunState();
        m_detail.dAvgConc = qc * 110.0; // the top of its own window
        EXPECT_EQ(0, CTOCStateUtil::CheckQCPassFailCriteria(SM_FIRST, &m_detail, qc)) << qc;
        EXPECT_EQ(NOTES_PASS, m_detail.snNotes) << qc;
        // Just above the window: 111 against 110 for QC #1, 444 against 440 for QC #4.
        m_detail.dAvgConc = qc * 111.0;
        // A failed QC returns -1 even when its action is Continue, unlike a check standard, which
        // returns 0.
        EXPECT_EQ(-1, CTOCStateUtil::CheckQCPassFailCriteria(SM_FIRST, &m_detail, qc)) << qc;
        EXPECT_EQ(NOTES_FAIL_QC, m_detail.snNotes) << qc;
        // Each QC has its own counter: 20 for QC #1, 22 for #2, 24 for #3 and 26 for #4. It is
        // advanced after the relay.
        EXPECT_THAT(TakeEvents(), ElementsAre("relay SM1 13 289", "counter " + std::to_string(18 + 2 * qc)))
            << qc;
    }
    // A mean that would fail any of the four windows, so a pass below comes from the number or the
    // mode and not from the value.
    m_detail.dAvgConc = 1.0e9;
    m_detail.snNotes = NOTES_NONE;
    EXPECT_EQ(0, CTOCStateUtil::CheckQCPassFailCriteria(SM_FIRST, &m_detail, 5)) << "no QC #5";
    EXPECT_EQ(NOTES_PASS, m_detail.snNotes);
    // An unknown mode sets NOTES_PASS here, whereas the check standard leaves the note alone in
    // mode 2.
    Limits().nQC2TargetSel = 3;
    EXPECT_EQ(0, CTOCStateUtil::CheckQCPassFailCriteria(SM_FIRST, &m_detail, 2)) << "no such evaluation mode";
    EXPECT_EQ(NOTES_PASS, m_detail.snNotes);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(PassFailQCTest, AMissingCalibrationStillJudgesAnUncalibratedOneDoesNot) {
    m_method.calibPassFail.dQC2Target = 200.0;
    m_method.calibPassFail.dQC2Threshold = 10.0;
    m_method.calibPassFail.cfQC21stFailure = CALIB_FAILURE_PROMPT;
    Run(3);
    // Outside the 180 to 220 that QC #2 allows, so the check fails as soon as it judges at all.
    m_detail.dAvgConc = 250.0;
    Calib().bEnableCalibPassFail = 0;
    EXPECT_EQ(0, CTOCStateUtil::CheckQCPassFailCriteria(SM_FIRST, &m_detail, 2));
    EXPECT_EQ(NOTES_NONE, m_detail.snNotes);
    EXPECT_TRUE(TakeEvents().empty());

    // The QC is measured against its own target, so it can be judged without any calibration; only
    // one that is present but switched off stops the check.
    Method().DeleteMthCalibAnaStruct(PRIMARY_TOC);
    HoldMultiplexingLock();
    EXPECT_EQ(-1, CTOCStateUtil::CheckQCPassFailCriteria(SM_FIRST, &m_detail, 2));
    EXPECT_EQ(NOTES_FAIL_QC, m_detail.snNotes);
    // "locked" is the state at the moment of the pause; the release comes later in the same check.
    EXPECT_THAT(TakeEvents(), ElementsAre("pause SM1 289 locked", "relay SM1 13 289", "counter 22"))
        << "the QC pauses first and lets the lock go after";
    EXPECT_EQ(0, MultiplexingHolder());
}

TEST_F(PassFailQCTest, SecondFailureAbortNamesTheQC) {
    m_method.calibPassFail.nQC4TargetSel = 1; // the area spread against the tolerance
    m_method.calibPassFail.dQC4Threshold = 50.0;
    m_method.calibPassFail.cfQC41stFailure = CALIB_FAILURE_RERUN;
    m_method.calibPassFail.cfQC42ndFailure = CALIB_FAILURE_ABORT;
    Run(3);
    // Half a unit above the tolerance of 50; the tolerance is an absolute area here, not a
    // percentage.
    m_detail.dStdDev = 50.5;
    EXPECT_EQ(-1, CTOCStateUtil::CheckQCPassFailCriteria(SM_FIRST, &m_detail, 4));
    EXPECT_EQ(1, CTOCStateUtil::ms_bPassFailRerun);
    // The same two steps that StartRequestedRerun() does for the check standard: the re-run is
    // under way and its request is used up.
    CTOCStateUtil::ms_nPassFailRerunState = 2;
    CTOCStateUtil::ms_bPassFailRerun = 0;
    // The relay and the counter of the first failure are dropped, so the list below belongs to the
    // second.
    TakeEvents();
    EXPECT_EQ(-1, CTOCStateUtil::CheckQCPassFailCriteria(SM_FIRST, &m_detail, 4));
    EXPECT_THAT(TakeEvents(),
                ElementsAre("abort by " + kCoreUser + ": [E.01.0923] 2nd failure encountered for QC#4.",
                            "relay SM1 13 289", "counter 26"));
    EXPECT_EQ(
        "[E.01.0924] The current run has been Aborted automatically.\nDetail(s): 2nd failure encountered for "
        "QC#4.",
        LastSystemError());
}

} // namespace
