#pragma once

// How often the Run Log page may fetch: not within 5 seconds of the last
// fetch, counted from the first packet, on the platform's clock (which a
// time scale speeds up). Ticks wrap around after 2^32 ms.
#include "platform/os/wintypes.h"

class CRunLogThrottle {
public:
    static constexpr DWORD kIntervalMs = 5000;

    // TRUE when a fetch may run at `now`; the first call only starts the
    // count.
    BOOL MayFetch(DWORD now) {
        if (!m_started) {
            m_started = true;
            m_lastFetch = now;
        }
        return now - m_lastFetch > kIntervalMs;
    }
    void Fetched(DWORD now) { m_lastFetch = now; }

private:
    bool m_started = false;
    DWORD m_lastFetch = 0;
};
