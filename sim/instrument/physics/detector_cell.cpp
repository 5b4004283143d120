#include "sim/instrument/physics/detector_cell.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

double Reading(const DetectorConstants& c, double massUg, double noise) {
    const double volume = std::max(c.cellVolumeMl, 1e-9);
    const double raw = c.baseline + c.gain * massUg / volume + c.noise * noise;
    return std::clamp(std::round(raw), 0.0, 65535.0);
}

} // namespace

DetectorCell::DetectorCell(const DetectorConstants& constants, double tickSeconds)
    : m_constants(constants), m_tickSeconds(tickSeconds),
      m_line(static_cast<std::size_t>(std::max(0.0, std::round(constants.delaySeconds / tickSeconds))), 0.0),
      m_counts(Reading(constants, 0.0, 0.0)) {}

void DetectorCell::Tick(double inflowUg, double flowMlPerSecond, double noise) {
    double arriving = inflowUg;
    if (!m_line.empty()) {
        std::swap(arriving, m_line[m_head]);
        m_head = (m_head + 1) % m_line.size();
    }
    // The gas of a tick arrives evenly over the tick while the flow sweeps
    // the cell (exact solution of dM/dt = in/dt - M x flow/volume), so the
    // reading is smooth and the swept mass adds up to what arrived.
    const double volume = std::max(m_constants.cellVolumeMl, 1e-9);
    const double x = std::max(flowMlPerSecond, 0.0) * m_tickSeconds / volume;
    if (x < 1e-12) {
        m_massUg += arriving;
    } else {
        const double kept = std::exp(-x);
        m_massUg = m_massUg * kept + arriving * (1.0 - kept) / x;
    }
    m_counts = Reading(m_constants, m_massUg, noise);
}

nlohmann::json DetectorCell::Dump() const {
    double inTransit = 0.0;
    for (double m : m_line) {
        inTransit += m;
    }
    return {{"counts", m_counts}, {"cellUg", m_massUg}, {"inTransitUg", inTransit}};
}

} // namespace sim
