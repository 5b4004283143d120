// The simulated rotary autosampler: its movements in platform time, the bits
// that follow them, the vial the syringe then draws from, and the cover and
// error bits from the scenario and the control requests.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/os/clock.h"
#include "sim/instrument/boards/rotary_sampler_board.h"
#include "sim/instrument/control/control_commands.h"
#include "sim/instrument/instrument_simulator.h"
#include "sim/instrument/scenario.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace sim::testing {
namespace {

using nlohmann::json;
using Board = RotarySamplerBoard;

// Covers four status bits, 2 to 5. The tests ask whether any of them is set and do not tell them
// apart.
constexpr std::uint16_t kBusy = 0x003C;
constexpr int kSamplePort = 6;

SimulatedInstrumentOptions WithVials() {
    SimulatedInstrumentOptions options;
    options.scenario = ParseScenario(R"({"vials": [{"position": 12, "volume": 40, "TOC": 10},
                                                   {"position": 999, "volume": 40}]})");
    return options;
}

// Requests go straight to the board's Answer as Modbus bytes without line framing, and time passes
// by Advance. A movement can therefore be checked one millisecond before its end and again at its
// end.
class RotaryBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Platform time nearly stands still; the test moves it by hand.
        platform::Clock::SetScaleForTesting(0.001);
        platform::Clock::SetTickForTesting(100000);
    }
    // The clock is shared by the whole process, so the normal scale has to be put back for the
    // tests that follow.
    void TearDown() override { platform::Clock::SetScaleForTesting(1); }

    static void Advance(DWORD ms) {
        platform::Clock::SetTickForTesting(platform::Clock::GetTickCount() + ms);
    }

    // The board must be present in the instrument, as the pointer is dereferenced; a board of
    // another type would make the cast throw std::bad_cast.
    Board& Sampler() { return dynamic_cast<Board&>(*sim.Simulator().Bank(Board::kAddress)); }

    // A register as the bus reads it (function 3).
    std::uint16_t Read(std::uint16_t reg) {
        // The high byte of the register number is fixed at 0, so registers up to 255 can be
        // reached. A good reply has five bytes: address, function, byte count, high byte and low
        // byte. Any other length fails the expectation and reads as 0xFFFF, so the test runs on.
        const std::uint8_t request[] = {Board::kAddress, 0x03, 0, static_cast<std::uint8_t>(reg), 0, 1};
        const std::vector<std::uint8_t> reply = Sampler().Answer(request);
        EXPECT_EQ(reply.size(), 5U);
        return reply.size() == 5 ? static_cast<std::uint16_t>(reply[3] << 8 | reply[4]) : 0xFFFF;
    }

    void Write(std::uint16_t reg, std::uint16_t value) {
        // Function 6, write single register. The reply is dropped, so a refused write shows up in
        // what is read later.
        const std::uint8_t request[] = {Board::kAddress,
                                        0x06,
                                        0,
                                        static_cast<std::uint8_t>(reg),
                                        static_cast<std::uint8_t>(value >> 8),
                                        static_cast<std::uint8_t>(value & 0xFF)};
        Sampler().Answer(request);
    }

    // Command n is bit n - 1 of the register: Command(6) writes 0x20.
    void Command(int n) { Write(Board::kCommand, static_cast<std::uint16_t>(1U << (n - 1))); }

    json Request(const std::string& line) { return json::parse(HandleControlLine(sim.Simulator(), line)); }

    // Built with the fixture, thus before SetUp slows the clock and sets its tick.
    SimulatedInstrument sim{WithVials()};
};

TEST_F(RotaryBoardTest, MovementsTakeTheirTimeThenSetPositionsAndHomeBits) {
    // major x 100 + minor: a major revision of 2, which the analyser accepts.
    EXPECT_EQ(Read(Board::kFirmware) / 100, 2);
    // At rest all three home bits are set: 0x0040 for the needle, 0x0080 for theta and 0x0100 for
    // the tray being in.
    EXPECT_EQ(Read(Board::kStatus), 0x0040 | 0x0080 | 0x0100);
    EXPECT_EQ(Read(Board::kVial), 0);

    Write(Board::kGoToVial, 12);
    EXPECT_NE(Read(Board::kStatus) & kBusy, 0);
    // The position register keeps its old value for the whole movement and changes on arrival, not
    // on the way.
    Advance(Board::kVialMs - 1);
    EXPECT_EQ(Read(Board::kVial), 0);
    Advance(1);
    EXPECT_EQ(Read(Board::kVial), 12);
    EXPECT_EQ(Read(Board::kStatus), 0x0040); // only the needle is still home

    Write(Board::kDepthSetPoint, 80);
    EXPECT_NE(Read(Board::kStatus) & kBusy, 0);
    Advance(Board::kNeedleMs);
    EXPECT_EQ(Read(Board::kDepth), 80);
    EXPECT_EQ(Read(Board::kStatus) & 0x0040, 0);

    Command(6); // home the needle
    Advance(Board::kHomeMs);
    EXPECT_EQ(Read(Board::kDepth), 0);
    EXPECT_EQ(Read(Board::kStatus), 0x0040);

    Command(7); // home X: the tray goes in
    Advance(Board::kTrayMs);
    // With the tray in, no vial is under the needle and the register reads 0.
    EXPECT_EQ(Read(Board::kVial), 0);
    EXPECT_EQ(Read(Board::kStatus), 0x0040 | 0x0100);
    Command(8); // home theta
    Advance(Board::kHomeMs);
    EXPECT_EQ(Read(Board::kStatus), 0x0040 | 0x0080 | 0x0100);
    Command(9); // extend: the first vial comes under the needle
    Advance(Board::kTrayMs);
    EXPECT_EQ(Read(Board::kVial), 1);
    EXPECT_EQ(Read(Board::kStatus), 0x0040 | 0x0080);

    Command(3); // test all vials: busy for its time, nothing moves
    Advance(Board::kTestAllMs - 1);
    EXPECT_NE(Read(Board::kStatus) & kBusy, 0);
    Advance(1);
    EXPECT_EQ(Read(Board::kStatus) & kBusy, 0);
    // The log holds writes to the command register in their order, here commands 6, 7, 8, 9 and 3.
    // Moves started through the vial and depth registers are not in it.
    EXPECT_EQ(Sampler().Commands(), (std::vector<std::uint16_t>{0x20, 0x40, 0x80, 0x100, 0x04}));
}

TEST_F(RotaryBoardTest, AbortAndStuckMovementsNeverArrive) {
    Write(Board::kGoToVial, 12);
    Advance(100);
    Command(1);
    // An abort clears the busy bits at once. Letting the rest of the movement time pass then shows
    // that the arrival was cancelled and not just hidden.
    EXPECT_EQ(Read(Board::kStatus) & kBusy, 0);
    Advance(Board::kVialMs);
    EXPECT_EQ(Read(Board::kVial), 0);

    ASSERT_TRUE(Request(R"({"command":"set_rotary","stuck":true})")["ok"]);
    Write(Board::kGoToVial, 12);
    Advance(Board::kVialMs);
    // A stuck movement looks normal from its busy bits, which clear after the usual time; the
    // unchanged vial number is what gives it away.
    EXPECT_EQ(Read(Board::kStatus) & kBusy, 0);
    EXPECT_EQ(Read(Board::kVial), 0);
}

TEST_F(RotaryBoardTest, SwitchBitsFollowTheirRegisters) {
    const std::pair<std::uint16_t, std::uint16_t> switches[] = {
        {Board::kStirrer, 0x0200}, {Board::kWashPump, 0x0400}, {Board::kWastePump, 0x0800}};
    for (const auto& [reg, bit] : switches) {
        Write(reg, 1);
        // The mask 0x0E00 joins all three switch bits, so equality also proves that the other two
        // stay off.
        EXPECT_EQ(Read(Board::kStatus) & 0x0E00, bit) << reg;
        Write(reg, 0);
        EXPECT_EQ(Read(Board::kStatus) & 0x0E00, 0) << reg;
    }
}

TEST_F(RotaryBoardTest, TheSyringeDrawsFromTheVialUnderTheNeedle) {
    const auto vialVolume = [this](int vial) {
        return sim.Output("vial." + std::to_string(vial) + ".volume");
    };
    // The wash station goes through the same steps as a vial, and its volume falls in the same
    // way.
    for (const std::uint16_t vial : {std::uint16_t{12}, Board::kWashStation}) {
        SCOPED_TRACE(vial);
        Write(Board::kGoToVial, vial);
        Advance(Board::kVialMs);
        EXPECT_EQ(Sampler().VialUnderNeedle(), 0); // the needle is still up
        Write(Board::kDepthSetPoint, 60);
        Advance(Board::kNeedleMs);
        EXPECT_EQ(Read(Board::kDepth), 60);
        EXPECT_EQ(sim.Output("sampler.vial"), vial);

        const double before = vialVolume(vial);
        ASSERT_TRUE(sim.SetInput("syringe.port", kSamplePort));
        // The port is set first, because the rise in syringe volume is drawn through whichever
        // port is selected. The 500 added here must be missing from the vial.
        ASSERT_TRUE(sim.SetInput("syringe.volume", sim.Output("syringe.volume") + 500));
        EXPECT_DOUBLE_EQ(vialVolume(vial), before - 500);

        Command(6);
        Advance(Board::kHomeMs);
        EXPECT_EQ(Read(Board::kStatus) & kBusy, 0);
        EXPECT_EQ(sim.Output("sampler.vial"), 0);
        // The needle is home and no vial is under it when the syringe is emptied, so the next pass
        // starts from zero without giving liquid back to this one.
        ASSERT_TRUE(sim.SetInput("syringe.volume", 0));
    }
}

TEST_F(RotaryBoardTest, CoverAndErrorBitsBySettersAndControlRequests) {
    Sampler().SetCoverOff(true);
    Sampler().SetErrorBits(0xFFFF); // only the three error bits are taken
    // 0x0002 is the cover bit, 0x01C0 the three home bits and 0x7000 the error bits that remain of
    // 0xFFFF.
    EXPECT_EQ(Read(Board::kStatus), 0x0002 | 0x01C0 | 0x7000);

    // The errors value replaces the old bits and does not add to them: 4096 is 0x1000, so 0x2000
    // and 0x4000 go out.
    EXPECT_TRUE(Request(R"({"command":"set_rotary","cover_off":false,"errors":4096})")["ok"]);
    // The control socket reads the register as the bus does, at once.
    EXPECT_EQ(Request(R"({"command":"get_register","address":"0x34","register":1})")["value"], 0x01C0 | 0x1000);
    EXPECT_EQ(Read(Board::kStatus), 0x01C0 | 0x1000);

    // 1 and 32768 lie outside the mask 0x7000, and cover_off must be a boolean. The last request
    // pairs a valid errors value of 0 with an unknown key; had it been applied in part, the 0x1000
    // bit would be gone afterwards.
    for (const char* bad :
         {R"({"command":"set_rotary","errors":1})", R"({"command":"set_rotary","errors":32768})",
          R"({"command":"set_rotary","cover_off":1})",
          R"({"command":"set_rotary","errors":0,"cover":true})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Request(bad)["ok"]);
    }
    EXPECT_EQ(Read(Board::kStatus), 0x01C0 | 0x1000); // nothing of a refused request applied
}

TEST(RotaryScenarioTest, CoverAndErrorsFromTheScenario) {
    // 8192 is 0x2000, one of the three accepted error bits; the 3 refused below has none of them.
    const Scenario s = ParseScenario(R"({"rotarySampler": {"coverOff": true, "errors": 8192}})");
    EXPECT_TRUE(s.rotary.coverOff);
    EXPECT_EQ(s.rotary.errors, 0x2000);
    for (const char* bad :
         {R"({"rotarySampler": {"errors": 3}})", R"({"rotarySampler": {"coverOff": "yes"}})",
          R"({"rotarySampler": {"door": true}})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseScenario(bad), ScenarioError);
    }

    SimulatedInstrumentOptions options;
    options.scenario = s;
    SimulatedInstrument instrument(std::move(options));
    // A read of one register, number 1, which is the status. This test has no fixture, so it
    // builds its own instrument and request.
    const std::uint8_t read[] = {Board::kAddress, 0x03, 0, 1, 0, 1};
    const auto reply = instrument.Simulator().Bank(Board::kAddress)->Answer(read);
    ASSERT_EQ(reply.size(), 5U);
    EXPECT_EQ(reply[3] << 8 | reply[4], 0x0002 | 0x01C0 | 0x2000);
}

} // namespace
} // namespace sim::testing
