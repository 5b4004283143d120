#pragma once

// The time-out of a chamber drain's wait: four times the drain with its
// pressurising (and, with an acid chase, 120 s more), as a bounded tick
// count.
#include "platform/os/wintypes.h"

namespace drain_timing {

DWORD WaitLimitMs(long long drainMs, long long pressurizeMs, bool acidChase);

} // namespace drain_timing
