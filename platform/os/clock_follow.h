#pragma once

// Waits and tests on a scaled clock that must not run ahead of its process.
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/os/clock.h"

namespace platform {

// Tests only: while on, platform time stands still while the host holds the
// process or one of its threads off the processor, so that a scaled clock
// does not run ahead of the threads that live by it (a simulated plant and
// the programs that read it, in one process). A thread of the clock's own
// marks every 10 host milliseconds; when it is held off longer than
// kMaxHostStepMs, the rest of the gap is not counted, nor is the time the
// other threads waited on the host's run queue, as far as the clock still
// runs at least as fast as the host's. Waits still last their whole platform
// time. Off again, the clock goes on from where it stands. The processes of
// one simulated device follow together on a clock they share: each started
// with QXCTOC_CLOCK_SHARE naming one file.
constexpr int kMaxHostStepMs = 25;
void FollowProcessForTesting(bool follow);
// Tests only: the host milliseconds this process's clock has left uncounted
// so far because its beat was held off longer than kMaxHostStepMs.
std::int64_t UncountedHostMsForTesting();

// A wait's end in platform time, for waits on host primitives that must not
// end early when the clock stood still during them.
class PlatformDeadline {
public:
    explicit PlatformDeadline(DWORD ms);
    // The host instant to wait until next; false once the deadline has been
    // reached.
    bool Next(std::chrono::steady_clock::time_point& host) const;
    bool Reached() const {
        std::chrono::steady_clock::time_point host;
        return !Next(host);
    }
    bool operator<(const PlatformDeadline& other) const { return m_endNs < other.m_endNs; }

private:
    std::int64_t m_endNs;
};

// The end of a wait of ms (none for INFINITE: without limit).
inline std::optional<PlatformDeadline> EndOfWait(DWORD ms) {
    return ms == INFINITE ? std::nullopt : std::optional<PlatformDeadline>(ms);
}

// Whether such a wait has ended (never without limit).
inline bool Ended(const std::optional<PlatformDeadline>& end) {
    return end && end->Reached();
}

} // namespace platform
