// An NPOC analysis by hand on the plant: the acid turns the inorganic carbon
// into dissolved CO2, the sparge (carrier through the liquid, the gas vented
// past a closed select valve) purges it, and only the organic carbon that the
// persulfate (wet) or the furnace (combustion) frees reaches the detector;
// each chamber keeps its own sample. Expected areas are gain x mass / flow.
#include "physics_rig.h"

#include <gtest/gtest.h>

namespace {

using namespace physics_rig;

constexpr double kFlow = 200.0; // mL/min
constexpr double kTic = 8.0;    // mg/L
constexpr double kSampleUl = 1000.0;

sim::Scenario TwoVials(sim::OxidationMode mode) {
    sim::Scenario s = Quiet();
    s.oxidation = mode;
    s.vials[1] = sim::Vial{1, 40000.0, sim::Composition{kTic, 5.0, 0.0, 0.0}};
    s.vials[2] = sim::Vial{2, 40000.0, sim::Composition{kTic, 15.0, 0.0, 0.0}};
    return s;
}

double ExpectedArea(const sim::Scenario& s, double tocMgPerL, double flow = kFlow) {
    return s.ndir.gain * tocMgPerL * kSampleUl / 1000.0 / (flow / 60.0);
}

// Sample and acid from the vial into the chamber, then the sparge with the
// gas vented for `spargeSeconds`, all valves closed after it.
void InjectAndSparge(sim::Plant& plant, int vial, int port, int chamber, double spargeSeconds) {
    Set(plant, "sampler.vial", vial);
    Aspirate(plant, kSample, kSampleUl);
    Aspirate(plant, kAcid, 100.0);
    EmptyInto(plant, port);
    Route(plant, chamber, false);
    plant.Step(spargeSeconds);
    const std::string c = "valve.C" + std::to_string(chamber) + "_";
    Set(plant, c + "Carrier", 0.0);
    Set(plant, c + "Flow", 0.0);
}

// The persulfate, the reaction with the carrier off, then the detection.
std::vector<double> OxidiseAndDetect(sim::Plant& plant, int port, int chamber) {
    Aspirate(plant, kPersulfate, 1000.0);
    EmptyInto(plant, port);
    plant.Step(120.0);
    Route(plant, chamber);
    const std::vector<double> counts = Record(plant, 180);
    Route(plant, chamber, false);
    return counts;
}

TEST(Sparge, PurgesTheInorganicCarbonSoOnlyTheOrganicCarbonIsDetected) {
    const sim::Scenario s = TwoVials(sim::OxidationMode::Wet);
    for (const double sparge : {120.0, 0.0}) {
        SCOPED_TRACE(sparge);
        sim::Plant plant(s);
        Settle(plant, kFlow, 0, 95.0);
        const double baseline = plant.Output("ndir.counts");
        InjectAndSparge(plant, 1, kChamber1, 1, sparge);
        const double left = plant.Output("chamber1.carbon");
        const std::vector<double> counts = OxidiseAndDetect(plant, kChamber1, 1);
        if (sparge > 0.0) {
            EXPECT_NEAR(left, 5.0, 5.0 * 1e-3) << "the TIC left with the vented gas";
            EXPECT_NEAR(Area(counts, baseline) / ExpectedArea(s, 5.0), 1.0, 0.01);
        } else {
            // Unsparged, the dissolved CO2 stays and is detected with the TOC.
            EXPECT_NEAR(left, 5.0 + kTic, 1e-9);
            EXPECT_NEAR(Area(counts, baseline) / ExpectedArea(s, 5.0 + kTic), 1.0, 0.01);
        }
    }
}

TEST(Sparge, TwoChambersEachDetectTheirOwnSample) {
    const sim::Scenario s = TwoVials(sim::OxidationMode::Wet);
    sim::Plant plant(s);
    Settle(plant, kFlow, 0, 95.0);
    Set(plant, "heater.1.setpoint", 95.0);
    Set(plant, "heater.1.enable", 1.0);
    plant.Step(600.0);
    const double baseline = plant.Output("ndir.counts");
    InjectAndSparge(plant, 1, kChamber1, 1, 120.0);
    InjectAndSparge(plant, 2, kChamber2, 2, 120.0);
    // Both react at once; chamber 1 is detected while chamber 2 waits closed.
    Aspirate(plant, kPersulfate, 1000.0);
    EmptyInto(plant, kChamber2);
    const std::vector<double> first = OxidiseAndDetect(plant, kChamber1, 1);
    Route(plant, 2);
    const std::vector<double> second = Record(plant, 180);
    EXPECT_NEAR(Area(first, baseline) / ExpectedArea(s, 5.0), 1.0, 0.01);
    EXPECT_NEAR(Area(second, baseline) / ExpectedArea(s, 15.0), 1.0, 0.01);
}

// Combustion NPOC with internal sparging: the sparged sample is drawn back
// from chamber 1 and burnt in the TC furnace, whose gas the standby flow
// sweeps to the detector.
TEST(Sparge, CombustionBurnsTheSpargedSampleDrawnBackFromTheChamber) {
    constexpr double kStandbyFlow = 30.0;
    const sim::Scenario s = TwoVials(sim::OxidationMode::Combustion);
    sim::Plant plant(s);
    Settle(plant, kStandbyFlow, 4, 680.0);
    const double baseline = plant.Output("ndir.counts");
    InjectAndSparge(plant, 2, kChamber1, 1, 120.0);
    Route(plant, 2);
    Aspirate(plant, kChamber1, kSampleUl + 100.0);
    EmptyInto(plant, kChamber2);
    const std::vector<double> counts = Record(plant, 300);
    EXPECT_NEAR(Area(counts, baseline) / ExpectedArea(s, 15.0, kStandbyFlow), 1.0, 0.01);
}

} // namespace
