#pragma once

// A detector cell (NDIR for carbon, TNb for nitrogen). Gas from the chambers
// reaches it after a fixed transport delay and mixes into the cell volume,
// which the carrier flow sweeps out. The reading is
//   counts = baseline + gain x (mass in the cell / cell volume) + noise,
// so the area above the baseline, integrated over time, is gain x mass / flow
// whatever the shape of the peak.
#include "sim/instrument/scenario.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <vector>

namespace sim {

class DetectorCell {
public:
    DetectorCell(const DetectorConstants& constants, double tickSeconds);

    // One tick: `inflowUg` leaves the chambers now; `flowMlPerSecond` sweeps
    // the cell; `noise` is this tick's standard-normal sample.
    void Tick(double inflowUg, double flowMlPerSecond, double noise);

    // Whole counts as the detector reports them, 0..65535.
    double Counts() const { return m_counts; }
    double MassUg() const { return m_massUg; }

    nlohmann::json Dump() const;

private:
    DetectorConstants m_constants;
    double m_tickSeconds;
    std::vector<double> m_line; // gas on its way, one slot per tick
    std::size_t m_head = 0;
    double m_massUg = 0.0;
    double m_counts = 0.0;
};

} // namespace sim
