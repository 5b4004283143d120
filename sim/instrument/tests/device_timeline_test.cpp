// The device timeline: what reached the pump, the sampler and the main
// board's valve banks, in order, with platform times, and its golden table.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/os/clock.h"
#include "sim/instrument/boards/main_board.h"
#include "sim/instrument/bus/bus_device.h"
#include "sim/instrument/bus/register_bank.h"
#include "sim/instrument/devices/xyz_sampler.h"
#include "sim/instrument/instrument_simulator.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace sim::testing {
namespace {

class DeviceTimelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Platform time stands nearly still; the test moves it by hand.
        platform::Clock::SetScaleForTesting(0.001);
        platform::Clock::SetTickForTesting(50000);
    }
    void TearDown() override { platform::Clock::SetScaleForTesting(1); }

    // Moves the clock on by ms; the tick it then stands at.
    static DWORD Advance(DWORD ms) {
        const DWORD tick = platform::Clock::GetTickCount() + ms;
        platform::Clock::SetTickForTesting(tick);
        return tick;
    }
    // An entry made once the clock stood at `tick`: the clock creeps on at a
    // thousandth of the host's pace, a millisecond for each second the host
    // took, so only a hang takes the entry 100 ms past it.
    static void ExpectAt(DWORD tick, DWORD time) {
        EXPECT_GE(time, tick);
        EXPECT_LT(time - tick, 100U);
    }

    // A Modbus write of one register of the main board, as the bus master sends it.
    void WriteMainBoard(std::uint16_t reg, std::uint16_t value) {
        const std::vector<std::uint8_t> request = {MainBoard::kAddress,
                                                   kWriteSingleRegister,
                                                   static_cast<std::uint8_t>(reg >> 8),
                                                   static_cast<std::uint8_t>(reg & 0xFF),
                                                   static_cast<std::uint8_t>(value >> 8),
                                                   static_cast<std::uint8_t>(value & 0xFF)};
        ASSERT_FALSE(sim.Simulator().Bank(MainBoard::kAddress)->Answer(request).empty());
    }
    TextDevice& Pump() { return *sim.Simulator().TextModel(kSyringeDevice); }
    TextDevice& Sampler() { return *sim.Simulator().TextModel(kXyzDevice); }

    SimulatedInstrument sim;
};

TEST(DeviceTimelineNames, ValvesByBankAndBit) {
    EXPECT_EQ("C1_Drain C2_Select", ValveNames(TimelineDevice::ValveBankA, 0x21));
    EXPECT_EQ("Smpl_Sprg C1_Carrier C2_Carrier EPC_Dsbld EFC_Dsbld Fan",
              ValveNames(TimelineDevice::ValveBankB, 0xE7));
    EXPECT_EQ("-", ValveNames(TimelineDevice::ValveBankB, 0));
    EXPECT_EQ("A_Spare7 A_Spare8", ValveNames(TimelineDevice::ValveBankA, 0xC0));
}

TEST_F(DeviceTimelineTest, RecordsEachDeviceInOrderWithItsTime) {
    const DWORD start = platform::Clock::GetTickCount();
    WriteMainBoard(1, 0x0A); // C1_Flow, C2_Drain
    const DWORD pumped = Advance(250);
    Pump().Answer("/1o8V3000P633R");
    const DWORD switched = Advance(100);
    WriteMainBoard(155, 0x0100 | 0x03); // bit 8 has no valve
    Sampler().Answer("^1STATUS");
    WriteMainBoard(0, 0x0400);
    WriteMainBoard(0x10, 600); // a heater set point is no device of the timeline

    const auto entries = sim.Timeline();
    ASSERT_EQ(5U, entries.size());
    EXPECT_EQ(TimelineDevice::ValveBankA, entries[0].device);
    EXPECT_EQ("C1_Flow C2_Drain", entries[0].what);
    ExpectAt(start, entries[0].time);
    EXPECT_EQ(TimelineDevice::Syringe, entries[1].device);
    EXPECT_EQ("/1o8V3000P633R", entries[1].what);
    ExpectAt(pumped, entries[1].time);
    EXPECT_EQ("Smpl_Sprg C1_Carrier", entries[2].what);
    EXPECT_EQ(0x03, entries[2].value);
    ExpectAt(switched, entries[2].time);
    EXPECT_TRUE(entries[3].statusQuery);
    EXPECT_EQ(TimelineDevice::Control, entries[4].device);
    EXPECT_EQ("0x0400", entries[4].what);

    sim.ClearTimeline();
    EXPECT_TRUE(sim.Timeline().empty());
}

TEST_F(DeviceTimelineTest, EntersHowLongEachCommandKeepsItsDeviceBusy) {
    // A valve turn, 633 steps at V 3000 and a pause; a query; a program the
    // busy pump refuses; one without R, which runs nothing; the sampler's
    // travel with the needle going down; its query.
    Pump().Answer("/1o8V3000P633M250R");
    Pump().Answer("/1");
    Pump().Answer("/1A0R");
    Pump().Answer("/1P100");
    Sampler().Answer("^1TUBE-0-0-20");
    Sampler().Answer("^1STATUS");

    const auto entries = sim.Timeline();
    ASSERT_EQ(6U, entries.size());
    // A full stroke (48000 steps) takes 5 s at V 10000; a valve turn 500 ms.
    const DWORD stroke = static_cast<DWORD>(633.0 / 48000.0 * 5000.0 * 10000.0 / 3000.0);
    EXPECT_EQ(500 + stroke + 250, entries[0].busyMs);
    ASSERT_EQ(1U, entries[0].pauses.size());
    EXPECT_EQ(500 + stroke, entries[0].pauses[0].offsetMs);
    EXPECT_EQ(250U, entries[0].pauses[0].ms);
    EXPECT_TRUE(entries[4].pauses.empty());
    EXPECT_EQ(0U, entries[1].busyMs);
    EXPECT_EQ(0U, entries[2].busyMs);
    EXPECT_EQ(0U, entries[3].busyMs);
    EXPECT_EQ(XyzSampler::kTravelMs + XyzSampler::kNeedleMs, entries[4].busyMs);
    EXPECT_EQ(0U, entries[5].busyMs);
}

TEST_F(DeviceTimelineTest, TableCollapsesPollsAndShowsValveChanges) {
    WriteMainBoard(1, 0x0A);
    Pump().Answer("/1?8");
    Pump().Answer("/1o2V1000D48R");
    for (int i = 0; i < 3; ++i) {
        Pump().Answer("/1");
        WriteMainBoard(1, 0x09); // a valve write between polls leaves the run whole
        Advance(1000);
    }
    Pump().Answer("/1A0R");
    Pump().Answer("/1");
    Pump().Answer("/1");

    EXPECT_EQ("bank A   C1_Flow C2_Drain  [+C1_Flow +C2_Drain]\n"
              "syringe  /1?8\n"
              "syringe  /1o2V1000D48R\n"
              "syringe  /1 ...\n"
              "bank A   C1_Drain C2_Drain  [+C1_Drain -C1_Flow]\n"
              "bank A   C1_Drain C2_Drain\n"
              "bank A   C1_Drain C2_Drain\n"
              "syringe  /1A0R\n"
              "syringe  /1 ...\n",
              sim.TimelineTable());

    TimelineTableOptions options;
    options.times = true;
    options.collapseQueries = false;
    options.valveChanges = false;
    options.roundMs = 1000;
    const std::string table = sim.TimelineTable(options);
    EXPECT_NE(std::string::npos, table.find("       0  bank A   C1_Flow C2_Drain\n"));
    EXPECT_NE(std::string::npos, table.find("    3000  syringe  /1A0R\n"));
    EXPECT_NE(std::string::npos, table.find("    2000  syringe  /1\n"));
}

} // namespace
} // namespace sim::testing
