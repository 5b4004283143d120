#pragma once

// A wait for bytes from the device at the other end of a serial line. Its
// limit counts in platform time, like every wait of the system, but it does
// not end before min(limit, kReplyHostFloorMs) of host time has passed.
//
// Why: the bytes of the simulated line take platform time (its pacing is
// scaled), but the device behind it answers in host time: its thread has to
// be scheduled and run, which no time scale speeds up. At scale s a limit in
// platform time alone leaves the device 1/s of it (50 ms of a 500 ms limit at
// 10), so a board thread held off the processor that long on a loaded host
// looked silent and aborted a run. At scale 1 the wait is the limit itself;
// a device that never answers still times out, only never sooner in host
// time than it would at scale 1, up to the floor.
#include <chrono>

#include "platform/os/clock.h"

namespace platform {

inline constexpr DWORD kReplyHostFloorMs = 250;

class ReplyWait {
public:
    // Starts a wait of limitMs platform milliseconds (INFINITE: no end) now.
    explicit ReplyWait(DWORD limitMs);

    // Platform milliseconds to wait for input before looking again (for
    // SerialPort::WaitForInput); 0 once the wait is over.
    DWORD LeftMs() const;

private:
    DWORD m_limitMs;
    DWORD m_startTick;
    std::chrono::steady_clock::time_point m_hostEnd;
};

} // namespace platform
