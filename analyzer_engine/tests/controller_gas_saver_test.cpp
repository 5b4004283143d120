// Gas saver mode on the simulated instrument: entering turns heaters, gas,
// valves and fan down; a wake-up during the heater wait takes the thread
// back and restores everything; a wake-up from gas saver mode waits the
// purge time (or not), primes the syringe on the simulated pump and starts
// the cleanup run; the EPC settling rule of the wake-up; a run, a failing
// heater and an EFC that keeps its set point.
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/state_machine/controller_gas_saver.h"
#include "analyzer_engine/tests/hang_guard.h"
#include "analyzer_engine/tests/maintenance_test_support.h"
#include "analyzer_engine/tests/run_polling_test_support.h"
#include "analyzer_engine/tests/scripted_states.h"
#include "local_records/settings/auto_startup_scheduler.h"
#include "local_records/settings/unnamed_config_services.h"
#include "shared_types/records/method.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/status/activity_controller.h"
#include "sim/instrument/boards/main_board.h"
#include "sim/instrument/bus/faults.h"
#include "sim/instrument/devices/text_device_model.h"

namespace engine_test {
namespace {

constexpr std::uint8_t kBoard = 0x05;
constexpr std::uint16_t kBankA = 1;
constexpr std::uint16_t kBankB = 155;
constexpr std::uint16_t kHeater0 = 0x10;
constexpr std::uint16_t kHeater1 = 0x11;
constexpr std::uint16_t kEFCSetPoint = 160;
constexpr std::uint16_t kEPCSetPoint = 161;
constexpr int kSimulatedSyringeUl = 2500;

class GasSaverTest : public RunInstrumentTest {
protected:
    void SetUp() override {
        RunInstrumentTest::SetUp();
        m_sim->RunPlant(true);
        m_settings.fShutdownPressure = 5.0F;
        m_settings.fShutdownFlowRate = 5.0F;
        m_settings.wReagentPurgeTime = 15;
        m_settings.bRunCleanUpReplicates = FALSE;
        m_settings.bPrimeReagents = FALSE;
        StoreAutoStartup();
        UseSyringePump();
        CString error;
        TOCConfigStruct config = *CActiveConfigHandler::GetInstance()->GetActiveConfig();
        config.wTICStandbyTemp = 90;
        config.wTOCTCStandbyTemp = 80;
        config.m_fStandBySystemPressure = 20.0F;
        config.m_fStandbyFlowrate = 30.0F;
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
        // Normal operation before entering.
        CHardware* board = CHardware::GetInstance();
        ASSERT_EQ(0, board->SetHeaterSetpoint(0, 90, 0, error)) << error.ToUtf8();
        ASSERT_EQ(0, board->SetHeaterSetpoint(1, 80, 0, error)) << error.ToUtf8();
        ASSERT_EQ(0, board->SetEPCSetpoint(20.0F, error)) << error.ToUtf8();
        // The board holds the set points less the heated-zone offsets.
        m_normalHeater0 = Register(kHeater0);
        m_normalHeater1 = Register(kHeater1);
        ASSERT_NE(0, m_normalHeater0);
        ASSERT_NE(0, m_normalHeater1);
    }

    void TearDown() override {
        RunFlags::gasSaverTransitionAbort.store(true);
        EXPECT_TRUE(Controller().WaitForGasSaverThread(60000));
        // A cleanup run ends before the pump driver goes.
        CString error;
        EXPECT_EQ(0, CStateMachineController1::WaitTillStateMachineStopped(60000, error)) << error.ToUtf8();
        CStateMachineController1::ClearGasSaverState();
        // Entering the gas saver schedules the automatic start-up, whose
        // timer thread would outlive the test.
        CTOCAutoStartupScheduler::Release();
        CSyringe::Release();
        CSyringe::SetLocalModbus(nullptr);
        CTOCHardwareResource::ForgetSyringeConfigs();
        RunInstrumentTest::TearDown();
    }

    void StoreAutoStartup() {
        CString error;
        ASSERT_EQ(0, CCnfgAutoStartupService::GetInstance()->UpdateCnfgAutoStartup(_T("tester"), &m_settings,
                                                                                   false, error))
            << error.ToUtf8();
    }

    // The pump driver on the simulator's bus, made (and the pump
    // initialised) as the instrument start-up does, with a syringe that
    // fills fast and no loop to prime: the prime is one stroke of 1000 uL.
    void UseSyringePump() {
        CSyringe::SetLocalModbus(CLocalModbus::GetInstance());
        ASSERT_NE(nullptr, CSyringe::GetInstance());
        CString error;
        auto* pump =
            dynamic_cast<CTOCCnfgSyringePump*>(Snapshot().GetUnnamedConfigStruct(UCT_CnfgSyringePump, error));
        ASSERT_NE(nullptr, pump) << error.ToUtf8();
        // The simulated pump's syringe.
        CTOCCnfgSyringePumpHeader defaults;
        CTOCCnfgSyringePumpHeader::CreateDefaultSyringes(defaults);
        for (POSITION position = defaults.lstSyringePumps.GetHeadPosition(); position != nullptr;) {
            const CTOCCnfgSyringePump* size = defaults.lstSyringePumps.GetNext(position);
            if (size->syringesizePump == kSimulatedSyringeUl) {
                *pump = *size;
            }
        }
        ASSERT_EQ(kSimulatedSyringeUl, pump->syringesizePump);
        pump->dSyringeLoopVol = 0.0;
        pump->sReagentAspirateSpeedpct = 100;
        pump->sWasteFlushSpeedpct = 100;
        pump->sDelayAfterAspDisp = 0;
        ASSERT_EQ(0, CTOCHardwareResource::UpdateSyringeConfigs());
    }

    std::vector<std::string> PumpCommands(std::size_t from = 0) const {
        const std::vector<std::string> all = m_sim->TextCommands(sim::kSyringeDevice);
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }
    // Rinse water drawn (valve to port 8): a prime stroke.
    static bool DrawsRinse(const std::vector<std::string>& commands) {
        return std::any_of(commands.begin(), commands.end(),
                           [](const std::string& c) { return c.find("o8") != std::string::npos; });
    }

    // The detail text of the state the panel shows first.
    CString ShownDetail() {
        const CState1* state =
            Machine(CStateMachineController1::GetDisplayStateMachineID()).GetCurrentState();
        return state != nullptr ? state->GetDetailedStateMessage() : CString();
    }

    // Enters gas saver mode and waits (skipping the heater wait) until the
    // thread has put the analyser in it.
    void EnterAndWait() {
        CString error;
        ASSERT_EQ(0, Controller().EnterGasSaverMode(_T("tester"), false, error)) << error.ToUtf8();
        ASSERT_TRUE(
            Until([&] { return Controller().WaitForGasSaverThread(0); }, [&] { return InHeaterWait(); }));
        ASSERT_TRUE(RunFlags::gasSaverActive.load());
    }

    std::uint16_t Register(std::uint16_t reg) const { return m_sim->GetRegister(kBoard, reg); }

    static bool Activity(CActivityController::ACTIVITY_MASK activity) {
        return CActivityController::GetInstance()->IsExecutingActivity(activity) != 0;
    }

    // True once the thread has switched the heaters off and not yet set
    // the gas: it is in its five-minute wait.
    bool InHeaterWait() const {
        return Register(kHeater0) == 0 && Register(kHeater1) == 0 && Register(kEPCSetPoint) != 500;
    }

    // Host-time wait for a condition; once `skip` has held for a while the
    // platform tick is moved on (the thread only counts time then).
    static bool Until(const std::function<bool()>& done, const std::function<bool()>& skip = nullptr) {
        return MaintenanceTest::RunUntil(done, skip, 30000);
    }

    void ExpectNormalOperation() {
        EXPECT_EQ(m_normalHeater0, Register(kHeater0));
        EXPECT_EQ(m_normalHeater1, Register(kHeater1));
        EXPECT_EQ(2000, Register(kEPCSetPoint));
        EXPECT_EQ(300, Register(kEFCSetPoint));
        // Both chambers: C1_Flow and C2_Flow on; both carriers and the fan.
        EXPECT_EQ(0x12, Register(kBankA) & 0x3F);
        EXPECT_EQ(0x86, Register(kBankB) & 0x87);
    }

    CTOCCnfgAutoStartup m_settings;
    std::uint16_t m_normalHeater0 = 0;
    std::uint16_t m_normalHeater1 = 0;
};

TEST_F(GasSaverTest, EnteringTurnsEverythingDownOnce) {
    HangGuard guard(120000);
    CString error;
    ASSERT_EQ(0, Controller().EnterGasSaverMode(_T("tester"), false, error)) << error.ToUtf8();
    EXPECT_EQ(-1, Controller().EnterGasSaverMode(_T("tester"), false, error)) << "the thread still runs";
    EXPECT_EQ(TOCGenUtil::LoadStringW(2305), error);
    ASSERT_TRUE(Until([&] { return Controller().WaitForGasSaverThread(0); }, [&] { return InHeaterWait(); }));
    EXPECT_TRUE(RunFlags::gasSaverActive.load());
    EXPECT_FALSE(RunFlags::gasSaverEntering.load());
    EXPECT_EQ(0, Register(kHeater0));
    EXPECT_EQ(0, Register(kHeater1));
    EXPECT_EQ(500, Register(kEPCSetPoint)) << "the gas-saver EPC set point";
    EXPECT_EQ(50, Register(kEFCSetPoint)) << "the gas-saver EFC set point";
    EXPECT_EQ(0, Register(kBankA) & 0x3F);
    EXPECT_EQ(0, Register(kBankB) & 0x87) << "carriers, sparge and fan off";
    EXPECT_TRUE(Activity(CActivityController::GAS_SAVER_MODE));
    EXPECT_FALSE(Activity(CActivityController::SHUTDOWN));
    EXPECT_EQ(-1, Controller().EnterGasSaverMode(_T("tester"), false, error));
    EXPECT_EQ(TOCGenUtil::LoadStringW(2305), error);
}

TEST_F(GasSaverTest, WakingInTheHeaterWaitRestoresAllAndSkipsThePurgeWait) {
    HangGuard guard(120000);
    CString error;
    EXPECT_EQ(-1, Controller().RestoreSystemFromGasSaverMode(_T("tester"), true, error));
    EXPECT_NE(-1, error.Find(_T("neither in the \\\"Gas Saving\\\" mode")));
    ASSERT_EQ(0, Controller().EnterGasSaverMode(_T("tester"), false, error)) << error.ToUtf8();
    ASSERT_TRUE(Until([&] { return InHeaterWait(); }));
    const std::size_t before = PumpCommands().size();
    // Skipping the 15-minute purge wait goes straight to the prime; no
    // cleanup run is configured.
    ASSERT_EQ(0, Controller().RestoreSystemFromGasSaverMode(_T("tester"), true, error)) << error.ToUtf8();
    EXPECT_TRUE(Controller().WaitForGasSaverThread(0));
    ExpectNormalOperation();
    EXPECT_TRUE(DrawsRinse(PumpCommands(before))) << "the syringe was primed";
    EXPECT_EQ(TOCGenUtil::LoadStringW(2303), ShownDetail());
    EXPECT_FALSE(RunFlags::gasSaverActive.load());
    EXPECT_FALSE(RunFlags::gasSaverEntering.load());
    EXPECT_FALSE(RunFlags::gasSaverLeaving.load());
    EXPECT_FALSE(Activity(CActivityController::SHUTDOWN));
    EXPECT_FALSE(Activity(CActivityController::GAS_SAVER_MODE));
    EXPECT_EQ(0, WakeUpRun::bWakeUpRunActive.load()) << "no cleanup run";
}

TEST_F(GasSaverTest, WakingUpWaitsThePurgeTimePrimesAndStartsTheCleanupRun) {
    HangGuard guard(180000);
    TOCMethodStruct method;
    method.strName = _T("Cleanup");
    StoreMethod(method);
    m_settings.wReagentPurgeTime = 1;
    m_settings.bRunCleanUpReplicates = TRUE;
    m_settings.wRepsPerChamber = 1;
    m_settings.strMethodName = _T("Cleanup");
    StoreAutoStartup();
    // The cleanup run's first state on machine 1 lasts long enough for the
    // wake-up to see the machine run, and notes what the run was given.
    std::atomic<int> samples{-1};
    std::atomic<int> wakeUpRun{-1};
    scripted::Script waitSample;
    waitSample.runMs = 5000;
    waitSample.onRun = [&](CState1&) {
        samples.store(WakeUpRun::nWakeUpTotalRepl.load());
        wakeUpRun.store(WakeUpRun::bWakeUpRunActive.load());
    };
    States().Set(1, kRowWaitToPrepSample, waitSample);
    EnterAndWait();
    const std::size_t before = PumpCommands().size();

    std::atomic<bool> done{false};
    int result = 1;
    CString error;
    std::thread waker([&] {
        result = Controller().RestoreSystemFromGasSaverMode(_T("tester"), false, error);
        done.store(true);
    });
    // The pump stays untouched through the purge wait, which the test
    // shortens once it shows.
    const CString purgeWait = TOCGenUtil::LoadStringW(1923);
    bool sawPurgeWait = false;
    bool pumpInPurgeWait = false;
    const bool woke = Until([&] { return done.load(); },
                            [&] {
                                // The count first: the prime's text replaces
                                // the purge text before the pump is used.
                                const std::size_t sent = PumpCommands().size();
                                const bool waiting = ShownDetail() == purgeWait;
                                sawPurgeWait = sawPurgeWait || waiting;
                                pumpInPurgeWait = pumpInPurgeWait || (waiting && sent != before);
                                return waiting;
                            });
    waker.join();
    ASSERT_TRUE(woke);
    ASSERT_EQ(0, result) << error.ToUtf8();
    EXPECT_TRUE(sawPurgeWait);
    EXPECT_FALSE(pumpInPurgeWait);
    EXPECT_TRUE(DrawsRinse(PumpCommands(before))) << "the syringe was primed";
    ExpectNormalOperation();
    EXPECT_TRUE(RunLogHas(TOCGenUtil::LoadStringW(2494).ToUtf8()));
    ASSERT_TRUE(WaitFor([&] { return samples.load() >= 0; }));
    EXPECT_EQ(2, samples.load()) << "one sample for each of both chambers";
    EXPECT_EQ(1, wakeUpRun.load());
    ASSERT_NE(nullptr, WakeUpRun::GetWakeUpMethod());
    EXPECT_EQ(_T("Cleanup"), WakeUpRun::GetWakeUpMethod()->strName);
    EXPECT_EQ(0, States().Visits(2, kRowWaitToPrepSample)) << "the cleanup run is machine 1's";
    EXPECT_FALSE(RunFlags::gasSaverActive.load());
    EXPECT_FALSE(RunFlags::gasSaverLeaving.load());
}

TEST_F(GasSaverTest, AFailedPrimeEndsTheWakeUpWithItsText) {
    HangGuard guard(120000);
    EnterAndWait();
    sim::TextFaults faults;
    faults.errorLetter = 'I';
    m_sim->Simulator().TextModel(sim::kSyringeDevice)->SetFaults(faults);
    CString error;
    EXPECT_EQ(-9, Controller().RestoreSystemFromGasSaverMode(_T("tester"), true, error));
    EXPECT_EQ(0, error.Find(TOCGenUtil::LoadStringW(2883))) << error.ToUtf8();
    // Heaters, gas and valves were back before the prime.
    ExpectNormalOperation();
    EXPECT_FALSE(RunFlags::gasSaverActive.load());
    EXPECT_FALSE(RunFlags::gasSaverLeaving.load());
    EXPECT_FALSE(Activity(CActivityController::GAS_SAVER_MODE));
}

TEST_F(GasSaverTest, EnteringIsRefusedWhileARunIsGoing) {
    HangGuard guard(120000);
    scripted::Script startUp;
    startUp.runMs = 600000;
    States().Set(1, kRowStartUp, startUp);
    States().Chain(1, {kRowStartUp});
    CString error;
    ASSERT_EQ(0, Controller().StartStateMachine(_T("tester"), error, CString(), false)) << error.ToUtf8();
    ASSERT_TRUE(Until([] { return CStateMachineController1::IsStateMachineRunning() == 1; }));
    EXPECT_EQ(-1, Controller().EnterGasSaverMode(_T("tester"), false, error));
    EXPECT_EQ(TOCGenUtil::LoadStringW(286), error);
    EXPECT_TRUE(Controller().WaitForGasSaverThread(0)) << "no thread was started";
    EXPECT_FALSE(RunFlags::gasSaverEntering.load());
    EXPECT_EQ(m_normalHeater0, Register(kHeater0));
    EXPECT_EQ(2000, Register(kEPCSetPoint));
    EXPECT_EQ(0, Controller().AbortStateMachine(_T("tester"), error, CString())) << error.ToUtf8();
}

// A heater that cannot be switched off ends the entering before the gas is
// touched: its system error with the heater's texts, and normal operation.
TEST_F(GasSaverTest, AHeaterThatFailsTakesTheEnteringBack) {
    HangGuard guard(120000);
    constexpr std::uint16_t kHeater0Status = 0x90;
    m_sim->SetRegister(kBoard, kHeater0Status, 0x88); // valid, thermocouple open
    CString error;
    ASSERT_EQ(0, Controller().EnterGasSaverMode(_T("tester"), false, error)) << error.ToUtf8();
    ASSERT_TRUE(Until([&] { return Controller().WaitForGasSaverThread(0); }));
    m_sim->SetRegister(kBoard, kHeater0Status, 0);
    EXPECT_FALSE(RunFlags::gasSaverActive.load());
    EXPECT_FALSE(RunFlags::gasSaverEntering.load());
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(0x200));
    EXPECT_TRUE(RunLogHas(TOCGenUtil::LoadStringW(2907).ToUtf8()));
    EXPECT_EQ(2000, Register(kEPCSetPoint)) << "the gas was never turned down";
    EXPECT_EQ(m_normalHeater1, Register(kHeater1));
    EXPECT_FALSE(Activity(CActivityController::GAS_SAVER_MODE));
    EXPECT_FALSE(Activity(CActivityController::SHUTDOWN));
    CSystemErrorHandler::ClearAllSystemErrors();
}

// An EFC that keeps its set point: entering goes back to normal operation
// with the EFC's system error; waking up ends with -7.
TEST_F(GasSaverTest, AnEFCThatKeepsItsSetPointFailsEnteringAndWakingUp) {
    HangGuard guard(180000);
    auto& board = dynamic_cast<sim::MainBoard&>(*m_sim->Simulator().Bank(kBoard));
    CString error;
    ASSERT_EQ(0, CHardware::GetInstance()->SetEFCSetpoint(30.0F, error)) << error.ToUtf8();
    board.HoldRegister(kEFCSetPoint, true);
    ASSERT_EQ(0, Controller().EnterGasSaverMode(_T("tester"), false, error)) << error.ToUtf8();
    ASSERT_TRUE(Until([&] { return Controller().WaitForGasSaverThread(0); }, [&] { return InHeaterWait(); }));
    EXPECT_FALSE(RunFlags::gasSaverActive.load());
    EXPECT_TRUE(RunLogHas(TOCGenUtil::LoadStringW(2909).ToUtf8()));
    // Back at its normal set point, which it never left, the EFC's bit is clear again.
    ExpectNormalOperation();
    board.HoldRegister(kEFCSetPoint, false);
    CSystemErrorHandler::ClearAllSystemErrors();

    EnterAndWait();
    board.HoldRegister(kEFCSetPoint, true);
    EXPECT_EQ(-7, Controller().RestoreSystemFromGasSaverMode(_T("tester"), true, error));
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(0x80000));
    EXPECT_EQ(0, error.Find(TOCGenUtil::LoadStringW(2909))) << error.ToUtf8();
    EXPECT_EQ(2000, Register(kEPCSetPoint)) << "the EPC came back before the EFC";
    EXPECT_FALSE(RunFlags::gasSaverLeaving.load());
    board.HoldRegister(kEFCSetPoint, false);
    CSystemErrorHandler::ClearAllSystemErrors();
}

TEST_F(GasSaverTest, EPCSettlesOnWholePsiAndNeedsAReading) {
    // 19.6 against 20 truncates to no deviation; 18.9 is exactly 5 %.
    EXPECT_EQ(0.0F, gas_saver::EPCDeviationPercent(20.0F, 19.6F));
    EXPECT_EQ(5.0F, gas_saver::EPCDeviationPercent(20.0F, 18.9F));
    EXPECT_EQ(10.0F, gas_saver::EPCDeviationPercent(20.0F, 22.5F));
    HangGuard guard(60000);
    // A settle that never gets a reading fails as a deviation would.
    m_sim->Silence(kBoard);
    EXPECT_EQ(-6, gas_saver::WaitForEPCToSettle(20.0F, platform::Clock::GetTickCount()));
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(gas_saver::kEPCBit));
    m_sim->Silence(kBoard, false);
    CSystemErrorHandler::ClearAllSystemErrors();
}

} // namespace
} // namespace engine_test
