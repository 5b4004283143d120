// The pre-run check on the simulated instrument: a healthy instrument passes,
// each broken part sets its bit and adds its text, and the early stops end
// the check with their own codes.
#include <functional>

#include "analyzer_engine/tests/run_prerun_support.h"
#include "platform/os/clock.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/sample_intro_settings.h"
#include "sim/instrument/boards/rotary_sampler_board.h"
#include "sim/instrument/instrument_simulator.h"
#include "uplink/dts_configuration.h"
#include "uplink/dts_write_buffer.h"

namespace engine_test {
namespace {

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(PreRunTest, AHealthyInstrumentWithALoadedSequencePasses) {
    const auto outcome = Check();
    EXPECT_EQ(0, outcome.result) << outcome.error;
    EXPECT_EQ(0UL, outcome.failed);
    EXPECT_EQ("", outcome.error);
    // With transfer disabled the link check answers 1, which is no failure.
    CString error;
    EXPECT_EQ(1, CCoreUtil::CheckDtsRsx(error));
    // The run start's entry runs the same checks.
    EXPECT_EQ(0, CCoreUtil::CheckPreRunSanity(error)) << error.ToUtf8();
}

TEST_F(PreRunTest, WithoutAnActiveSequenceNothingElseIsChecked) {
    CString error;
    ASSERT_EQ(0, CActiveService::GetInstance()->RemoveActiveSeq(_T("tester"), error));
    // Silencing the board and clearing the transcript make sure that a check which went on would
    // leave a trace.
    m_sim->Silence(kMainBoard);
    m_sim->ClearTranscript();
    const auto outcome = Check();
    EXPECT_EQ(-15, outcome.result);
    EXPECT_EQ(CCoreUtil::kNoActiveSequence, outcome.failed);
    EXPECT_EQ(Text(52) + "\n", outcome.error);
    // An empty transcript shows that the missing sequence ends the check before the first request
    // on the bus.
    EXPECT_EQ(0U, m_sim->TranscriptLength()) << "no device was asked";
}

TEST_F(PreRunTest, WithoutAnActiveConfigurationTheOtherChecksStillRun) {
    // The active file and the stored configurations both go, so the check finds none in either
    // place.
    std::filesystem::remove_all(Host(ModeFolder(OXIDATION_MODE_WET_CHEMISTRY) + "/Active/ActiveConfig.cfg"));
    const std::string configs = ModeFolder(OXIDATION_MODE_WET_CHEMISTRY) + "/Configs";
    for (const auto& entry : std::filesystem::directory_iterator(Host(configs))) {
        std::filesystem::remove(entry.path());
    }
    ShortenReplyWait();
    // A second, unrelated fault: its bit and text in the outcome show that the missing
    // configuration did not end the check.
    m_sim->Silence(sim::kSyringeDevice);
    const auto outcome = Check();
    EXPECT_EQ(-1, outcome.result);
    // The default configuration heats chamber 1, which is cold.
    EXPECT_EQ(CCoreUtil::kNoActiveConfig | CCoreUtil::kSyringePumpFailed | CCoreUtil::kHeatersFailed,
              outcome.failed)
        << outcome.error;
    EXPECT_TRUE(Has(outcome.error, Text(51) + "\n")) << outcome.error;
    EXPECT_TRUE(Has(outcome.error, Text(248) + "\n")) << outcome.error;
}

// Runs one fault at a time on a fresh instrument and compares the whole bit mask, so a fault that
// disturbs another check fails its case too.
TEST_F(PreRunTest, EachBrokenPartSetsItsBitAndAddsItsText) {
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        unsigned long bit;
        std::string text; // a line the error text holds
    };
    // Stores a last leak test in which zone 3 alone carries the given result; one zone is enough
    // to set the warning or the failure bit.
    const auto leakTest = [](TestResult result) {
        CTOCLeakTestStruct last;
        last.aeZoneResult[3] = result;
        CString error;
        ASSERT_EQ(0, CTOCLeakTestService::GetInstance()->UpdateLastTestResult(_T("tester"), last, error));
    };
    // The actions run later, in the loop, and capture the fixture and leakTest by reference. They
    // work on whatever instrument is current then, as m_sim is replaced between cases.
    const std::vector<Case> cases = {
        {"syringe pump silent",
         [this] {
             ShortenReplyWait();
             m_sim->Silence(sim::kSyringeDevice);
         },
         CCoreUtil::kSyringePumpFailed, Text(248) + "\n"},
        {"rotary sampler silent",
         [this] {
             ShortenReplyWait();
             m_sim->Silence(CRotarySampler::kSlave);
         },
         CCoreUtil::kAutosamplerFailed, Text(2499) + "\n"},
        {"rotary cover off",
         [this] {
             // Shares its bit with the silent sampler above; only the text tells the two faults
             // apart.
             dynamic_cast<sim::RotarySamplerBoard&>(*m_sim->Simulator().Bank(CRotarySampler::kSlave))
                 .SetCoverOff(true);
         },
         CCoreUtil::kAutosamplerFailed, Text(2502) + "\n"},
        {"CO2 signal below range", [] { Status().SetCO2DetectorSignal(499); }, CCoreUtil::kSignalFailed,
         Text(270) + "\n"},
        {"pressure 2.5 psi off its set point",
         [this] {
             Settle({{"epc.setpoint", 2.5}});
         },
         CCoreUtil::kPressureFailed, Text(2565) + "\n"},
        {"last leak test warned: an empty line", [&] { leakTest(TEST_RESULT_WARNING); },
         CCoreUtil::kLeakTestWarning, "\n"},
        {"last leak test failed", [&] { leakTest(TEST_RESULT_FAILED); }, CCoreUtil::kLeakTestFailed, "\n"},
        {"last self test failed",
         [] {
             CTOCSelfTest last;
             last.aeItemStatus[2] = SELF_TEST_FAILED;
             CString error;
             ASSERT_EQ(0, CTOCSelfTestService::GetInstance()->UpdateTestResult(_T("tester"), last, error));
         },
         CCoreUtil::kSelfTestFailed, Text(3072) + "\n"},
        {"chamber 1 in use and cold",
         [this] {
             // Both conditions are needed: the chamber is enabled in the configuration and has a
             // set point of 70 that the cold heater does not reach. Activate comes last so that
             // the changed configuration takes effect.
             m_config.m_bEnableChamber1 = TRUE;
             CString error;
             ASSERT_EQ(0, CHardware::GetInstance()->SetHeaterSetpoint(0, 70, 0, error)) << error.ToUtf8();
             Activate();
         },
         CCoreUtil::kHeatersFailed, Text(259) + "\n"},
        {"CO2 detector type changed",
         [] {
             // Stores a type other than the one the instrument reports, so the text names Golay
             // Cell as current and Solid State as last configured.
             CTOCCnfgCO2Detector detector;
             detector.sDetectorType = CTOCCnfgCO2Detector::kSolidState;
             Store(detector, UCT_CnfgCO2Detector);
         },
         CCoreUtil::kCO2DetectorTypeChanged,
         "[W.01.0701] Changes found in CO2 Detector.\n\t-Current detector type: 'Golay Cell NDIR'\n\t-Last "
         "configured detector type: 'Solid State NDIR'."},
        {"transfer enabled without its queue folder",
         [] {
             CTOCDTSConfiguration* transfer = CTOCDTSConfiguration::GetInstance();
             transfer->SetDBPath(_T("\\NAND_FLASH\\qxctoc\\Database\\W"));
             transfer->SetDTSEnabled(1);
             // Released after the path and the switch are changed, so that no buffer made under
             // the earlier settings stays in use.
             CTOCDTSWriteBuffer::Release();
         },
         CCoreUtil::kRsxLinkFailed, Text(251) + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework's SetUp has already run, so each turn tears down first and then builds
        // anew. The last SetUp is matched by the framework's own TearDown. Without this pair the
        // faults would pile up and the mask comparison below would fail from the second case on.
        TearDown();
        SetUp();
        c.breakIt();
        const auto outcome = Check();
        EXPECT_EQ(-1, outcome.result) << outcome.error;
        // Equality, not a bit test: the fault must set this bit and no other.
        EXPECT_EQ(c.bit, outcome.failed) << outcome.error;
        // A substring test, because the expected text need not be the whole error text.
        EXPECT_TRUE(Has(outcome.error, c.text)) << outcome.error;
    }
    *CTOCDTSConfiguration::GetInstance() = CTOCDTSConfiguration();
    // The transfer case is the last in the table, and its settings are put back only here, after
    // the loop.
    CTOCDTSWriteBuffer::Release();
}

TEST_F(PreRunTest, ASilentMainBoardFailsItsChecksWithTextsNamingThem) {
    ShortenReplyWait();
    m_sim->Silence(kMainBoard);
    const auto outcome = Check();
    EXPECT_EQ(-1, outcome.result);
    // Bits are tested singly because a silent main board may fail further checks that this test
    // does not pin down.
    EXPECT_NE(0UL, outcome.failed & CCoreUtil::kPICBoardFailed);
    EXPECT_NE(0UL, outcome.failed & CCoreUtil::kPressureFailed);
    EXPECT_TRUE(Has(outcome.error, Text(247) + "\n")) << outcome.error;
    EXPECT_TRUE(Has(outcome.error, Text(9230))) << outcome.error;
    // Beyond its outcome, the check leaves a system-error bit set, which the fixture clears in
    // SetUp and TearDown.
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(0x1));
}

TEST_F(PreRunTest, VialsDispenseSpeedAndClockStopOrFailTheRun) {
    // The first vial the sampler cannot reach fails the check, without a bit.
    m_sequence.lstRows.GetTail()->nVialNum = 89;
    LoadSequence();
    auto outcome = Check();
    EXPECT_EQ(-1, outcome.result);
    // A failure without a bit: a caller must go by the result, since a mask of 0 does not mean
    // that the check passed.
    EXPECT_EQ(0UL, outcome.failed);
    EXPECT_EQ(Text(466) + "\n", outcome.error);
    // Back to a reachable vial, or its text would be mixed into the outcomes that follow.
    m_sequence.lstRows.GetTail()->nVialNum = 2;
    LoadSequence();

    // Too fast a dispense outside solids stops the check.
    SetDispenseSpeed(41);
    // This stop has its own result code instead of -1, and its text is the only one in the error.
    outcome = Check();
    EXPECT_EQ(CCoreUtil::kDispenseSpeedTooHigh, outcome.result);
    EXPECT_EQ("[E.02.0525] When sample intro mode is not solids, syringe dispense speed must be less than 40 "
              "percent.\n",
              outcome.error);
    // 40 is accepted: the calls below get as far as the clock, which they could not if the speed
    // still stopped the check.
    SetDispenseSpeed(40);

    // A clock in the year 2000, or before this program was built, was never set.
    const platform::SystemTime now = platform::Clock::GetLocalTime();
    // 2000 stands for a clock that was never set, 2019 for a date that is later but still before
    // the build.
    for (const WORD year : {WORD{2000}, WORD{2019}}) {
        SCOPED_TRACE(year);
        platform::SystemTime unset = now;
        unset.wYear = year;
        // A fixed day in mid-June exists in every year, whatever today's date is.
        unset.wMonth = 6;
        unset.wDay = 15;
        ASSERT_TRUE(platform::Clock::SetLocalTime(unset));
        outcome = Check();
        // The clock is put back before the outcome is compared, so a failing expectation cannot
        // leave a wrong date to the rest of the test.
        ASSERT_TRUE(platform::Clock::SetLocalTime(now));
        EXPECT_EQ(CCoreUtil::kDateNotSet, outcome.result);
        EXPECT_EQ("[E.02.0526]Please re-set the date first", outcome.error);
    }
    // Also when other checks failed.
    Status().SetCO2DetectorSignal(10001);
    // The signal of 10001 lies above the accepted range, as 499 elsewhere lies below it.
    ASSERT_TRUE(platform::Clock::SetLocalTime([now] {
        platform::SystemTime unset = now;
        unset.wYear = 2000;
        return unset;
    }()));
    outcome = Check();
    ASSERT_TRUE(platform::Clock::SetLocalTime(now));
    // The date decides the result code, while the mask keeps the failure collected before it.
    EXPECT_EQ(CCoreUtil::kDateNotSet, outcome.result);
    EXPECT_EQ(CCoreUtil::kSignalFailed, outcome.failed);
}

TEST_F(PreRunTest, TheSolidsModuleStopsTheCheckAfterTheTextsCollectedBeforeIt) {
    m_config.siActvIntroDevice = SI_SOLIDS;
    Activate();
    CTOCCnfgSolids solids;
    // The reference for the furnace cases: 879 is 21 degrees below it and fails, 880 is 20 below
    // and passes.
    solids.nStandbyTemp = 900;
    solids.nThermoCoupleOffset = 0;
    Store(solids, UCT_CnfgSolids);
    // Above the 50 percent recommended for solids, so the dispense speed adds no text of its own
    // to the cases below.
    SetDispenseSpeed(60);
    TOCMethodStruct method;
    method.Initialize(OXIDATION_MODE_WET_CHEMISTRY);
    method.strName = _T("Solid");
    method.amActive = AM_SOLIDS_TC;
    StoreMethod(method);
    // Every row is switched to the solids method, with vial 0 and a sample mass, so no row of the
    // former liquid sequence remains. GetNext returns the current row and advances the position,
    // which ends the loop after the tail.
    for (POSITION position = m_sequence.lstRows.GetHeadPosition(); position != nullptr;) {
        CTOCActiveSequenceRow* row = m_sequence.lstRows.GetNext(position);
        row->strPrimaryMthNm = method.strName;
        row->nVialNum = 0;
        row->dSampleMass = 0.05;
    }
    LoadSequence();
    // An earlier failure, whose text stays in front of a stop's.
    Status().SetCO2DetectorSignal(499);
    constexpr int kSolids = CSolidsModule::kSlave;
    constexpr std::uint16_t kErrors = 5;
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        int result;
        std::string last; // the stop's own text
        unsigned long bit;
    };
    // Every case leaves the CO2 signal failure in place and adds one stop. The last column is 0
    // except for the furnace, because the other stops report through their result code alone.
    const std::vector<Case> cases = {
        {"module silent", [this] { m_sim->Silence(kSolids); }, CCoreUtil::kSolidsNotAnswering, Text(4152), 0},
        {"module error", [this] { m_sim->SetRegister(kSolids, kErrors, 0x1); }, CCoreUtil::kSolidsModuleError,
         CSolidsModule::GetErrorMaskText(0x1).ToUtf8(), 0},
        {"module powered off and on", [this] { SolidsBoard().SetPowerCycled(true); },
         CCoreUtil::kSolidsPoweredOffOn, Text(4122), 0},
        {"a module error outranks the power cycle",
         [this] {
             // With both faults present the result must be the module error, which fixes the order
             // of the two checks.
             SolidsBoard().SetPowerCycled(true);
             m_sim->SetRegister(kSolids, kErrors, 0x1);
         },
         CCoreUtil::kSolidsModuleError, CSolidsModule::GetErrorMaskText(0x1).ToUtf8(), 0},
        {"furnace 21 degrees below its standby",
         [this] {
             Settle({{"solids.furnace.setpoint", 879}});
         },
         CCoreUtil::kSolidsFurnaceOff, Text(4124) + "\n", CCoreUtil::kSolidsFurnaceFailed},
    };
    // Here the fixture is not rebuilt, as that would lose the solids configuration, method and
    // sequence. Instead each turn undoes by hand what a case can change: silence, error register,
    // power-cycle mark and furnace temperature. A new kind of fault needs its own reset here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_sim->ClearFaults();
        m_sim->SetRegister(kSolids, kErrors, 0);
        SolidsBoard().SetPowerCycled(false);
        Settle({{"solids.furnace.setpoint", 900}});
        c.breakIt();
        const auto outcome = Check();
        EXPECT_EQ(c.result, outcome.result) << outcome.error;
        // Compared in full: the signal's text comes first, then the stop's, and nothing after it,
        // since a stop ends the check. The table therefore spells out the trailing newline where
        // there is one.
        EXPECT_EQ(Text(270) + "\n" + c.last, outcome.error);
        // The signal bit is there in each case; only the furnace adds a second.
        EXPECT_EQ(CCoreUtil::kSignalFailed | c.bit, outcome.failed);
    }

    // 20 degrees off passes; the water-trap reminder goes to the run log and
    // refuses nothing.
    m_sim->ClearFaults();
    m_sim->SetRegister(kSolids, kErrors, 0);
    SolidsBoard().SetPowerCycled(false);
    Settle({{"solids.furnace.setpoint", 880}});
    // Back inside the range, so that the furnace limit alone decides whether the check passes.
    Status().SetCO2DetectorSignal(5000);
    const auto outcome = Check();
    EXPECT_EQ(0, outcome.result) << outcome.error;
    EXPECT_EQ(0UL, outcome.failed);
    // The reminder has to be the newest entry in the run log, and of warning type, while the error
    // text and the mask stay free of it.
    const auto log = RunLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(Text(4260), log.back().first);
    EXPECT_EQ(RUNLOG_WARNING, log.back().second);

    // Too slow a dispense for solids fails the check and goes on to the clock.
    SetDispenseSpeed(49);
    // One below the recommended 50. Unlike the speed limit outside solids, this gives the plain -1
    // and no code of its own, again without a bit.
    const auto slow = Check();
    EXPECT_EQ(-1, slow.result);
    EXPECT_EQ(0UL, slow.failed);
    EXPECT_EQ(
        "[W.01.0702] When sample intro mode is solids, the recommended syringe dispense speed is at least 50 "
        "percent.\n",
        slow.error);
}

} // namespace
} // namespace engine_test
