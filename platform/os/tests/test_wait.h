#pragma once

// Polls a condition on the platform clock; for tests that wait for another
// thread to get somewhere.
#include "platform/os/clock.h"

#include <functional>

namespace platform::testing {

// False once `ms` have passed; a long wait may poll less often.
inline bool WaitUntil(const std::function<bool()>& condition, DWORD ms = 5000, DWORD pollMs = 1) {
    const DWORD start = Clock::GetTickCount();
    while (!condition()) {
        if (Clock::GetTickCount() - start >= ms)
            return false;
        Clock::Sleep(pollMs);
    }
    return true;
}

} // namespace platform::testing
