/*
 * Holds two ends for one span, one per clock; Next weighs them and Expired merely asks Next.
 */
#include "platform/os/line_timeout.h"

#include <algorithm>

#include "platform/os/clock.h"

namespace platform {

using HostClock = std::chrono::steady_clock;

// An endless wait gets zero spans as placeholders, since Next returns before reading either end.
LineTimeout::LineTimeout(DWORD ms)
    : m_endless(ms == INFINITE), m_platformEnd(m_endless ? 0 : ms),
      m_hostEnd(HostClock::now() + std::chrono::milliseconds(m_endless ? 0 : ms)) {}

bool LineTimeout::Expired() const {
    HostClock::time_point ignored;
    return !Next(ignored);
}

bool LineTimeout::Next(HostClock::time_point& host) const {
    if (m_endless) {
        host = HostClock::time_point::max();
        return true;
    }
    HostClock::time_point platformHost;
    if (m_platformEnd.Next(platformHost)) {
        // Ends 30 ms and 50 ms away give a wait of 50 ms.
        host = std::max(platformHost, m_hostEnd);
        return true;
    }
    if (HostClock::now() < m_hostEnd) {
        host = m_hostEnd;
        return true;
    }
    return false;
}

} // namespace platform
