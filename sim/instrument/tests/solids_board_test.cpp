// The solids module and its gas controller as the bus sees them: timed
// loader moves and macros, mirrored outputs, the door, the furnace on the
// plant and the sample gas it gives off, and present values that follow
// their set points.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/os/clock.h"
#include "sim/instrument/boards/solids_gas_board.h"
#include "sim/instrument/boards/solids_module_board.h"
#include "sim/instrument/control/control_commands.h"
#include "sim/instrument/instrument_simulator.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace sim::testing {
namespace {

constexpr std::uint16_t kMoving = 0x2;
// This is the status bit for a running macro. The register that starts one is
// SolidsModuleBoard::kMacro, so the qualifier matters in the tests below.
constexpr std::uint16_t kMacro = 0x4;

class SolidsBoardTest : public ::testing::Test {
protected:
    // Platform time runs fifty times as fast for the whole suite: Sleep(20000) takes about 0.4 s
    // of real time. The scale is process-wide and is put back to 1 when the suite ends.
    static void SetUpTestSuite() { SimulatedInstrument::ScaleClock(50); }
    static void TearDownTestSuite() { SimulatedInstrument::ScaleClock(1); }

    // Has to come first in each test, as m_sim is null until then and the helpers below
    // dereference it.
    void Start(const std::string& scenario = "{}") {
        SimulatedInstrumentOptions options;
        options.scenario = ParseScenario(scenario);
        m_sim = std::make_unique<SimulatedInstrument>(std::move(options));
    }

    RegisterBank& Board(std::uint8_t address) { return *m_sim->Simulator().Bank(address); }
    SolidsModuleBoard& Solids() {
        return dynamic_cast<SolidsModuleBoard&>(Board(SolidsModuleBoard::kAddress));
    }
    SolidsGasBoard& Gas() { return dynamic_cast<SolidsGasBoard&>(Board(SolidsGasBoard::kAddress)); }

    // One register through the board's Modbus answer, as the bus hands it on.
    std::uint16_t Read(std::uint8_t address, std::uint16_t reg) {
        // Both bytes of the register number are sent. A good reply has five bytes with the value
        // in the last two; any other length fails the expectation and yields 0xFFFF.
        const std::vector<std::uint8_t> reply = Board(address).Answer(
            std::vector<std::uint8_t>{address, kReadHoldingRegisters, static_cast<std::uint8_t>(reg >> 8),
                                      static_cast<std::uint8_t>(reg & 0xFF), 0, 1});
        EXPECT_EQ(reply.size(), 5u) << "register " << reg;
        return reply.size() == 5 ? static_cast<std::uint16_t>(reply[3] << 8 | reply[4]) : 0xFFFF;
    }
    void Write(std::uint8_t address, std::uint16_t reg, std::uint16_t value) {
        // The reply is not looked at, so a refused write shows up in the reads that follow.
        Board(address).Answer(std::vector<std::uint8_t>{
            address, kWriteSingleRegister, static_cast<std::uint8_t>(reg >> 8),
            static_cast<std::uint8_t>(reg & 0xFF), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value & 0xFF)});
    }
    std::uint16_t Status() { return Read(SolidsModuleBoard::kAddress, SolidsModuleBoard::kStatus); }

    // The status once `done` holds, or the last one read after a minute of
    // platform time.
    std::uint16_t StatusOnce(const std::function<bool(std::uint16_t)>& done) {
        const DWORD start = platform::Clock::GetTickCount();
        std::uint16_t status = Status();
        // The unsigned subtraction gives the right elapsed time even when the tick counter wraps
        // around. On a timeout the last status is returned, still busy, so the caller's check
        // fails and the test does not hang.
        while (!done(status) && platform::Clock::GetTickCount() - start < 60000) {
            platform::Clock::Sleep(100);
            status = Status();
        }
        return status;
    }
    std::uint16_t StatusWhenIdle() {
        // Both bits must be clear, so this waits for a loader move and for a macro alike.
        return StatusOnce([](std::uint16_t s) { return (s & (kMoving | kMacro)) == 0; });
    }

    std::unique_ptr<SimulatedInstrument> m_sim;
};

TEST_F(SolidsBoardTest, LoaderMovesTakeTimeAndEndAtTheirPosition) {
    Start();
    EXPECT_EQ(Status() & 0x30, 0x10) << "the loader starts at Home";
    struct Case {
        std::uint16_t command;
        std::uint16_t position; // status bits 4-5 once idle
    };
    // The order matters: each command leads away from the position the one before it reached, so
    // there is a real move to observe every time.
    const Case cases[] = {{3, 0x30}, {2, 0x20}, {4, 0x00}, {1, 0x10}, {6, 0x20}, {7, 0x10}};
    for (const Case& c : cases) {
        Write(SolidsModuleBoard::kAddress, SolidsModuleBoard::kLoader, c.command);
        const std::uint16_t moving = Status();
        // The position bits read 0 during a move. Position 0x00 looks the same in bits 4-5, and
        // the cleared moving bit is what tells arrival there from being under way.
        EXPECT_EQ(moving & (kMoving | 0x30), kMoving) << "command " << c.command;
        EXPECT_EQ(StatusWhenIdle() & (kMoving | 0x30), c.position) << "command " << c.command;
    }
    // A stop leaves the loader between positions.
    Write(SolidsModuleBoard::kAddress, SolidsModuleBoard::kLoader, 3);
    Write(SolidsModuleBoard::kAddress, SolidsModuleBoard::kLoader, 8);
    // After the stop neither the moving bit nor a position bit is set.
    EXPECT_EQ(Status() & (kMoving | 0x30), 0);
}

TEST_F(SolidsBoardTest, CalibrationsClearTheirErrorsAndABagFlushRunsAsAMacro) {
    Start();
    // Puts two error bits in directly. Bit 0 of the status is a summary that is set while the
    // error register is not zero.
    Solids().Set(SolidsModuleBoard::kErrors, 0x3);
    EXPECT_EQ(Status() & 0x1, 0x1) << "an error is pending";
    Write(SolidsModuleBoard::kAddress, SolidsModuleBoard::kLoader, 6);
    // Command 6 clears error bit 0 as soon as it is written and command 7 clears bit 1, so neither
    // read waits for the loader.
    EXPECT_EQ(Read(SolidsModuleBoard::kAddress, SolidsModuleBoard::kErrors), 0x2);
    Write(SolidsModuleBoard::kAddress, SolidsModuleBoard::kLoader, 7);
    EXPECT_EQ(Read(SolidsModuleBoard::kAddress, SolidsModuleBoard::kErrors), 0x0);
    // The loader has to be at rest before the macro starts, because the check below expects the
    // moving bit to be clear.
    StatusWhenIdle();

    Write(SolidsModuleBoard::kAddress, SolidsModuleBoard::kFillTime, 2);
    Write(SolidsModuleBoard::kAddress, SolidsModuleBoard::kSqueezeTime, 1);
    Write(SolidsModuleBoard::kAddress, SolidsModuleBoard::kFlushCycles, 2);
    Write(SolidsModuleBoard::kAddress, SolidsModuleBoard::kMacro, 1);
    // Equality with the macro bit shows three things at once: the macro runs, the loader does not
    // move and no error is pending.
    EXPECT_EQ(Status() & (kMoving | kMacro | 0x1), kMacro);
    EXPECT_EQ(StatusWhenIdle() & kMacro, 0);
    Write(SolidsModuleBoard::kAddress, SolidsModuleBoard::kMacro, 4);
    EXPECT_EQ(Status() & kMacro, 0) << "clearing the reset flag runs nothing";
}

TEST_F(SolidsBoardTest, OutputsComeBackInTheStatus) {
    Start();
    Write(SolidsModuleBoard::kAddress, SolidsModuleBoard::kOutputs, 0xFF8D);
    // The register keeps the low four bits: 0xFF8D becomes 0x0D. The status then repeats them in
    // its high byte as 0x0D00.
    EXPECT_EQ(Read(SolidsModuleBoard::kAddress, SolidsModuleBoard::kOutputs), 0x0D);
    EXPECT_EQ(Status() & 0xFF00, 0x0D00);
}

TEST_F(SolidsBoardTest, TheDoorIsSetByScenarioControlSocketAndTest) {
    Start(R"({"solids":{"doorOpen":true}})");
    // The door is a bit in the error register, so opening it also raises the summary bit of the
    // status, and closing it clears both.
    EXPECT_EQ(Read(SolidsModuleBoard::kAddress, SolidsModuleBoard::kErrors), SolidsModuleBoard::kDoorOpen);
    EXPECT_EQ(Status() & 0x1, 0x1);
    const auto request = [this](const char* line) {
        return nlohmann::json::parse(HandleControlLine(m_sim->Simulator(), line));
    };
    EXPECT_TRUE(request(R"({"command":"solids_door","open":false})")["ok"]);
    EXPECT_EQ(Read(SolidsModuleBoard::kAddress, SolidsModuleBoard::kErrors), 0);
    EXPECT_EQ(Status() & 0x1, 0);
    // The number 1 is not taken for true; the request needs a JSON boolean.
    EXPECT_FALSE(request(R"({"command":"solids_door","open":1})")["ok"]);
    Solids().SetDoorOpen(true);
    EXPECT_EQ(Read(SolidsModuleBoard::kAddress, SolidsModuleBoard::kErrors), SolidsModuleBoard::kDoorOpen);

    EXPECT_THROW(ParseScenario(R"({"solids":{"doorOpen":"yes"}})"), ScenarioError);
    // A burn time constant of zero is refused, as are a door state that is no boolean and an
    // unknown furnace key.
    EXPECT_THROW(ParseScenario(R"({"solids":{"burnTimeConstant":0}})"), ScenarioError);
    EXPECT_THROW(ParseScenario(R"({"solids":{"furnace":{"speed":1}}})"), ScenarioError);
}

TEST_F(SolidsBoardTest, APowerCycleShowsInTheStatusUntilMacroFourResetsTheModule) {
    Start();
    EXPECT_EQ(Status() & SolidsModuleBoard::kPowerCycled, 0);
    Solids().SetPowerCycled(true);
    // The reset bit is not an error and leaves the position bits alone.
    EXPECT_EQ(Status(), SolidsModuleBoard::kPowerCycled | 0x10);
    Write(SolidsModuleBoard::kAddress, SolidsModuleBoard::kMacro, 1);
    // A bag flush runs to its end and leaves the flag set; macro 4 is what clears it, at once and
    // without showing as a running macro.
    EXPECT_EQ(StatusWhenIdle() & SolidsModuleBoard::kPowerCycled, SolidsModuleBoard::kPowerCycled);
    Write(SolidsModuleBoard::kAddress, SolidsModuleBoard::kMacro, 4);
    EXPECT_EQ(Status(), 0x10);
}

TEST_F(SolidsBoardTest, TheHotFurnaceBurnsTheCupAndItsGasDecays) {
    Start(R"({"solids":{"backgroundCO2":400,"sampleCO2":1000,"burnTimeConstant":20,"delta13C":-28,)"
          R"("loaderMoveTime":1,"furnace":{"maxRate":100}},"chemistry":{"furnaceIgnition":600}})");
    Write(SolidsModuleBoard::kAddress, SolidsModuleBoard::kFurnaceSetpoint, 900);
    EXPECT_EQ(m_sim->Output("solids.furnace.setpoint"), 900.0);
    // Moves the plant on by 1000 s directly, ample for the furnace to reach 900 at the given
    // maximum rate without sleeping.
    m_sim->Step(1000);
    EXPECT_EQ(Read(SolidsModuleBoard::kAddress, SolidsModuleBoard::kFurnaceTemperature), 900);
    const std::uint16_t aux = Read(SolidsModuleBoard::kAddress, SolidsModuleBoard::kAuxTemperature);
    // The auxiliary sensor warms with the furnace but stays between 25 and the furnace's own
    // temperature.
    EXPECT_GT(aux, 25);
    EXPECT_LT(aux, 900);

    SolidsSampleGas gas = Solids().SampleGas();
    EXPECT_FALSE(gas.burning) << "the cup is still at Home";
    // With nothing burning the gas is the configured background alone.
    EXPECT_EQ(gas.co2Ppm, 400.0);
    EXPECT_EQ(gas.delta13C, -28.0);

    Write(SolidsModuleBoard::kAddress, SolidsModuleBoard::kLoader, 3);
    // The cup has to arrive in the furnace before the gas is read, or nothing would be burning
    // yet.
    StatusWhenIdle();
    gas = Solids().SampleGas();
    ASSERT_TRUE(gas.burning);
    EXPECT_GT(gas.co2Ppm, 400.0);
    // The ceiling is the background plus the full sample share, 400 + 1000, which the gas can have
    // at the start of the burn and then falls from.
    EXPECT_LE(gas.co2Ppm, 1400.0);
    // Twenty seconds are one burn time constant, so the share above the background has dropped to
    // roughly 37 % of its earlier value and is still measurable.
    platform::Clock::Sleep(20000);
    const SolidsSampleGas later = Solids().SampleGas();
    EXPECT_LT(later.co2Ppm, gas.co2Ppm) << "the burn decays";
    EXPECT_GT(later.co2Ppm, 400.0);

    // A cold furnace burns nothing.
    Write(SolidsModuleBoard::kAddress, SolidsModuleBoard::kFurnaceSetpoint, 0);
    // The furnace needs plant time to cool; a changed set point alone would leave it hot for the
    // next lines.
    m_sim->Step(1000);
    EXPECT_FALSE(Solids().SampleGas().burning);
    EXPECT_EQ(Solids().SampleGas().co2Ppm, 400.0);
}

// The weighed sample's carbon burns with the cup into the module's bag; with
// the bag on the sample port the syringe draws its share of the bag's CO2,
// which injected into chamber 1 reaches the NDIR cell (area = gain x mass /
// flow, as every peak of the plant); a bag flush vents the bag.
TEST_F(SolidsBoardTest, ABurntCupsCarbonIsDrawnFromTheBagOrVentedByABagFlush) {
    Start(R"({"solids":{"cupCarbon":100,"bagVolume":50,"bagOnSamplePort":true,"burnTimeConstant":1,)"
          R"("loaderMoveTime":1,"furnace":{"maxRate":100}},"detectors":{"ndir":{"noise":0}}})");
    Write(SolidsModuleBoard::kAddress, SolidsModuleBoard::kFurnaceSetpoint, 900);
    // Used both as the set point and in the expected area, so the two cannot drift apart.
    const double flow = 200.0;
    m_sim->SetInput("epc.setpoint", 20.0);
    m_sim->SetInput("efc.setpoint", flow);
    m_sim->Step(1000);
    // Taken after the plant has settled for 1000 s, with noise switched off, so that subtracting
    // it from each reading leaves the peak alone.
    const double baseline = m_sim->Output("ndir.counts");
    // Passing through Home first gives a fresh cup, and waiting for idle also lets a macro that is
    // still running finish. After forty time constants the unburnt rest is far below the 1e-6
    // tolerance.
    auto burnACup = [&] {
        Write(SolidsModuleBoard::kAddress, SolidsModuleBoard::kLoader, 1);
        StatusWhenIdle();
        Write(SolidsModuleBoard::kAddress, SolidsModuleBoard::kLoader, 3);
        StatusWhenIdle();
        platform::Clock::Sleep(40000); // forty time constants
        Status();
    };
    burnACup();
    EXPECT_NEAR(m_sim->Output("solids.gas"), 100.0, 1e-6) << "the whole cup burnt into the bag";

    // 2.5 of the bag's 50 mL: a twentieth of its CO2.
    ASSERT_TRUE(m_sim->SetInput("syringe.port", 6));
    ASSERT_TRUE(m_sim->SetInput("syringe.volume", 2500));
    // The syringe takes 100 x 2.5 / 50 = 5, leaving 95. That 5 is the mass in the area check
    // below.
    EXPECT_NEAR(m_sim->Output("solids.gas"), 95.0, 1e-6);
    for (const char* valve : {"valve.C1_Carrier", "valve.C1_Flow", "valve.C1_Select"}) {
        m_sim->SetInput(valve, 1.0);
    }
    // The port changes before the volume, so the gas leaves through port 2 and does not go back
    // into the bag.
    m_sim->SetInput("syringe.port", 2);
    m_sim->SetInput("syringe.volume", 0);
    // Read ten times a second: gas without liquid gives a peak of a few
    // seconds at this flow, which a reading a second would sum 1 % short.
    double area = 0.0;
    // 1800 steps of 0.1 s cover three minutes, long enough for the peak to pass and return to the
    // baseline.
    for (int tenth = 0; tenth < 1800; ++tenth) {
        m_sim->Step(0.1);
        area += 0.1 * (m_sim->Output("ndir.counts") - baseline);
    }
    // Dividing the flow by 60 turns it into a rate per second: 200 / 60 is about 3.33, so the
    // expected area is 1.5 times the gain. The ratio must be 1 within one percent.
    EXPECT_NEAR(area / (DetectorConstants{}.gain * 5.0 / (flow / 60.0)), 1.0, 0.01);

    Write(SolidsModuleBoard::kAddress, SolidsModuleBoard::kMacro, 1);
    // The bag is already empty when the macro has just been written, without waiting for the macro
    // to finish.
    EXPECT_EQ(m_sim->Output("solids.gas"), 0.0);
    burnACup();
    EXPECT_NEAR(m_sim->Output("solids.gas"), 100.0, 1e-6) << "a fresh cup from Home";
}

TEST_F(SolidsBoardTest, GasControllerPresentValuesFollowSetPoints) {
    Start(R"({"solids":{"gasTimeConstant":1}})");
    EXPECT_EQ(Read(SolidsGasBoard::kAddress, SolidsGasBoard::kFirmware), 0x4132);
    Write(SolidsGasBoard::kAddress, SolidsGasBoard::kSplitSetpoint, 5000);
    Write(SolidsGasBoard::kAddress, SolidsGasBoard::kFlowSetpoint, 3000);
    // Read straight after the write, when the value is still climbing towards its set point with a
    // time constant of one second.
    const std::uint16_t early = Read(SolidsGasBoard::kAddress, SolidsGasBoard::kSplit);
    EXPECT_LT(early, 5000);
    platform::Clock::Sleep(20000); // twenty time constants
    EXPECT_EQ(Read(SolidsGasBoard::kAddress, SolidsGasBoard::kSplit), 5000);
    EXPECT_EQ(Read(SolidsGasBoard::kAddress, SolidsGasBoard::kFlow), 3000);

    Write(SolidsGasBoard::kAddress, SolidsGasBoard::kValves, 0xFFFD);
    // Three valve bits are kept: the low bits of 0xFFFD are 101, which is 0x5.
    EXPECT_EQ(Read(SolidsGasBoard::kAddress, SolidsGasBoard::kValves), 0x5);
    Gas().Set(SolidsGasBoard::kStatus, 0x0200);
    // The two open valves add 0x0020 and 0x0001 to the 0x0200 stored before. Closing the valves
    // removes these two and leaves the stored bit.
    EXPECT_EQ(Read(SolidsGasBoard::kAddress, SolidsGasBoard::kStatus), 0x0221) << "VSO on, V0 on";
    Write(SolidsGasBoard::kAddress, SolidsGasBoard::kValves, 0);
    EXPECT_EQ(Read(SolidsGasBoard::kAddress, SolidsGasBoard::kStatus), 0x0200);

    Gas().FailReads(SolidsGasBoard::kFlowSetpoint, true);
    // Asks for four registers from number 5 in one request. One failing register among them turns
    // the whole reply into exception 4, the Modbus code for a device failure, and no partial data
    // comes back.
    const std::vector<std::uint8_t> reply =
        Gas().Answer(std::vector<std::uint8_t>{SolidsGasBoard::kAddress, kReadHoldingRegisters, 0, 5, 0, 4});
    EXPECT_EQ(reply, ExceptionReply(SolidsGasBoard::kAddress, kReadHoldingRegisters, 4));
    Gas().FailReads(SolidsGasBoard::kFlowSetpoint, false);
    // The failure affects reading alone: the set point written earlier is still there once it is
    // lifted.
    EXPECT_EQ(Read(SolidsGasBoard::kAddress, SolidsGasBoard::kFlowSetpoint), 3000);
}

} // namespace
} // namespace sim::testing
