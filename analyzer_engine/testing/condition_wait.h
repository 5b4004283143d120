#pragma once

// Waiting for another thread to get somewhere: the condition is polled on the
// platform clock, so a sped-up clock shortens the wait with everything else.
#include <algorithm>

#include "platform/os/tests/test_wait.h"

namespace engine_harness {

// However fast a test runs the clock, a wait gives up no sooner than this
// much host time: a loaded machine can hold a thread for longer than a
// minute of platform time takes at fifty times speed, and only a hang should
// end a wait.
inline constexpr DWORD kLeastHostWaitMs = 60000;

// Polls every 50 platform ms, so that waits over whole runs stay cheap;
// false after ms, or after kLeastHostWaitMs of host time if that is later.
template <class Condition> bool WaitFor(Condition condition, DWORD ms = 60000) {
    return platform::testing::WaitUntil(condition,
                                        std::max(ms, platform::Clock::WithHostFloor(kLeastHostWaitMs)), 50);
}

} // namespace engine_harness
