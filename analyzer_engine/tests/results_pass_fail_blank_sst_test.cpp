// The QC blank's averaged area against its window and the SST response
// efficiency within 100 % plus or minus the tolerance.
#include <limits>

#include "analyzer_engine/tests/results_pass_fail_test_support.h"

namespace {

using engine_test::kCoreUser;
using engine_test::PassFailTest;
using ::testing::ElementsAre;

// Converting NaN or infinity to an int has no defined result in C++. The QC blank cases expect a
// stored area of 0 for both, yet a failed verdict, although 0 itself lies inside the window.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class PassFailBlankTest : public PassFailTest {
protected:
    void SetUp() override {
        PassFailTest::SetUp();
        m_row.smplType = SMPL_TYPE_QC_BLANK;
        m_method.calibPassFail.bQCBlank = 1;
        // The window is 0 to 500 and a failure lets the run continue, so the plain cases show the
        // verdict without an abort or a pause.
        m_method.calibPassFail.nQCBlankLow = 0;
        m_method.calibPassFail.nQCBlankHigh = 500;
        m_method.calibPassFail.cfQCBlankFailure = CALIB_FAILURE_CONTINUE;
        Run(3); // the row's last replicate
    }

    // The TOC QC blank averaged to `area`.
    int Check(double area) {
        // Slot 1 belongs to TOC. The note is reset as well, so NOTES_NONE after the call means
        // that no verdict was given.
        CTOCStateUtil::ms_adQCBlankArea[1] = area;
        m_detail.snNotes = NOTES_NONE;
        return CTOCStateUtil::CheckQCBlankPassFailCriteria(PRIMARY_TOC, m_machine.get(), SM_FIRST, &m_detail);
    }
};

TEST_F(PassFailBlankTest, TheTruncatedAverageIsStoredAndJudged) {
    struct Case {
        double average;
        int stored;
        StatusNotes expected;
    };
    // The cut toward zero comes before the comparison, and both limits belong to the window. So
    // 500.7 becomes 500 and passes, -0.9 becomes 0 and passes, while 501 and -1 are the first
    // whole values outside.
    const Case cases[] = {
        {500.7, 500, NOTES_PASS},        {0.0, 0, NOTES_PASS},
        {-0.9, 0, NOTES_PASS},           {501.0, 501, NOTES_FAIL_QC_BLANK},
        {-1.0, -1, NOTES_FAIL_QC_BLANK}, {kNaN, 0, NOTES_FAIL_QC_BLANK},
        {kInf, 0, NOTES_FAIL_QC_BLANK},
    };
    for (const Case& c : cases) {
        // Clears the failure history. A kind that has already failed reports the general
        // NOTES_FAIL, so the later failing rows would otherwise not show NOTES_FAIL_QC_BLANK.
        CTOCStateUtil::ResetRunState();
        // The lock is taken for each case, so that a holder of 0 afterwards proves that the check
        // released it.
        HoldMultiplexingLock();
        EXPECT_EQ(0, Check(c.average)) << c.average;
        EXPECT_EQ(c.stored, Calib().nQCBlank) << c.average;
        EXPECT_EQ(c.expected, m_detail.snNotes) << c.average;
        EXPECT_EQ(c.expected, Calib().nCalibCode) << c.average;
        EXPECT_EQ(0, MultiplexingHolder()) << c.average;
        EXPECT_TRUE(TakeEvents().empty()) << "action 0 does nothing more";
    }
}

TEST_F(PassFailBlankTest, BeforeTheLastReplicateOrWithTheCheckOffOnlyTheAreaIsStored) {
    // At replicate 2 of 3 the area is stored but not judged, and the lock stays with the machine.
    Params().SetCurrReplById(SM_FIRST, 2);
    HoldMultiplexingLock();
    EXPECT_EQ(0, Check(900.4));
    EXPECT_EQ(900, Calib().nQCBlank);
    EXPECT_EQ(NOTES_NONE, m_detail.snNotes);
    EXPECT_EQ(SM_FIRST, MultiplexingHolder());

    Params().SetCurrReplById(SM_FIRST, 3);
    Limits().bQCBlank = 0;
    EXPECT_EQ(0, Check(800.0));
    EXPECT_EQ(800, Calib().nQCBlank);
    EXPECT_EQ(NOTES_NONE, m_detail.snNotes);

    // With the calibration's own switch off, not even the area is stored: 800 from the call before
    // stays and 700 is dropped.
    Calib().bEnableCalibPassFail = 0;
    EXPECT_EQ(0, Check(700.0));
    EXPECT_EQ(800, Calib().nQCBlank) << "an uncalibrated kind keeps its QC-blank area";
    EXPECT_EQ(-1, CTOCStateUtil::ms_nPassFailCount);
    EXPECT_EQ(0, CTOCStateUtil::ms_anCalibStatusNotes[1]);
}

TEST_F(PassFailBlankTest, AKindThatFailedBeforeReportsFailAndEachEvaluationHasItsOwnVerdict) {
    // An earlier failure of the kind does not spoil a passing blank. It changes the note of a
    // failing one, from NOTES_FAIL_QC_BLANK to NOTES_FAIL.
    CTOCStateUtil::ms_anCalibStatusNotes[1] = NOTES_FAIL_RF;
    EXPECT_EQ(0, Check(100.0));
    EXPECT_EQ(NOTES_PASS, m_detail.snNotes) << "a passing blank passes";
    EXPECT_EQ(NOTES_PASS, Calib().nCalibCode);

    Limits().cfQCBlankFailure = CALIB_FAILURE_ABORT;
    EXPECT_EQ(-1, Check(600.0));
    EXPECT_EQ(NOTES_FAIL, m_detail.snNotes);
    EXPECT_EQ(NOTES_FAIL, Calib().nCalibCode);
    EXPECT_THAT(TakeEvents(), ElementsAre("abort by " + kCoreUser +
                                          ": [E.01.929] The calculated area for QC Blank sample is out of "
                                          "range."));
    EXPECT_EQ(
        "[E.01.0930] The current run has been Aborted automatically.\nDetail(s): The calculated area for QC "
        "Blank sample is out of range.",
        LastSystemError());

    // Unlike the abort, a prompt returns 0. The pause is expected while the lock is still held,
    // and the lock is free afterwards; the SST check below expects its pause with the lock already
    // released.
    Limits().cfQCBlankFailure = CALIB_FAILURE_PROMPT;
    HoldMultiplexingLock();
    EXPECT_EQ(0, Check(600.0));
    EXPECT_THAT(TakeEvents(), ElementsAre("pause SM1 459 locked"));
    EXPECT_EQ(0, MultiplexingHolder());
}

class PassFailSSTTest : public PassFailTest {
protected:
    void SetUp() override {
        PassFailTest::SetUp();
        m_method.calibPassFail.nSSTTargetSel = 0;
        // A tolerance of 15 around 100 % gives a permitted range of 85 % to 115 %.
        m_method.calibPassFail.dSSTThreshold = 15.0;
        m_method.calibPassFail.cfSST1stFailure = CALIB_FAILURE_CONTINUE;
        Run(1);
    }

    // The response efficiency as the end of the sample stores it: percent x 1000.
    int Check(double storedEfficiency) {
        m_detail.dAvgConc = storedEfficiency;
        m_detail.snNotes = NOTES_NONE;
        return CTOCStateUtil::CheckSSTPassFailCriteria(SM_FIRST, &m_detail);
    }

    // Leaves the traces of an earlier SST failure, so that a test can tell whether a call cleared
    // them or left them alone.
    static void FailedBefore() {
        CTOCStateUtil::ms_nSSTFailCount = 1;
        CTOCStateUtil::ms_nSSTRerunState = 1;
        CTOCStateUtil::ms_bSSTRerun = 1;
    }
};

TEST_F(PassFailSSTTest, TheEfficiencyMustLieWithinTheTolerance) {
    struct Case {
        double stored;
        StatusNotes expected;
    };
    // The stored value is divided by 1000 for the comparison: 85000 is 85 %, exactly on the limit,
    // and passes, while 84900 is 84.9 % and fails. NaN and minus infinity have to fail too.
    const Case cases[] = {{85000.0, NOTES_PASS}, {115000.0, NOTES_PASS}, {90000.0, NOTES_PASS},
                          {84900.0, NOTES_FAIL}, {115100.0, NOTES_FAIL}, {kNaN, NOTES_FAIL},
                          {-kInf, NOTES_FAIL}};
    for (const Case& c : cases) {
        FailedBefore();
        const bool passes = c.expected == NOTES_PASS;
        // An SST failure returns -1 even when the action is to continue, whereas the QC blank
        // check returns 0 in that case.
        EXPECT_EQ(passes ? 0 : -1, Check(c.stored)) << c.stored;
        EXPECT_EQ(c.expected, m_detail.snNotes) << c.stored;
        EXPECT_EQ(passes ? -1 : 1, CTOCStateUtil::ms_nSSTFailCount) << c.stored;
        EXPECT_EQ(passes ? 0 : 1, CTOCStateUtil::ms_nSSTRerunState) << c.stored;
        EXPECT_EQ(0, CTOCStateUtil::ms_bSSTRerun) << "no SST re-run is requested";
        EXPECT_EQ(passes ? std::vector<std::string>{} : std::vector<std::string>{"counter 28"}, TakeEvents())
            << c.stored;
    }
}

TEST_F(PassFailSSTTest, CheckModeOneAlwaysPassesAndAMissingCalibrationIsStillJudged) {
    Method().DeleteMthCalibAnaStruct(PRIMARY_TOC);
    EXPECT_EQ(-1, Check(50000.0));
    EXPECT_EQ(NOTES_FAIL, m_detail.snNotes);
    // Drains the events of the failure above, so that the empty list expected at the end speaks
    // for the second call alone.
    TakeEvents();

    Limits().nSSTTargetSel = 1;
    FailedBefore();
    EXPECT_EQ(0, Check(50000.0));
    EXPECT_EQ(NOTES_PASS, m_detail.snNotes);
    EXPECT_EQ(-1, CTOCStateUtil::ms_nSSTFailCount);
    EXPECT_EQ(0, CTOCStateUtil::ms_nSSTRerunState);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(PassFailSSTTest, AnUncalibratedKindIsNotJudged) {
    // Here the calibration exists but is switched off, which skips the verdict and leaves the
    // failure history as it was. A deleted calibration, as in the test before, is still judged.
    Calib().bEnableCalibPassFail = 0;
    FailedBefore();
    EXPECT_EQ(0, Check(50000.0));
    EXPECT_EQ(NOTES_NONE, m_detail.snNotes);
    EXPECT_EQ(1, CTOCStateUtil::ms_nSSTFailCount);
}

TEST_F(PassFailSSTTest, FirstFailureActions) {
    struct Case {
        CalibFailure action;
        std::vector<std::string> events;
    };
    const std::string abort =
        "abort by " + kCoreUser + ": [E.01.0925] 1st failure encountered for SST sample.";
    // The re-run action gives the same abort as CALIB_FAILURE_ABORT in this check, and counter 28
    // is raised whatever the action.
    const Case cases[] = {
        {CALIB_FAILURE_CONTINUE, {"counter 28"}},
        {CALIB_FAILURE_PROMPT, {"pause SM1 460 unlocked", "counter 28"}},
        {CALIB_FAILURE_ABORT, {abort, "counter 28"}},
        {CALIB_FAILURE_RERUN, {abort, "counter 28"}},
    };
    for (const Case& c : cases) {
        // Makes each case a first failure again; the history of the case before would otherwise
        // carry over.
        CTOCStateUtil::ResetRunState();
        Limits().cfSST1stFailure = c.action;
        HoldMultiplexingLock();
        EXPECT_EQ(-1, Check(70000.0)) << c.action;
        EXPECT_EQ(c.events, TakeEvents()) << c.action;
        // Continuing leaves the lock with the machine, while a pause or an abort gives it up.
        EXPECT_EQ(c.action == CALIB_FAILURE_CONTINUE ? SM_FIRST : 0, MultiplexingHolder()) << c.action;
    }
    EXPECT_EQ("[E.01.0926] The current run has been Aborted automatically.\nDetail(s): 1st failure "
              "encountered for SST "
              "sample.",
              LastSystemError());
}

} // namespace
