// The status poll's cycle on the simulated instrument, one cycle per call:
// which blocks run on which cycle, a silent main board raising its bits once
// and clearing them when it answers again (the last readings stay), the EPC
// deviation trace, the maintenance-data requests, and the automatic run and
// suspend armed at power-up.
#include <gtest/gtest.h>

#include <atomic>

#include "analyzer_engine/run_context/core_util.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/tests/run_polling_test_support.h"
#include "platform/os/clock.h"
#include "shared_types/util/toc_gen_util.h"

namespace engine_test {
namespace {

// CountRequests compares a request's register for equality, so a request counts as a temperature
// read when it names exactly this register.
constexpr int kTemperatureBase = 0x60;
// HeaterStatusReads adds 0 to 4 to this base, which gives registers 0x90 to 0x94.
constexpr int kHeaterStatusBase = 0x90;
constexpr int kFurnaceTempRegister = 7;
constexpr int kRunsStartedCounter = 3;

class PollCycleTest : public RunInstrumentTest {
protected:
    // Both hooks are process-wide and outlive the fixture. The sanity checks installed here
    // capture a counter local to the test body, which is gone by now, so a hook left in place
    // would write to a dead variable on the next run start.
    void TearDown() override {
        TOCGenUtil::SetSuspendFunctionPtr(nullptr);
        CCoreUtil::SetPreRunSanityCheck(nullptr);
        RunInstrumentTest::TearDown();
    }

    static CLifeLineDataHandler& LifeLine() { return *CLifeLineDataHandler::GetInstance(); }

    // Runs the poll on the test's own thread, without the polling thread, so the cycle number is
    // exact. The base SetUp resets the poll's counters, hence cycle numbers in a test count from
    // its first call here.
    static void Cycles(int count) {
        for (int i = 0; i < count; ++i) {
            LifeLine().UpdateStatusStruct();
        }
    }

    // Held and stored as the active configuration (the heater checks read
    // the stored one), without driving the hardware.
    static void UseConfig(SampleIntro intro, bool crds) {
        TOCConfigStruct config;
        config.strName = _T("Polled");
        config.siActvIntroDevice = intro;
        config.bWithSolidsCRDS = crds ? TRUE : FALSE;
        // An ASSERT in a helper leaves only the helper: the failure is recorded, but the calling
        // test goes on with whatever configuration is active.
        ASSERT_EQ(0, StoreConfig(config));
        CString error;
        // Activation goes by name, so the configuration must already be stored under "Polled".
        ASSERT_EQ(0, CActiveService::GetInstance()->SetActiveConfiguration(_T("tester"), _T("Polled"), 0,
                                                                           CString(), error))
            << error.ToUtf8();
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    }

    // Sums the reads over the five heater status registers. The tests compare the sum with zero
    // only, so they do not depend on how many heaters a check asks about.
    std::size_t HeaterStatusReads() const {
        std::size_t reads = 0;
        for (int heater = 0; heater <= 4; ++heater) {
            reads += CountRequests(kMainBoard, kRead, kHeaterStatusBase + heater);
        }
        return reads;
    }
};

// The solids module's furnace temperature marks the five-cycle block (the
// configuration uses the CRDS analyser, so the door watcher of a solids
// sample introduction stays out of the count).
TEST_F(PollCycleTest, AfterNineCyclesTheBlocksRanThreeOneAndZeroTimes) {
    UseConfig(SI_MANUAL_SYRINGE, true);
    // Cleared after UseConfig so that requests made by the activation are not counted as polling.
    m_sim->ClearTranscript();
    // Cycles 1 to 4 must not touch the furnace register; the fifth is the first to run that block.
    Cycles(4);
    EXPECT_EQ(0u, CountRequests(kSolidsModule, kRead, kFurnaceTempRegister));
    Cycles(1);
    // How many furnace reads one turn makes is left open. The count after cycle 5 serves as the
    // baseline, and cycles 6 to 9 must add nothing to it.
    const std::size_t fifthCycle = CountRequests(kSolidsModule, kRead, kFurnaceTempRegister);
    EXPECT_GT(fifthCycle, 0u);
    Cycles(4);
    EXPECT_EQ(fifthCycle, CountRequests(kSolidsModule, kRead, kFurnaceTempRegister));
    // The three-cycle block ran on cycles 3, 6 and 9, one temperature read each.
    EXPECT_EQ(3u, CountRequests(kMainBoard, kRead, kTemperatureBase));
    EXPECT_EQ(0u, HeaterStatusReads());

    // The tenth cycle runs the heater checks and the five-cycle block again.
    Cycles(1);
    EXPECT_GT(HeaterStatusReads(), 0u);
    // Ten is a multiple of five as well, so the furnace count must rise above the baseline of
    // cycle 5.
    EXPECT_GT(CountRequests(kSolidsModule, kRead, kFurnaceTempRegister), fifthCycle);
}

TEST_F(PollCycleTest, WithoutTheSolidsModuleFlagNeitherSolidsNorCRDSArePolled) {
    // The configuration below still asks for the CRDS analyser, so the flag alone has to keep both
    // slaves unasked.
    Settings().SolidsModulePresent = false;
    UseConfig(SI_MANUAL_SYRINGE, true);
    m_sim->ClearTranscript();
    // Ten cycles give the five-cycle block two chances, on cycles 5 and 10.
    Cycles(10);
    // Without a register argument CountRequests takes reads of whatever register, so one stray
    // read of the slave fails the test.
    EXPECT_EQ(0u, CountRequests(kSolidsModule, kRead));
    EXPECT_EQ(0u, CountRequests(kSolidsEFC, kRead));
}

TEST_F(PollCycleTest, ASilentMainBoardRaisesItsBitsOnceAndClearsThemWhenItAnswers) {
    // One turn of the three-cycle block, so that the values remembered below come from a real read
    // and not from the initial state.
    Cycles(3);
    CTOCStatusStruct& status = Status();
    const WORD chamber1 = status.GetTmpForChamber1();
    const float epc = status.GetEPC();
    ASSERT_FALSE(CSystemErrorHandler::IsSystemErrorSet(0x100));

    ShortenReplyWait();
    m_sim->Silence(kMainBoard);
    // Two turns of the three-cycle block, on cycles 6 and 9. Both fail, and the second is what
    // shows that a failure already flagged is not logged again.
    Cycles(6);
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(0x100));
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(0x40000));
    EXPECT_EQ(1u, RunLogCount("[E.01.0441] The system poller failed to retrieve temperatures from PIC - "));
    EXPECT_EQ(1u, RunLogCount("[E.01.0442] The system poller failed to retrieve System Pressure/Flowrate."));
    EXPECT_EQ(chamber1, status.GetTmpForChamber1()) << "a failed read keeps the last temperatures";
    EXPECT_EQ(epc, status.GetEPC()) << "and the last pressure";

    m_sim->Silence(kMainBoard, false);
    // One good turn, on cycle 12, is enough to clear both bits.
    Cycles(3);
    EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(0x100));
    EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(0x40000));
}

// A set point of 2.0 psi against readings of 2.5, 1.5 (25 % off) and 2.25
// (12.5 % off): only the first two are traced, none raises an error.
TEST_F(PollCycleTest, AnEPCReadingMoreThanTwentyPercentOffIsTraced) {
    CHardware& board = *CHardware::GetInstance();
    // The variance is taken relative to the set point: 0.5 / 2.0 is 25 % and 0.25 / 2.0 is 12.5 %.
    // A reading of 1.5 covers the deviation downwards.
    for (const auto& [reading, traced] : {std::pair{2.5F, true}, {1.5F, true}, {2.25F, false}}) {
        SCOPED_TRACE(reading);
        CString error;
        // The set point is first driven to the wanted reading and the simulator stepped, so that
        // the pressure settles there.
        ASSERT_EQ(0, board.SetEPCSetpoint(reading, error)) << error.ToUtf8();
        m_sim->Step(30.0);
        // The set point moves to 2.0 without another step, so the pressure stays at the old value.
        // A Step after this line would let it follow and remove the deviation.
        ASSERT_EQ(0, board.SetEPCSetpoint(2.0F, error)) << error.ToUtf8();
        // Without this the trace left by the 1.5 psi case would still be found in the 2.25 psi
        // case, which expects none.
        engine_test::ClearTraces();
        Cycles(3);
        EXPECT_FLOAT_EQ(reading, Status().GetEPC());
        EXPECT_EQ(traced, TraceHas("[CLifeLineDataHandler - Live EPC monitoring] EPC variance more than 20 "
                                   "percent - Detail(s):\n\t\tModbus Request Packet: "));
        // The same bit reports a failed pressure read; a deviation on a successful read must leave
        // it clear.
        EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(0x40000));
    }
}

TEST_F(PollCycleTest, MaintenanceRequestsCountUpAndDownAndTheFirstRefreshesAtOnce) {
    CString error;
    m_sim->ClearTranscript();
    // Without the CRDS link the refresh reports the CRDS (-2).
    EXPECT_EQ(-2, CCoreInterface::StartStopMaintDataPolling(1, error));
    // Baseline for the second request: the refresh belongs to the step from 0 to 1, so going from
    // 1 to 2 must add no reads.
    const std::size_t firstReads = CountRequests(kSolidsEFC, kRead);
    EXPECT_GT(firstReads, 0u) << "the first request reads the full Solids-EFC status";
    CCoreInterface::StartStopMaintDataPolling(1, error);
    EXPECT_EQ(firstReads, CountRequests(kSolidsEFC, kRead));
    EXPECT_EQ(2, LifeLine().GetMaintDataPollingRequestCount());
    CCoreInterface::StartStopMaintDataPolling(0, error);
    EXPECT_EQ(1, LifeLine().GetMaintDataPollingRequestCount());
    CCoreInterface::StartStopMaintDataPolling(0, error);
    // Cleared after the count has returned to 0, so the traces checked below can only come from
    // the request with 7.
    engine_test::ClearTraces();
    // A value that is neither 0 nor 1 leaves the count at 0 but is still traced at its start and
    // end.
    CCoreInterface::StartStopMaintDataPolling(7, error);
    EXPECT_EQ(0, LifeLine().GetMaintDataPollingRequestCount());
    EXPECT_TRUE(TraceHas("\nRequested to  MaintDataPolling [Current Request Count = 0]\n"));
    EXPECT_TRUE(TraceHas("\nEND: Requested to  MaintDataPolling [Current Request Count = 0]\n"));
}

TEST_F(PollCycleTest, AnAutomaticRunStartsOnceWhenItsDelayHasPassed) {
    std::atomic<int> checks{0};
    CCoreUtil::SetPreRunSanityCheck([&checks](CString&) {
        ++checks;
        return 0;
    });
    // Start Up lasts long enough for the run start to see the machine run.
    scripted::Script startUp;
    startUp.runMs = 2000;
    States().Set(1, kRowStartUp, startUp);
    // The delay counts from the start tick, and the run is armed last, when both are in place.
    LifeLine().SetAutoRunSequenceDelaySecond(5);
    LifeLine().SetAutoRunSequenceDelayStartTick();
    LifeLine().SetAutoRunSequence(1);
    Cycles(1);
    EXPECT_EQ(0, checks.load()) << "the delay has not passed";
    // Platform time: five seconds match the delay exactly, and the fixture's clock scale of 10
    // makes the real wait about half a second.
    platform::Clock::Sleep(5000);
    Cycles(1);
    // The run has to end before the records are compared, and before the counter captured by the
    // check goes out of scope.
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(1, checks.load()) << ::testing::PrintToString(Records().runLog);
    EXPECT_EQ(1, Records().CounterCount(kRunsStartedCounter)) << ::testing::PrintToString(Records().runLog);
    EXPECT_EQ(0, LifeLine().GetAutoRunSequence());
    // The request was disarmed when it fired, so later cycles with the delay long past must not
    // start a second run.
    Cycles(2);
    EXPECT_EQ(1, Records().CounterCount(kRunsStartedCounter));
}

TEST_F(PollCycleTest, AnAutomaticRunRefusedByThePreRunChecksIsLoggedAndNotRetriedWithoutThem) {
    std::atomic<int> checks{0};
    CCoreUtil::SetPreRunSanityCheck([&checks](CString& text) {
        ++checks;
        text = _T("CO2 signal out of range");
        return -1;
    });
    // With no delay the run is due on the first cycle, leaving two more in which a retry would
    // show up as a second check.
    LifeLine().SetAutoRunSequenceDelaySecond(0);
    LifeLine().SetAutoRunSequenceDelayStartTick();
    LifeLine().SetAutoRunSequence(1);
    Cycles(3);
    EXPECT_EQ(1, checks.load());
    EXPECT_EQ(0, Records().CounterCount(kRunsStartedCounter));
    EXPECT_FALSE(RunFlags::machineThreadActive[1].load());
    EXPECT_EQ(0, LifeLine().GetAutoRunSequence());
    EXPECT_TRUE(RunLogHas("CO2 signal out of range"));
    // The logged code is the run start's -1001, not the -1 the check returned; the check's own
    // text is logged as well.
    EXPECT_TRUE(RunLogHas("[E.01.1134] The automatic run start was refused (-1001): "));
}

// The suspend hook is a plain function pointer and cannot capture, so the count has to live at
// namespace scope and be zeroed by the test.
std::atomic<int> g_suspends{0};

int CountSuspend(int) {
    ++g_suspends;
    return 0;
}

TEST_F(PollCycleTest, TheAutomaticSuspendFiresOnceAfterItsDelay) {
    g_suspends = 0;
    TOCGenUtil::SetSuspendFunctionPtr(&CountSuspend);
    LifeLine().SetAutoShutdownDelaySecond(5);
    LifeLine().SetAutoShutdownDelayStartTick();
    Cycles(1);
    EXPECT_EQ(0, g_suspends.load());
    platform::Clock::Sleep(5000);
    Cycles(1);
    EXPECT_EQ(1, g_suspends.load());
    // Six seconds exceed the five-second delay again, so a suspend still armed would fire a second
    // time in these cycles.
    platform::Clock::Sleep(6000);
    Cycles(3);
    EXPECT_EQ(1, g_suspends.load());
}

} // namespace
} // namespace engine_test
