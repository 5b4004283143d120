#pragma once

// A millisecond stopwatch on the platform tick: started once, read once.
#include "platform/os/wintypes.h"

class CElapsedTickTimer {
public:
    CElapsedTickTimer() = default;
    virtual ~CElapsedTickTimer() = default;

    // Takes the current tick as the start.
    void Start();
    // Ticks since Start as an unsigned 32-bit difference, so a wrap of the
    // tick counter between the two calls still gives the right span.
    DWORD GetElapsed() const;

private:
    DWORD m_dwStartTick = 0;
};
