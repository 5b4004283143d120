// Gas saver mode on the simulated instrument: entering turns heaters, gas,
// valves and fan down; a wake-up during the heater wait takes the thread
// back and restores everything; the EPC settling rule of the wake-up.
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/state_machine/controller_gas_saver.h"
#include "analyzer_engine/tests/hang_guard.h"
#include "analyzer_engine/tests/maintenance_test_support.h"
#include "analyzer_engine/tests/run_polling_test_support.h"
#include "local_records/settings/auto_startup_scheduler.h"
#include "local_records/settings/unnamed_config_services.h"
#include "shared_types/status/activity_controller.h"

namespace engine_test {
namespace {

constexpr std::uint8_t kBoard = 0x05;
constexpr std::uint16_t kBankA = 1;
constexpr std::uint16_t kBankB = 155;
constexpr std::uint16_t kHeater0 = 0x10;
constexpr std::uint16_t kHeater1 = 0x11;
constexpr std::uint16_t kEFCSetPoint = 160;
constexpr std::uint16_t kEPCSetPoint = 161;

class GasSaverTest : public RunInstrumentTest {
protected:
    void SetUp() override {
        RunInstrumentTest::SetUp();
        m_sim->RunPlant(true);
        CTOCCnfgAutoStartup settings;
        settings.fShutdownPressure = 5.0F;
        settings.fShutdownFlowRate = 5.0F;
        settings.wReagentPurgeTime = 15;
        settings.bRunCleanUpReplicates = FALSE;
        settings.bPrimeReagents = FALSE;
        CString error;
        ASSERT_EQ(0, CCnfgAutoStartupService::GetInstance()->UpdateCnfgAutoStartup(_T("tester"), &settings,
                                                                                   false, error))
            << error.ToUtf8();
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
        CStateMachineController1::ClearGasSaverState();
        // Entering the gas saver schedules the automatic start-up, whose
        // timer thread would outlive the test.
        CTOCAutoStartupScheduler::Release();
        RunInstrumentTest::TearDown();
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

TEST_F(GasSaverTest, WakingInTheHeaterWaitRestoresAll) {
    HangGuard guard(120000);
    CString error;
    EXPECT_EQ(-1, Controller().RestoreSystemFromGasSaverMode(_T("tester"), true, error));
    EXPECT_NE(-1, error.Find(_T("neither in the \\\"Gas Saving\\\" mode")));
    ASSERT_EQ(0, Controller().EnterGasSaverMode(_T("tester"), false, error)) << error.ToUtf8();
    ASSERT_TRUE(Until([&] { return InHeaterWait(); }));
    // No syringe pump answers here, so the wake-up ends at its prime, after
    // heaters, gas and valves are back and the EPC has settled.
    const int result = Controller().RestoreSystemFromGasSaverMode(_T("tester"), true, error);
    EXPECT_EQ(-9, result);
    EXPECT_EQ(0, error.Find(TOCGenUtil::LoadStringW(2883))) << error.ToUtf8();
    EXPECT_TRUE(Controller().WaitForGasSaverThread(0));
    ExpectNormalOperation();
    EXPECT_FALSE(RunFlags::gasSaverActive.load());
    EXPECT_FALSE(RunFlags::gasSaverEntering.load());
    EXPECT_FALSE(RunFlags::gasSaverLeaving.load());
    EXPECT_FALSE(Activity(CActivityController::SHUTDOWN));
    EXPECT_FALSE(Activity(CActivityController::GAS_SAVER_MODE));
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
