#pragma once

// Calendar arithmetic on the device's local time.
#include "platform/os/clock.h"

#include <cstdint>

// Seconds from 1970-01-01 00:00 to the given local date and time, counted as
// if every day had 86400 seconds, so that local times can be compared and
// subtracted. Milliseconds are dropped.
std::int64_t LocalSeconds(const platform::SystemTime& time);

// The day of the week of such a count: 0 Sunday to 6 Saturday.
int DayOfWeek(std::int64_t localSeconds);

inline constexpr std::int64_t kSecondsPerDay = 86400;
