// The simulated syringe pump and XYZ autosampler: replies, timing of their
// movements, the plant they drive, and their faults through the control
// requests.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/os/clock.h"
#include "sim/instrument/control/control_commands.h"
#include "sim/instrument/devices/syringe_pump.h"
#include "sim/instrument/devices/xyz_sampler.h"
#include "sim/instrument/instrument_simulator.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace sim::testing {
namespace {

using nlohmann::json;

// Hands command strings straight to the pump and sampler models and checks their replies, their
// positions and the plant outputs they drive. The clock is slowed to a thousandth, so a movement
// begun by one command is still running at the next until Advance moves the tick past its end.
// Faults go in through control requests and shape the replies that follow. Within a test the
// commands build on each other, since position, errors and faults persist.
class TextDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Platform time nearly stands still; the test moves it by hand.
        platform::Clock::SetScaleForTesting(0.001);
        platform::Clock::SetTickForTesting(100000);
    }
    // The scale belongs to the whole process; left at a thousandth it would slow the tests that
    // run afterwards.
    void TearDown() override { platform::Clock::SetScaleForTesting(1); }

    static void Advance(DWORD ms) {
        platform::Clock::SetTickForTesting(platform::Clock::GetTickCount() + ms);
    }

    // Casts to the concrete pump for Position and Port. A model of another type throws
    // std::bad_cast.
    SyringePump& Pump() { return dynamic_cast<SyringePump&>(*sim.Simulator().TextModel(kSyringeDevice)); }
    XyzSampler& Sampler() { return dynamic_cast<XyzSampler&>(*sim.Simulator().TextModel(kXyzDevice)); }
    json Request(const std::string& line) { return json::parse(HandleControlLine(sim.Simulator(), line)); }

    SimulatedInstrument sim;
};

TEST_F(TextDevicesTest, PumpRunsAProgramForItsStrokeTime) {
    EXPECT_EQ("/0`0\r", Pump().Answer("/1?"));
    EXPECT_EQ("/0`7\r", Pump().Answer("/1?8"));
    EXPECT_EQ("/0`P12345\r", Pump().Answer("/1&"));
    EXPECT_EQ("", Pump().Answer("/2"));
    // Half speed: 24000 steps take 5000 ms; the valve turn 500 ms; the pause 200 ms.
    EXPECT_EQ("/0`\r", Pump().Answer("/1o2V5000P24000M200R"));
    // The position is the program's end point as soon as the program is accepted, although the
    // pump stays busy for the stroke.
    EXPECT_EQ(24000, Pump().Position());
    EXPECT_EQ(2, Pump().Port());
    EXPECT_EQ("/0@24000\r", Pump().Answer("/1?"));
    // The program lasts 5000 + 500 + 200 = 5700 ms. The checks sit 20 ms before and 20 ms after
    // its end, which leaves room for the clock's slow creep.
    Advance(5700 - 20);
    EXPECT_EQ("/0@\r", Pump().Answer("/1"));
    EXPECT_EQ("/0@\r", Pump().Answer("/1D100R")); // not taken while busy
    Advance(40);
    EXPECT_EQ("/0`\r", Pump().Answer("/1"));
    EXPECT_EQ(24000, Pump().Position());
    // The full stroke of 48000 steps holds 2500, so half of it gives 1250.
    const double barrel = sim.Output("syringe.volume");
    EXPECT_DOUBLE_EQ(2500.0 * 24000 / 48000, barrel);
}

TEST_F(TextDevicesTest, PumpRefusesStepsItCannotMake) {
    // The pump stands at 0 with a stroke of 48000, so P48001 and D1 each miss the range by one
    // step. A missing, malformed or overflowing number gets C, as a value out of range does; an
    // unknown letter gets B.
    const std::pair<const char*, const char*> cases[] = {
        {"/1P48001R", "/0C\r"}, {"/1D1R", "/0C\r"}, {"/1o9R", "/0C\r"},           {"/1V0R", "/0C\r"},
        {"/1XR", "/0B\r"},      {"/1P", "/0C\r"},   {"/1P99999999999R", "/0C\r"}, {"/1~Vx", "/0C\r"},
    };
    for (const auto& [command, reply] : cases) {
        EXPECT_EQ(reply, Pump().Answer(command)) << command;
        EXPECT_EQ(0, Pump().Position()) << command;
    }
    // Without R the steps are checked, not run.
    EXPECT_EQ("/0`\r", Pump().Answer("/1P100"));
    EXPECT_EQ(0, Pump().Position());
    EXPECT_EQ("/0`\r", Pump().Answer("/1~V10"));
    // Unlike P, ~V takes effect without R; sent with no number it reads the value back.
    EXPECT_EQ("/0`10\r", Pump().Answer("/1~V"));
}

TEST_F(TextDevicesTest, SamplerMovesTimesAndErrors) {
    EXPECT_EQ("^0\r", Sampler().Answer("^1TUBE-1-2-80"));
    // The vial changes when the command is accepted, while STATUS still reports 0 for a movement
    // under way.
    EXPECT_EQ(11, Sampler().VialUnderNeedle());
    EXPECT_EQ(11, sim.Output("sampler.vial"));
    EXPECT_EQ("^0|0\r", Sampler().Answer("^1STATUS"));
    Advance(XyzSampler::kTravelMs + XyzSampler::kNeedleMs + 1);
    EXPECT_EQ("^0|1\r", Sampler().Answer("^1STATUS"));
    EXPECT_EQ("^0|Error-012\r", Sampler().Answer("^1DOWN=161"));
    // The error stays through STATUS and LASTERR until a command succeeds: the UP below brings
    // LASTERR back to 000.
    EXPECT_EQ("^0|E\r", Sampler().Answer("^1STATUS"));
    EXPECT_EQ("^0|Error-012\r", Sampler().Answer("^1LASTERR"));
    EXPECT_EQ("^0|Error-005\r", Sampler().Answer("^1JUMP"));
    EXPECT_EQ("^0|Error-001\r", Sampler().Answer("^1TUBE-1-2"));
    EXPECT_EQ("^0|Error-002\r", Sampler().Answer("^1TUBE-12-0-0"));
    EXPECT_EQ("^0\r", Sampler().Answer("^1UP"));
    EXPECT_EQ("^0|Error-000\r", Sampler().Answer("^1LASTERR"));
    EXPECT_EQ(0, sim.Output("sampler.vial"));
}

TEST_F(TextDevicesTest, FaultsThroughTheControlRequests) {
    ASSERT_TRUE(Request(R"({"command":"set_text_faults","device":"syringe","no_terminator":true,)"
                        R"("length":12,"bad_prefix":true,"nul_inside":true})")["ok"]);
    // The length is passed because of the NUL inside: four characters, then eight 5s as filling,
    // make 12, with no CR.
    EXPECT_EQ(std::string("/9\0`55555555", 12), Pump().Answer("/1"));
    // Each request replaces the device's earlier faults, so prefix, length and CR are normal again
    // here.
    ASSERT_TRUE(Request(R"({"command":"set_text_faults","device":"syringe","error_letter":"G"})")["ok"]);
    EXPECT_EQ("/0G\r", Pump().Answer("/1?"));
    ASSERT_TRUE(Request(R"({"command":"set_text_faults","device":"syringe","busy_forever":true})")["ok"]);
    Advance(1000000);
    EXPECT_EQ("/0@\r", Pump().Answer("/1"));

    ASSERT_TRUE(Request(R"({"command":"set_text_faults","device":"xyz","error_code":13})")["ok"]);
    // The faulty command is still accepted with ^0; the error shows only in STATUS and LASTERR.
    EXPECT_EQ("^0\r", Sampler().Answer("^1HOME"));
    EXPECT_EQ("^0|E\r", Sampler().Answer("^1STATUS"));
    EXPECT_EQ("^0|Error-013\r", Sampler().Answer("^1LASTERR"));
    // Naming the device alone clears its faults.
    ASSERT_TRUE(Request(R"({"command":"set_text_faults","device":"xyz"})")["ok"]);
    Advance(XyzSampler::kHomeMs);
    EXPECT_EQ("^0\r", Sampler().Answer("^1HOME"));

    for (const char* bad : {R"({"command":"set_text_faults","device":5})",
                            R"({"command":"set_text_faults","device":"syringe","error_letter":"GG"})",
                            R"({"command":"set_text_faults","device":"xyz","error_code":100})",
                            R"({"command":"set_text_faults","device":"xyz","colour":1})"}) {
        const json reply = Request(bad);
        EXPECT_FALSE(reply["ok"]) << bad;
        EXPECT_TRUE(reply.contains("error")) << bad;
    }
}

} // namespace
} // namespace sim::testing
