// The thresholds of the temperature waits and monitors and of syringe
// sharing between the chambers, on both sides of each limit.
#include <gtest/gtest.h>

#include "analyzer_engine/states/syringe_sharing.h"
#include "analyzer_engine/states/temperature_checks.h"

namespace {

TEST(StatesReplicateThresholds, WaitsCountBelowTenPercentAndNeverAZeroSetpoint) {
    // 100 set, 90.1 read: 9.9 % off; 90: exactly 10 %.
    EXPECT_TRUE(temperature_checks::IsWithinTenPercent(100.0, 90.1));
    EXPECT_FALSE(temperature_checks::IsWithinTenPercent(100.0, 90.0));
    EXPECT_FALSE(temperature_checks::IsWithinTenPercent(100.0, 110.0));
    EXPECT_TRUE(temperature_checks::IsWithinTenPercent(680.0, 747.0));
    EXPECT_FALSE(temperature_checks::IsWithinTenPercent(0.0, 0.0));
    EXPECT_FALSE(temperature_checks::IsWithinTenPercent(-1.0, 25.0));
}

TEST(StatesReplicateThresholds, MonitorSwitchesBelowTheVarianceInWholePercent) {
    EXPECT_TRUE(temperature_checks::IsMonitorSetpointReached(100.0, 91.0, 10));
    EXPECT_FALSE(temperature_checks::IsMonitorSetpointReached(100.0, 90.0, 10));
    // 9.9 % truncates to 9.
    EXPECT_TRUE(temperature_checks::IsMonitorSetpointReached(100.0, 90.1, 10));
    EXPECT_TRUE(temperature_checks::IsMonitorSetpointReached(0.0, 60.0, 10));
}

TEST(StatesReplicateThresholds, PersulfateLendingNeedsMoreThanThirtySecondsFree) {
    // 2000 uL on a 5000 uL syringe: 2000 / 5000 x 50000 + 10000 = 30000.
    const int estimate = syringe_sharing::PersulfateAspirationEstimateMs(2000.0, 5000);
    EXPECT_EQ(30000, estimate);
    const int at60 = syringe_sharing::FreeSyringeTimeMs(60000, estimate);
    EXPECT_EQ(30000, at60);
    EXPECT_FALSE(syringe_sharing::LendsSyringe(at60));
    const int at70 = syringe_sharing::FreeSyringeTimeMs(70000, estimate);
    EXPECT_EQ(40000, at70);
    EXPECT_TRUE(syringe_sharing::LendsSyringe(at70));
    EXPECT_EQ(0, syringe_sharing::FreeSyringeTimeMs(-5000, estimate));
    // Without a configured syringe nothing is lent.
    EXPECT_FALSE(syringe_sharing::LendsSyringe(syringe_sharing::FreeSyringeTimeMs(
        600000, syringe_sharing::PersulfateAspirationEstimateMs(2000.0, 0))));
}

TEST(StatesReplicateThresholds, CleanupDefersWhileItsDrainWouldOutlastTheOtherMachinesLead) {
    // The other machine needs the syringe in 30 s.
    EXPECT_TRUE(syringe_sharing::DefersToOtherMachine(40000, 30000));
    EXPECT_FALSE(syringe_sharing::DefersToOtherMachine(20000, 30000));
    EXPECT_TRUE(syringe_sharing::DefersToOtherMachine(30000, 30000));
    // 10 s drain + 5 s pressurising = 15 s; an acid chase of 400 uL on a
    // 5000 uL syringe adds 25 s and no whole stroke; 10000 uL adds two.
    EXPECT_EQ(15000, syringe_sharing::DrainEstimateMs(10, 5, false, 400.0, 5000));
    EXPECT_EQ(40000, syringe_sharing::DrainEstimateMs(10, 5, true, 400.0, 5000));
    EXPECT_EQ(40000 + 240000, syringe_sharing::DrainEstimateMs(10, 5, true, 10000.0, 5000));
    EXPECT_EQ(syringe_sharing::kUnbounded, syringe_sharing::DrainEstimateMs(10, 5, true, 400.0, 0));
    // One rinse of 2500 uL on 5000 uL after a 10 s drain.
    EXPECT_EQ(40000, syringe_sharing::RinseEstimateMs(10000, 2500, 5000));
    EXPECT_EQ(syringe_sharing::kUnbounded, syringe_sharing::RinseEstimateMs(10000, 2500, 0));
}

} // namespace
