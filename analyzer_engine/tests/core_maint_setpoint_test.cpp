// The EPC set-point command when the board refuses the first writes: the
// driver writes again until the value holds, and the command reads back what
// the board took.
#include <gtest/gtest.h>

#include <thread>

#include "analyzer_engine/tests/core_maint_test_support.h"

namespace engine_test {
namespace {

// Each write goes out this many times on the bus before the driver sees it
// fail.
constexpr std::size_t kBusTriesPerWrite = 5;
constexpr std::uint8_t kSlaveDeviceFailure = 4;

class CoreMaintSetPointTest : public CoreMaintTest {};

TEST_F(CoreMaintSetPointTest, AnEpcSetPointTheBoardRefusedIsWrittenAgainUntilItHolds) {
    m_sim->ClearTranscript();
    m_sim->ReplyException(kMainBoard, kSlaveDeviceFailure);
    const auto epcWrites = [this] { return Writes(kMainBoard, CHardware::kEpcSetpointRegister).size(); };
    // The board recovers once the driver's first attempt has failed.
    std::thread recovery([&] {
        WaitFor([&] { return epcWrites() >= kBusTriesPerWrite; });
        m_sim->ClearFaults();
    });
    const int result = CCoreInterface::SetEPCPressureSetPoint(20.5F);
    recovery.join();

    ASSERT_EQ(0, result);
    EXPECT_GT(epcWrites(), kBusTriesPerWrite);
    EXPECT_EQ(2050, m_sim->GetRegister(kMainBoard, CHardware::kEpcSetpointRegister));
    float psi = 0.0F;
    ASSERT_EQ(0, CCoreInterface::GetEPCPressureSetPoint(psi));
    EXPECT_FLOAT_EQ(20.5F, psi);
}

} // namespace
} // namespace engine_test
