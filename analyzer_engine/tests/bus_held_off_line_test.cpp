// The bus on a loaded host at a high time scale: a board's line thread held
// off the processor answers after the master's wait has passed in platform
// time but well within the same span of host time, as a real line would
// give it. The master takes the answer at its first attempt; a text device
// is not sent the command again (a move sent twice reaches an autosampler
// still busy with the first, which refuses it).
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "analyzer_engine/tests/bus_test_support.h"
#include "sim/instrument/bus/bus_device.h"
#include "sim/instrument/devices/text_device_model.h"
#include "sim/instrument/instrument_simulator.h"

namespace engine_test {
namespace {

constexpr int kMainBoard = 0x05;
// At this scale the bus's 500 ms wait for a first byte is 25 ms of the
// host's; the line thread is held off six times as long.
constexpr double kScale = 20;
constexpr auto kHeldOff = std::chrono::milliseconds(150);

// The line thread held off before the device answers.
class HeldOffBoard : public sim::ModbusDevice {
public:
    explicit HeldOffBoard(std::shared_ptr<sim::ModbusDevice> board) : m_board(std::move(board)) {}
    std::vector<std::uint8_t> Answer(std::span<const std::uint8_t> request) override {
        std::this_thread::sleep_for(kHeldOff);
        return m_board->Answer(request);
    }

private:
    std::shared_ptr<sim::ModbusDevice> m_board;
};

class HeldOffText : public sim::TextDevice {
public:
    explicit HeldOffText(std::shared_ptr<sim::TextDevice> device) : m_device(std::move(device)) {}
    std::string Answer(std::string_view command) override {
        std::this_thread::sleep_for(kHeldOff);
        return m_device->Answer(command);
    }

private:
    std::shared_ptr<sim::TextDevice> m_device;
};

class HeldOffLineTest : public BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        sim::testing::SimulatedInstrument::ScaleClock(kScale);
    }
    void TearDown() override {
        sim::testing::SimulatedInstrument::ScaleClock(1);
        BusTest::TearDown();
    }
};

TEST_F(HeldOffLineTest, AnAnswerLateOnlyInPlatformTimeIsTakenAtTheFirstAttempt) {
    m_sim->SetRegister(kMainBoard, 0x0010, 0x0101);
    sim::BusSlave& slave = m_sim->Simulator().Slave();
    const std::shared_ptr<sim::TextDeviceModel> sampler = m_sim->Simulator().TextModel(sim::kXyzDevice);
    slave.AttachModbus(kMainBoard, std::make_shared<HeldOffBoard>(slave.ModbusAt(kMainBoard)));
    slave.AttachText(sim::kXyzDevice, std::make_shared<HeldOffText>(sampler));

    CWordArray words;
    EXPECT_EQ(ModbusError::Success, Bus().ReadOutputRegisters(kMainBoard, 0x0010, 1, words, 1));
    EXPECT_EQ(0x0101, words.GetSize() == 1 ? words[0] : 0);

    BYTE reply[CLocalModbus::kTextReplySize] = {};
    EXPECT_EQ(1, Bus().SendCommand(_T("^1PARK\r"), reply));
    EXPECT_EQ("^0\r", std::string(reinterpret_cast<const char*>(reply)));
    EXPECT_EQ(std::vector<std::string>{"^1PARK"}, sampler->Commands());
}

} // namespace
} // namespace engine_test
