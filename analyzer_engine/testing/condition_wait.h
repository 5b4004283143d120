#pragma once

// Waiting for another thread to get somewhere: the condition is polled on the
// platform clock, so a sped-up clock shortens the wait with everything else.
#include "platform/os/clock.h"

namespace engine_harness {

// Polls (platform time) until the condition holds; false after ms.
template <class Condition> bool WaitFor(Condition condition, DWORD ms = 60000) {
    const DWORD start = platform::Clock::GetTickCount();
    while (!condition()) {
        if (platform::Clock::GetTickCount() - start > ms) {
            return false;
        }
        platform::Clock::Sleep(50);
    }
    return true;
}

} // namespace engine_harness
