#pragma once

// The maintenance procedures' timed waits: against a deadline on the system
// tick, in steps of at most a second, so a wait follows the platform clock
// however it moves.
#include <algorithm>

#include "platform/os/clock.h"

namespace maintenance {

inline void Wait(DWORD ms) {
    const DWORD start = platform::Clock::GetTickCount();
    for (;;) {
        const DWORD elapsed = platform::Clock::GetTickCount() - start;
        if (elapsed >= ms) {
            return;
        }
        platform::Clock::Sleep(std::min<DWORD>(1000, ms - elapsed));
    }
}

} // namespace maintenance
