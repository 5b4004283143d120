#pragma once

// Waits on descriptors (poll) count in host milliseconds; the simulator's
// waits are given in platform milliseconds. This converts at the clock's
// scale, capped at a minute so that a changed scale is soon seen.
#include "platform/os/clock.h"

namespace sim {

int PollTimeout(DWORD platformMs);

} // namespace sim
