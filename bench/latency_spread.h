#pragma once

// The spread of a bench's timed rounds: their 50th and 99th percentiles.
#include <algorithm>
#include <cstddef>
#include <vector>

struct Spread {
    double p50 = 0;
    double p99 = 0;
};

inline double Percentile(std::vector<double> values, double fraction) {
    const auto at =
        values.begin() + static_cast<std::ptrdiff_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

inline Spread SpreadOf(const std::vector<double>& values) {
    return {Percentile(values, 0.5), Percentile(values, 0.99)};
}
