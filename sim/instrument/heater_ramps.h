#pragma once

// A record of the heated zones' ramps while the plant runs on the platform
// clock: a ramp starts when an enabled zone's reading is found more than
// kToleranceC away from where it is heading (its set point, or the ambient
// for a set point below it) and ends when it is back within it. Tests and
// benches read it to count the time a run spends waiting for heat.
// Thread-safe; at most kKept ramps are kept.
#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/os/wintypes.h"
#include "sim/instrument/scenario.h"

namespace sim {

class Plant;

struct HeaterRamp {
    int heater = 0;  // main-board heater number
    DWORD start = 0; // platform ticks
    DWORD end = 0;   // for a ramp still going: the last observation
};

class HeaterRampRecord {
public:
    static constexpr double kToleranceC = 1.0;
    static constexpr std::size_t kKept = 10000;

    // Called after each step of the plant, at platform tick `tick`.
    void Observe(const Plant& plant, DWORD tick);
    // The ramps in the order they began, those still going included.
    std::vector<HeaterRamp> Ramps() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::array<std::optional<DWORD>, kHeaterCount> m_since; // ramps going, by heater
    DWORD m_last = 0;
    std::vector<HeaterRamp> m_ended;
};

} // namespace sim
