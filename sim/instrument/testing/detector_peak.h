#pragma once

// A detector peak of known shape and area for tests, to script into a
// simulated detector module (DetectorBoard::ScriptPoints): the baseline, then
// from `startSecond` on the shape (t/tau)^2 e^(-t/tau), scaled so that the
// noiseless points summed over whole seconds give `area` counts x seconds
// above the baseline. The scripted points are the noiseless values rounded to
// whole counts (TNb modules: range-coded words).
#include <cstdint>
#include <functional>

namespace sim::testing {

struct DetectorPeak {
    double baseline = 1000.0;   // counts
    double area = 60000.0;      // counts x seconds above the baseline
    double startSecond = 20.0;  // the peak rises after this plant second
    double tauSeconds = 6.0;    // the maximum comes 2 tau after the start

    // The noiseless value of plant second k (k counts from 1, as the module's points).
    double Counts(std::uint64_t second) const;
    // The points as a module gives them: whole counts, or range-coded words.
    std::function<std::uint16_t(std::uint64_t)> Script(bool rangeCoded = false) const;
};

} // namespace sim::testing
