#pragma once

// The one clock of the system: ticks, sleeps, timed waits and the local date
// and time all come from here, so that a single time scale (environment
// variable QXCTOC_TIME_SCALE, default 1) lets simulations run hours in minutes.
// Platform time = start + scale x host time elapsed. Setting the device's
// clock moves an offset from the host's clock, which is never touched. The
// offset is a hosting setting in the registry (value "DeviceTimeOffsetMs" of
// the hosting key, platform/os/hosting_settings.h), so that every process of
// the device and every restart agree on one time: a process takes it in
// when it first reads the date and time, and again within a second of
// another process changing it.
#include "platform/os/wintypes.h"

#include <chrono>
#include <cstdint>

// A time-out that never expires.
inline constexpr DWORD INFINITE = 0xFFFFFFFFu;

namespace platform {

// A calendar date and time of day in the shape the device's code uses.
struct SystemTime {
    WORD wYear = 0;
    WORD wMonth = 0;     // 1..12
    WORD wDayOfWeek = 0; // 0 = Sunday
    WORD wDay = 0;       // 1..31
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

class Clock {
public:
    // Milliseconds of platform time, wrapping around after 2^32.
    static DWORD GetTickCount();

    // Sleeps for ms of platform time; INFINITE never returns.
    static void Sleep(DWORD ms);

    // The host instant at which ms of platform time from now will have passed,
    // for waits on host condition variables. INFINITE gives time_point::max().
    static std::chrono::steady_clock::time_point HostDeadline(DWORD ms);

    // The platform span after which both ms of platform time and ms of host
    // time have passed, at the scale in force: for a time-out that guards
    // against a hang of work the time scale does not speed up (the
    // processor's, a file's), which a fast clock would otherwise end while
    // the work still goes on. INFINITE stays INFINITE.
    static DWORD WithHostFloor(DWORD ms);

    // The local date and time of the device (host time zone).
    static SystemTime GetLocalTime();

    // Moves the device's date and time; false (nothing changed) when a field
    // is out of range or the setting cannot be stored. wDayOfWeek is
    // ignored. Ticks are not affected.
    static bool SetLocalTime(const SystemTime& time);

    // Seconds since 1970-01-01 00:00 UTC by the device's clock.
    static std::int64_t UnixTime();

    // The time scale in force (platform seconds per host second).
    static double Scale();

    // Tests only: change the scale from now on (platform time stays
    // continuous); values outside 0.001 to 1000000 are ignored, as they are
    // in QXCTOC_TIME_SCALE.
    static void SetScaleForTesting(double scale);

    // Tests only: make GetTickCount() return `tick` now and count on from it.
    static void SetTickForTesting(DWORD tick);
};

} // namespace platform
