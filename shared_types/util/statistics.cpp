/*
 * Derives the spread of a set of values from their sums alone, so the values themselves need not
 * be kept. The relative form calls the standard deviation first and passes its failure on.
 */
#include "shared_types/util/statistics.h"

#include <cmath>
#include <cstdint>

int ComputeStandardDeviation(double sumOfSquares, double sum, int count, double& result) {
    const double numerator = count * sumOfSquares - std::pow(sum, 2);
    if (numerator < 0) {
        return -1;
    }
    result = 0;
    if (count <= 1) {
        return 0;
    }
    // Multiplied in 64 bits, since the product leaves the int range from a count of 46342. The
    // values 1, 2 and 3 give (3 * 14 - 6 * 6) / 6 = 1.
    const std::int64_t pairs = static_cast<std::int64_t>(count) * (count - 1);
    result = std::sqrt(numerator / static_cast<double>(pairs));
    return 0;
}

int ComputeRelativeStdDev(double sumOfSquares, double sum, int count, double& result) {
    double deviation = 0;
    if (ComputeStandardDeviation(sumOfSquares, sum, count, deviation) != 0) {
        return -1;
    }
    result = 0;
    if (count <= 0) {
        return 0;
    }
    const double mean = sum / count;
    if (mean > 0) {
        result = 100 * deviation / mean;
    }
    return 0;
}
