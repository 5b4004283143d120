// The drain waits' time-outs.
#include "analyzer_engine/states/drain_timing.h"

#include <algorithm>

namespace drain_timing {

DWORD WaitLimitMs(long long drainMs, long long pressurizeMs, bool acidChase) {
    constexpr long long kChaseMs = 120000;
    // One below the endless wait.
    constexpr long long kLongest = 0xFFFFFFFELL;
    const long long limit =
        4 * (std::max(drainMs, 0LL) + std::max(pressurizeMs, 0LL) + (acidChase ? kChaseMs : 0));
    return static_cast<DWORD>(std::min(limit, kLongest));
}

} // namespace drain_timing
