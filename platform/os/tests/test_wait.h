#pragma once

// Polls a condition on the platform clock; for tests that wait for another
// thread to get somewhere.
#include "platform/os/clock.h"

#include <algorithm>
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

// The same, with a bound of `ms` of the host's time however fast the test
// runs the platform clock: for a bound that only a hang reaches.
inline bool WaitUntilOnHost(const std::function<bool()>& condition, DWORD ms, DWORD pollMs = 1) {
    const double scaled = static_cast<double>(ms) * std::max(1.0, Clock::Scale());
    return WaitUntil(condition, static_cast<DWORD>(std::min(scaled, static_cast<double>(INFINITE - 1))),
                     pollMs);
}

} // namespace platform::testing
