// The plant on the platform clock when the thread that steps it is held off
// the processor: every access brings it up to the present first, so that a
// change takes effect from the moment it is made and what is read is not
// stale.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/os/clock.h"
#include "sim/instrument/boards/detector_board.h"
#include "sim/instrument/instrument_simulator.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace sim::testing {
namespace {

class PlantClockTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SimulatedInstrument::ScaleClock(50); }
    static void TearDownTestSuite() { SimulatedInstrument::ScaleClock(1); }

    // A simulator whose stepping thread takes its first step only after an
    // hour of platform time: as starved as a thread can be.
    void StartHeldOff() {
        SimulatedInstrumentOptions options;
        options.runPlant = true;
        options.plantStepMs = 3'600'000;
        m_startedAfter = platform::Clock::GetTickCount();
        m_sim = std::make_unique<SimulatedInstrument>(std::move(options));
        m_startedBefore = platform::Clock::GetTickCount();
    }

    double PlantSeconds() {
        return m_sim->Simulator().WithPlant([](Plant& plant) { return plant.SimulatedSeconds(); });
    }

    // Word 0 of the CO2 module's point block: the points handed over.
    std::uint16_t DetectorPointsHandedOver() {
        RegisterBank& detector = *m_sim->Simulator().Bank(DetectorBoard::kCO2Address);
        const std::vector<std::uint8_t> reply = detector.Answer(
            std::vector<std::uint8_t>{DetectorBoard::kCO2Address, kReadHoldingRegisters, 0, 0x10, 0, 16});
        EXPECT_EQ(reply.size(), 3u + 32u);
        return reply.size() == 35 ? static_cast<std::uint16_t>(reply[3] << 8 | reply[4]) : 0xFFFF;
    }

    // Platform seconds since the plant was started, bounded by the ticks
    // taken around the start and around a reading.
    double SinceStartLow(DWORD tick) const { return (tick - m_startedBefore) / 1000.0; }
    double SinceStartHigh(DWORD tick) const { return (tick - m_startedAfter) / 1000.0; }

    DWORD m_startedAfter = 0;
    DWORD m_startedBefore = 0;
    std::unique_ptr<SimulatedInstrument> m_sim;
};

TEST_F(PlantClockTest, APlantWhoseStepperIsHeldOffIsBroughtToThePresentByEachAccess) {
    StartHeldOff();
    const double tick = Plant::kTickSeconds;
    for (const DWORD pause : {3000u, 5000u}) {
        SCOPED_TRACE(::testing::Message() << "after " << pause << " ms");
        platform::Clock::Sleep(pause);
        const DWORD before = platform::Clock::GetTickCount();
        const double seconds = PlantSeconds();
        const DWORD after = platform::Clock::GetTickCount();
        EXPECT_GE(seconds, SinceStartLow(before) - tick);
        EXPECT_LE(seconds, SinceStartHigh(after));
    }
    // A valve opened now is open from now on, not over the time the stepper
    // missed: the plant reached the present before the change.
    const DWORD before = platform::Clock::GetTickCount();
    ASSERT_TRUE(m_sim->SetInput("valve.C1_Carrier", 1));
    const double openedAt = PlantSeconds();
    EXPECT_GE(openedAt, SinceStartLow(before) - tick);
}

// The detector module fills its buffer from the plant's seconds: a held-off
// stepper must not leave a reader with fewer points than seconds passed.
TEST_F(PlantClockTest, TheDetectorHandsOverThePointsOfEverySecondPassedWhileTheStepperIsHeldOff) {
    StartHeldOff();
    DetectorPointsHandedOver(); // the first hand-over
    const double handedOverAt = PlantSeconds();
    platform::Clock::Sleep(6000);
    const std::uint16_t points = DetectorPointsHandedOver();
    const double now = PlantSeconds();
    // One point per whole plant second passed between the two hand-overs (a
    // host that held this thread past the buffer gets the count of all of
    // them, which marks the block invalid).
    EXPECT_GE(points, static_cast<int>(now - handedOverAt) - 1);
    EXPECT_GE(points, 5);
}

} // namespace
} // namespace sim::testing
