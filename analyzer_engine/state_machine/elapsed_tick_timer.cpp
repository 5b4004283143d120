/*
 * Measures a span by storing the tick at Start and subtracting it from the current one.
 */
#include "analyzer_engine/state_machine/elapsed_tick_timer.h"

#include "platform/os/clock.h"

void CElapsedTickTimer::Start() {
    m_dwStartTick = platform::Clock::GetTickCount();
}

DWORD CElapsedTickTimer::GetElapsed() const {
    return platform::Clock::GetTickCount() - m_dwStartTick;
}
