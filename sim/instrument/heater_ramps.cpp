/*
 * Turns successive plant readings into time spans per heater. Observe opens a span in m_since when
 * a zone is off its target and moves it to m_ended once it is not; Ramps merges both into one
 * sorted list. Starts and ends are the ticks passed to Observe, so they are only as fine as its
 * calls are frequent.
 */
#include "sim/instrument/heater_ramps.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "sim/instrument/physics/plant.h"

namespace sim {

void HeaterRampRecord::Observe(const Plant& plant, DWORD tick) {
    const double ambient = plant.GetScenario().ambientC;
    std::lock_guard lock(m_mutex);
    m_last = tick;
    for (int n = 0; n < kHeaterCount; ++n) {
        const std::string prefix = "heater." + std::to_string(n) + ".";
        const double reading = plant.Output(prefix + "temperature");
        if (std::isnan(reading)) {
            continue; // no heater with this number
        }
        const double target = std::max(plant.Output(prefix + "setpoint"), ambient);
        const bool ramping =
            plant.Output(prefix + "enable") != 0.0 && std::abs(reading - target) > kToleranceC;
        std::optional<DWORD>& since = m_since[static_cast<std::size_t>(n)];
        if (ramping && !since) {
            since = tick;
        } else if (!ramping && since) {
            // Past the cap a finished ramp is dropped, but its entry is still reset below, so the
            // heater can open a new one.
            if (m_ended.size() < kKept) {
                m_ended.push_back({n, *since, tick});
            }
            since.reset();
        }
    }
}

std::vector<HeaterRamp> HeaterRampRecord::Ramps() const {
    std::lock_guard lock(m_mutex);
    std::vector<HeaterRamp> ramps = m_ended;
    for (int n = 0; n < kHeaterCount; ++n) {
        if (const std::optional<DWORD>& since = m_since[static_cast<std::size_t>(n)]) {
            ramps.push_back({n, *since, m_last});
        }
    }
    std::stable_sort(ramps.begin(), ramps.end(), [](const HeaterRamp& a, const HeaterRamp& b) {
        // The signed difference keeps the order across a tick wrap: 0xFFFFFFF0 against 0x10 gives
        // -32, so the earlier start comes first.
        return static_cast<int>(a.start - b.start) < 0;
    });
    return ramps;
}

void HeaterRampRecord::Clear() {
    std::lock_guard lock(m_mutex);
    m_since.fill(std::nullopt);
    m_ended.clear();
}

} // namespace sim
