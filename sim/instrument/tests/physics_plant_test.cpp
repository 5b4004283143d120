// The plant's parts apart from the peaks: drains, heaters, carrier gas, the
// syringe's sources, the seeded noise and the named inputs.
#include "physics_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

using namespace physics_rig;

struct DrainCase {
    bool carrier;
    bool flow;
    double epcPsi;
    bool drains;
};

void PrintTo(const DrainCase& c, std::ostream* os) {
    *os << "carrier " << c.carrier << ", flow " << c.flow << ", " << c.epcPsi << " psi";
}

class Drain : public ::testing::TestWithParam<DrainCase> {};

// Pressurise 5 s with the drain closed, then open the drain for 10 s (the
// chamber drain procedure's shape): only a closed, pressurised chamber
// empties.
TEST_P(Drain, NeedsPressure) {
    const DrainCase& c = GetParam();
    sim::Plant plant(Quiet());
    Set(plant, "efc.setpoint", 200.0);
    Set(plant, "epc.setpoint", c.epcPsi);
    plant.Step(60.0);
    Aspirate(plant, kRinse, 2000.0);
    EmptyInto(plant, kChamber1);
    ASSERT_DOUBLE_EQ(plant.Output("chamber1.volume"), 2000.0);

    Set(plant, "valve.C1_Carrier", c.carrier);
    Set(plant, "valve.C1_Flow", c.flow);
    plant.Step(5.0);
    Set(plant, "valve.C1_Drain", 1.0);
    plant.Step(10.0);
    if (c.drains) {
        EXPECT_EQ(plant.Output("chamber1.volume"), 0.0);
        EXPECT_NEAR(plant.Output("drained.volume"), 2000.0, 1e-9);
    } else {
        EXPECT_EQ(plant.Output("chamber1.volume"), 2000.0);
        EXPECT_EQ(plant.Output("drained.volume"), 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Drain,
                         ::testing::Values(DrainCase{true, false, 20.0, true},   // pressurised
                                           DrainCase{false, false, 20.0, false}, // no carrier
                                           DrainCase{true, true, 20.0, false},   // flow path open: vented
                                           DrainCase{true, false, 0.0, false})); // no EPC pressure

// Heater 0 from 25 to 95 degrees with a 30 s time constant and 2 degrees/s
// at most: the first-order move, 70 x (1 - exp(-dt/30)), exceeds the limit
// while the gap is above 2 x 30 = 60 degrees, so the start is a 2 degrees/s
// ramp; then 95 - gap x exp(-t/30). Switched off it cools to the ambient.
TEST(Heater, FirstOrderWithRateLimit) {
    sim::Scenario s = Quiet();
    s.heaters[0] = sim::HeaterConstants{30.0, 2.0};
    sim::Plant plant(s);
    Set(plant, "heater.0.setpoint", 95.0);
    plant.Step(10.0);
    EXPECT_DOUBLE_EQ(plant.Output("heater.0.temperature"), 25.0); // not enabled
    Set(plant, "heater.0.enable", 1.0);
    plant.Step(1.0);
    EXPECT_NEAR(plant.Output("heater.0.temperature"), 27.0, 1e-9);
    plant.Step(3.0);
    EXPECT_NEAR(plant.Output("heater.0.temperature"), 33.0, 1e-9);
    plant.Step(296.0);
    EXPECT_NEAR(plant.Output("heater.0.temperature"), 95.0, 60.0 * std::exp(-290.0 / 30.0) + 0.01);
    plant.SetHeaterEnableMask(0);
    plant.Step(1000.0);
    EXPECT_NEAR(plant.Output("heater.0.temperature"), 25.0, 0.01);
}

// EPC pressure and EFC flow follow their set points; without EPC pressure
// (disabled) the EFC gives no flow.
TEST(CarrierGas, FollowsSetPointsAndNeedsPressure) {
    sim::Plant plant(Quiet());
    Set(plant, "epc.setpoint", 20.0);
    Set(plant, "efc.setpoint", 150.0);
    plant.Step(30.0);
    EXPECT_NEAR(plant.Output("epc.pressure"), 20.0, 1e-6);
    EXPECT_NEAR(plant.Output("efc.flow"), 150.0, 1e-4);
    plant.SetValveBankB(1u << 5); // EPC_Dsbld
    plant.Step(30.0);
    EXPECT_NEAR(plant.Output("epc.pressure"), 0.0, 1e-6);
    EXPECT_NEAR(plant.Output("efc.flow"), 0.0, 1e-4);
    EXPECT_EQ(plant.Output("valve.EPC_Dsbld"), 1.0);
}

// The sample port draws from the vial under the needle (which loses the
// volume) or from the sipper; pushing back into the vial dilutes it.
TEST(Syringe, SamplePortSources) {
    sim::Scenario s = Quiet();
    s.vials[4] = sim::Vial{4, 40000.0, sim::Composition{2.0, 8.0, 0.0, 0.0}};
    s.sipper = sim::Composition{0.0, 3.0, 0.0, 0.0};
    sim::Plant plant(s);
    Set(plant, "sampler.vial", 4);
    Aspirate(plant, kSample, 1000.0);
    EXPECT_DOUBLE_EQ(plant.Output("vial.4.volume"), 39000.0);
    EmptyInto(plant, kChamber1);
    EXPECT_NEAR(plant.Output("chamber1.carbon"), 10.0, 1e-9); // (2 + 8) mg/L x 1 mL

    Set(plant, "sample.source", 1);
    Aspirate(plant, kSample, 2000.0);
    EXPECT_DOUBLE_EQ(plant.Output("vial.4.volume"), 39000.0);
    EmptyInto(plant, kChamber2);
    EXPECT_NEAR(plant.Output("chamber2.carbon"), 6.0, 1e-9); // 3 mg/L x 2 mL

    Set(plant, "sample.source", 0);
    Aspirate(plant, kRinse, 1000.0);
    EmptyInto(plant, kSample);
    EXPECT_DOUBLE_EQ(plant.Output("vial.4.volume"), 40000.0);
    EXPECT_TRUE(std::isnan(plant.Output("vial.5.volume")));
}

// The injection macros draw an air gap, then the sample, then acid, and stop
// the push short of the air: the whole sample must reach the chamber, however
// much air stays behind, or samples and standards drawn with different
// strokes get different shares of their carbon.
TEST(Syringe, ShortPushLeavesTheFirstDrawnBehind) {
    constexpr int kWaste = 7;
    for (const double extraAirUl : {0.0, 100.0, 700.0}) {
        sim::Scenario s = Quiet();
        s.vials[4] = sim::Vial{4, 40000.0, sim::Composition{0.0, 10.0, 0.0, 0.0}};
        sim::Plant plant(s);
        Set(plant, "sampler.vial", 4);
        Aspirate(plant, kWaste, 100.0 + extraAirUl);
        Aspirate(plant, kSample, 1000.0);
        Aspirate(plant, kAcid, 100.0);
        Set(plant, "syringe.port", kChamber1);
        Set(plant, "syringe.volume", 50.0 + extraAirUl);
        // 10 mg/L x 1 mL
        EXPECT_NEAR(plant.Output("chamber1.carbon"), 10.0, 1e-9) << extraAirUl << " uL more air";
        EXPECT_NEAR(plant.Output("chamber1.volume"), 1100.0, 1e-9);
    }
}

std::vector<double> NoisyBaseline(std::uint64_t seed, double step) {
    sim::Scenario s;
    s.seed = seed;
    sim::Plant plant(s);
    std::vector<double> counts;
    for (int second = 0; second < 100; ++second) {
        for (double t = 0.0; t < 1.0 - 1e-9; t += step) {
            plant.Step(step);
        }
        counts.push_back(plant.Output("ndir.counts"));
    }
    return counts;
}

// The noise is a function of the seed and of simulated time alone.
TEST(Noise, SameSeedSameNoise) {
    const std::vector<double> a = NoisyBaseline(7, 1.0);
    EXPECT_EQ(a, NoisyBaseline(7, 1.0));
    EXPECT_EQ(a, NoisyBaseline(7, 0.1)); // however the time is cut
    EXPECT_NE(a, NoisyBaseline(8, 1.0));
    EXPECT_GT(*std::max_element(a.begin(), a.end()), *std::min_element(a.begin(), a.end()));
}

TEST(Inputs, UnknownNamesAndBadValuesAreRefused) {
    sim::Plant plant(Quiet());
    for (const auto& [name, value] : std::vector<std::pair<const char*, double>>{{"valve.C3_Drain", 1.0},
                                                                                 {"heater.3.setpoint", 50.0},
                                                                                 {"heater.0.colour", 1.0},
                                                                                 {"syringe.port", 9.0},
                                                                                 {"syringe.port", 2.5},
                                                                                 {"syringe.volume", 2501.0},
                                                                                 {"syringe.volume", -1.0},
                                                                                 {"sample.source", 2.0},
                                                                                 {"epc.setpoint", NAN},
                                                                                 {"nonsense", 0.0}}) {
        EXPECT_FALSE(plant.SetInput(name, value)) << name << " = " << value;
    }
    EXPECT_EQ(plant.Output("syringe.port"), 7.0); // unchanged
    EXPECT_TRUE(std::isnan(plant.Output("nonsense")));
    EXPECT_TRUE(std::isnan(plant.Output("heater.3.temperature")));
}

} // namespace
