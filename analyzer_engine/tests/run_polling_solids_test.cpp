// A solids module switched off and on: the status poll names it and, with
// no machine running, starts the module's start-up activity, which clears
// the reset bit; while the device itself starts up the restart is no fault.
#include <gtest/gtest.h>

#include "analyzer_engine/tests/run_polling_test_support.h"
#include "shared_types/status/activity_controller.h"
#include "sim/instrument/boards/solids_module_board.h"
#include "sim/instrument/instrument_simulator.h"

namespace engine_test {
namespace {

// A bit of the extended error set. The plain system-error set has its own 0x100, so the two query
// functions are not interchangeable.
constexpr DWORD kPowerCycleBit = 0x100;
// A bit in the module's own status mask, not in the poll's error bits.
constexpr WORD kResetBit = 0x40;
constexpr int kFiveCycles = 5;

class PollSolidsTest : public RunInstrumentTest {
protected:
    void SetUp() override {
        RunInstrumentTest::SetUp();
        TOCConfigStruct config;
        config.strName = _T("Solids");
        config.siActvIntroDevice = SI_SOLIDS;
        ASSERT_EQ(0, StoreConfig(config));
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    }

    // The activity controller is process-wide. Resetting here, and not at the end of a test, also
    // covers a test that an ASSERT ends early.
    void TearDown() override {
        CString message;
        CActivityController::GetInstance()->ResetActivity(CActivityController::POWER_UP, message);
        RunInstrumentTest::TearDown();
    }

    // The cast is to a reference, so a bank of another type throws std::bad_cast instead of
    // yielding null.
    sim::SolidsModuleBoard& Board() {
        return dynamic_cast<sim::SolidsModuleBoard&>(*m_sim->Simulator().Bank(CSolidsModule::kSlave));
    }

    static void FiveCycles() {
        for (int i = 0; i < kFiveCycles; ++i) {
            CLifeLineDataHandler::GetInstance()->UpdateStatusStruct();
        }
    }

    // Asks the module itself over the bus. A failed read is reported by the EXPECT and then
    // returns false, as status stays 0.
    static bool ResetBitSet() {
        WORD status = 0;
        CString error;
        EXPECT_EQ(0, CSolidsModule::GetInstance()->GetStatusMask(status, error)) << error.ToUtf8();
        return (status & kResetBit) != 0;
    }
};

TEST_F(PollSolidsTest, APowerCycleIsNamedAndTheStartUpActivityClearsIt) {
    Board().SetPowerCycled(true);
    FiveCycles();
    EXPECT_TRUE(CSystemErrorHandler::IsExtendedSystemErrorSet(kPowerCycleBit));
    EXPECT_TRUE(RunLogHas("Solids Module has been powered OFF and ON."));

    // The activity runs beside the test, so the reset bit means nothing until it has finished.
    ASSERT_TRUE(CTOCHardwareResource::WaitForSolidsStartupActivity(kActivityWaitMs));
    EXPECT_FALSE(ResetBitSet());
    // The poll notices the cleared bit on its next five-cycle turn, and only then drops the error.
    FiveCycles();
    EXPECT_FALSE(CSystemErrorHandler::IsExtendedSystemErrorSet(kPowerCycleBit));
}

TEST_F(PollSolidsTest, ARestartDuringTheDevicesStartUpIsNoFault) {
    CString message;
    ASSERT_EQ(0, CActivityController::GetInstance()->SetActivity(CActivityController::POWER_UP, message));
    Board().SetPowerCycled(true);
    FiveCycles();
    EXPECT_FALSE(CSystemErrorHandler::IsExtendedSystemErrorSet(kPowerCycleBit));
    // The wait also succeeds when no activity was started, so the reset bit below is what tells
    // the two apart.
    ASSERT_TRUE(CTOCHardwareResource::WaitForSolidsStartupActivity(kActivityWaitMs));
    EXPECT_TRUE(ResetBitSet()) << "no start-up activity ran";
}

} // namespace
} // namespace engine_test
