#pragma once

// The kept change stamp behind one of a page's fetches. A fetch is due while
// the device's stamp differs from the kept one; only a successful fetch keeps
// the new stamp, so that a failed one is retried at the next packet, and a
// failure is told once until a fetch succeeds again.
#include <utility>

class CStampFollower {
public:
    // `initial` is a value that no stamp has, so that the first packet fetches.
    explicit CStampFollower(int initial) : m_kept(initial) {}

    bool IsDue(int stamp) const { return stamp != m_kept; }
    void Succeeded(int stamp) {
        m_kept = stamp;
        m_failureTold = false;
    }
    // TRUE when this failure is the first since the last success.
    bool FailedTellOnce() { return !std::exchange(m_failureTold, true); }

private:
    int m_kept;
    bool m_failureTold = false;
};
