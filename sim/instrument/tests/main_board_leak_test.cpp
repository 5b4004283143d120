// Leak rates given by the scenario: once the EPC's disable valve seals the
// gas path, the main board's pressure falls by the rates of the sections
// that bank A leaves in it; rates of 0 hold the pressure.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "sim/instrument/boards/main_board.h"
#include "sim/instrument/bus/register_bank.h"
#include "sim/instrument/instrument_simulator.h"
#include "sim/instrument/scenario.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace sim::testing {
namespace {

constexpr std::uint16_t kBankA = 1;
constexpr std::uint16_t kBankB = 155;
constexpr std::uint16_t kEpcPressure = 159;
constexpr std::uint16_t kEpcSetpoint = 161;
constexpr std::uint16_t kChamber1Flow = 0x02;
constexpr std::uint16_t kChamber2Flow = 0x10;
constexpr std::uint16_t kEpcDisabled = 0x20;

class LeakScenario {
public:
    explicit LeakScenario(const char* json) {
        SimulatedInstrumentOptions options;
        options.scenario = ParseScenario(json);
        m_sim = std::make_unique<SimulatedInstrument>(std::move(options));
    }

    // A Modbus write of one main-board register, as the bus master sends it.
    void Write(std::uint16_t reg, std::uint16_t value) { Exchange(kWriteSingleRegister, reg, value); }
    // A Modbus read of one register; the board's value then.
    std::uint16_t Read(std::uint16_t reg) {
        Exchange(kReadHoldingRegisters, reg, 1);
        return m_sim->GetRegister(MainBoard::kAddress, reg);
    }
    void Step(double seconds) { m_sim->Step(seconds); }

private:
    void Exchange(std::uint8_t function, std::uint16_t reg, std::uint16_t word) {
        const std::vector<std::uint8_t> request = {MainBoard::kAddress,
                                                   function,
                                                   static_cast<std::uint8_t>(reg >> 8),
                                                   static_cast<std::uint8_t>(reg & 0xFF),
                                                   static_cast<std::uint8_t>(word >> 8),
                                                   static_cast<std::uint8_t>(word & 0xFF)};
        ASSERT_FALSE(m_sim->Simulator().Bank(MainBoard::kAddress)->Answer(request).empty());
    }

    std::unique_ptr<SimulatedInstrument> m_sim;
};

TEST(MainBoardLeaks, TheScenarioRatesOfTheSealedSectionsLowerThePressure) {
    struct Case {
        const char* scenario;
        std::uint16_t bankA;
        std::uint16_t hundredthsAfterAMinute;
    };
    // 20 psi sealed for 60 s: each section in the path loses its rate.
    const Case cases[] = {
        {R"({"gas": {"leaks": {}}})", kChamber1Flow, 2000},
        {R"({"gas": {"leaks": {"chamber1": 3.0}}})", kChamber1Flow, 1700},
        {R"({"gas": {"leaks": {"chamber2": 3.0}}})", kChamber1Flow, 2000},
        {R"({"gas": {"leaks": {"ndirEfc": 1.0, "chamber1": 3.0, "chamber2": 2.5}}})",
         kChamber1Flow | kChamber2Flow, 1350},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        LeakScenario sim(c.scenario);
        sim.Write(kEpcSetpoint, 2000);
        sim.Step(60.0);
        ASSERT_EQ(2000, sim.Read(kEpcPressure));
        sim.Write(kBankA, c.bankA);
        sim.Write(kBankB, kEpcDisabled);
        sim.Step(60.0);
        EXPECT_EQ(c.hundredthsAfterAMinute, sim.Read(kEpcPressure));
    }
}

} // namespace
} // namespace sim::testing
