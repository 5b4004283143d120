// The replicate statistics that the result reports and the panel share.
#include "shared_types/util/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Statistics, DeviationsOfReplicatesFromTheirSums) {
    double result = -7;
    EXPECT_EQ(ComputeStandardDeviation(56, 12, 3, result), 0);
    EXPECT_DOUBLE_EQ(result, 2.0);
    EXPECT_EQ(ComputeRelativeStdDev(56, 12, 3, result), 0);
    EXPECT_DOUBLE_EQ(result, 50.0);
    EXPECT_EQ(ComputeStandardDeviation(25, 5, 1, result), 0);
    EXPECT_EQ(result, 0.0);
    EXPECT_EQ(ComputeRelativeStdDev(25, 5, 1, result), 0);
    EXPECT_EQ(result, 0.0);
    // A mean of 0 or below.
    EXPECT_EQ(ComputeRelativeStdDev(8, -4, 2, result), 0);
    EXPECT_EQ(result, 0.0);
    // A negative variance leaves the result untouched.
    result = -7;
    EXPECT_EQ(ComputeStandardDeviation(1, 10, 1, result), -1);
    EXPECT_EQ(ComputeRelativeStdDev(1, 10, 1, result), -1);
    EXPECT_EQ(result, -7);
    // Counts whose product overflows 32 bits, and values that are not numbers.
    EXPECT_EQ(ComputeStandardDeviation(1e12, 1e6, 100000, result), 0);
    EXPECT_EQ(ComputeStandardDeviation(std::numeric_limits<double>::quiet_NaN(), 1, 3, result), 0);
    EXPECT_TRUE(std::isnan(result));
}
