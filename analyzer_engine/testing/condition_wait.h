#pragma once

// Waiting for another thread to get somewhere: the condition is polled on the
// platform clock, so a sped-up clock shortens the wait with everything else.
#include "platform/os/tests/test_wait.h"

namespace engine_harness {

// Polls every 50 platform ms, so that waits over whole runs stay cheap;
// false after ms.
template <class Condition> bool WaitFor(Condition condition, DWORD ms = 60000) {
    return platform::testing::WaitUntil(condition, ms, 50);
}

} // namespace engine_harness
