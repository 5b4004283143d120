/*
 * Turns platform milliseconds into a poll timeout, rounding up: 5 ms at scale 2 gives 3, not 2.
 */
#include "sim/instrument/lines/host_wait.h"

#include <algorithm>
#include <cmath>

namespace sim {

int PollTimeout(DWORD platformMs) {
    constexpr double kMaxHostMs = 60000;
    if (platformMs == INFINITE)
        return static_cast<int>(kMaxHostMs);
    const double host = std::ceil(platformMs / platform::Clock::Scale());
    return static_cast<int>(std::min(host, kMaxHostMs));
}

} // namespace sim
