// The heater ramp record: when an enabled zone set on its way to a new set
// point starts and ends its ramp, observed once a second here.
#include "sim/instrument/heater_ramps.h"

#include <gtest/gtest.h>

#include "physics_rig.h"
#include "sim/instrument/physics/plant.h"

namespace {

using namespace physics_rig;

// Heater 0 from 25 to 95 degrees, 30 s time constant, 2 degrees/s at most:
// 2 degrees/s up to 35 (5 s), then 95 - 60 x exp(-(t - 5)/30), within 1
// degree once t - 5 >= 30 ln 60 = 122.8 s, at the observation of 128 s.
// Heater 1 is given a set point but stays off: nobody waits for it.
TEST(HeaterRamps, FromTheSetPointChangeUntilWithinADegree) {
    sim::Scenario s = Quiet();
    s.heaters[0] = sim::HeaterConstants{30.0, 2.0};
    sim::Plant plant(s);
    sim::HeaterRampRecord record;
    record.Observe(plant, 0);
    EXPECT_TRUE(record.Ramps().empty());

    Set(plant, "heater.0.setpoint", 95.0);
    Set(plant, "heater.0.enable", 1.0);
    Set(plant, "heater.1.setpoint", 95.0);
    DWORD tick = 1000;
    record.Observe(plant, tick);
    for (; tick < 60000; tick += 1000) {
        plant.Step(1.0);
        record.Observe(plant, tick + 1000);
    }
    auto ramps = record.Ramps();
    ASSERT_EQ(1U, ramps.size()); // still going: ends at the last observation
    EXPECT_EQ(0, ramps[0].heater);
    EXPECT_EQ(1000U, ramps[0].start);
    EXPECT_EQ(60000U, ramps[0].end);

    for (; tick < 200000; tick += 1000) {
        plant.Step(1.0);
        record.Observe(plant, tick + 1000);
    }
    ramps = record.Ramps();
    ASSERT_EQ(1U, ramps.size());
    EXPECT_EQ(1000U, ramps[0].start);
    EXPECT_EQ(1000U + 128000U, ramps[0].end);

    record.Clear();
    EXPECT_TRUE(record.Ramps().empty());
}

} // namespace
