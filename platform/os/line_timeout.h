#pragma once

// A time-out on a line to a device: the wait for its answer, for the next
// byte of it, for written output to leave. It expires only once its span has
// passed both on the platform clock and on the host's. At time scale 1 the
// two agree. At a higher scale the device at the other end and the thread
// that reads it still run in host time: a thread held off the processor for
// 50 ms at scale 10 loses 500 ms of platform time, and a wait counted on the
// platform clock alone would give up on an answer already on its way. So a
// line's time-out lasts at least as long as a real line would give it,
// whatever the scale; a device that does not answer still times out.
#include <chrono>

#include "platform/os/clock_follow.h"
#include "platform/os/wintypes.h"

namespace platform {

class LineTimeout {
public:
    // A span of ms from now; INFINITE never expires.
    explicit LineTimeout(DWORD ms);

    bool Expired() const;

    // The host instant to wait until next: the later of the two ends, as far
    // as the platform clock tells now. False once the time-out has expired.
    bool Next(std::chrono::steady_clock::time_point& host) const;

private:
    bool m_endless;
    PlatformDeadline m_platformEnd;
    std::chrono::steady_clock::time_point m_hostEnd;
};

} // namespace platform
