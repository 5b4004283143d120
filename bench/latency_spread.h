#pragma once

// The spread of a bench's timed rounds: their 50th and 99th percentiles.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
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

// The spread of `rounds` timed calls of `work`, in milliseconds.
template <class Work> Spread TimeRounds(int rounds, Work work) {
    std::vector<double> millis;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        millis.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return SpreadOf(millis);
}

// Prints both spreads, ours and the peer's measured in the same run, and
// their ratios; with a goal, the p50 ratio against it.
inline void PrintAgainstPeer(const char* ours, const Spread& mine, const char* peer, const Spread& theirs,
                             const char* unit, double goal = 0) {
    std::printf("  %s: p50 %.2f %s, p99 %.2f %s\n", ours, mine.p50, unit, mine.p99, unit);
    std::printf("  %s: p50 %.2f %s, p99 %.2f %s\n", peer, theirs.p50, unit, theirs.p99, unit);
    std::printf("%s / %s: p50 %.2f, p99 %.2f", ours, peer, mine.p50 / theirs.p50, mine.p99 / theirs.p99);
    if (goal > 0) {
        std::printf(" (goal: p50 at most %.1f; p50 / goal %.2f)", goal, mine.p50 / theirs.p50 / goal);
    }
    std::printf("\n");
}
