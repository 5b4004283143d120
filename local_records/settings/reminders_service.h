#pragma once

// The recalibration and fresh-reagent reminders. The service class is the
// reminders page service (unnamed_config_services.h); its checks count whole
// 24-hour periods between two local date-times, not calendar days.
#include "local_records/settings/unnamed_config_services.h"
#include "platform/core/datetime.h"

#include <optional>

namespace reminders {

// The whole days from date to now, the span rounded to the nearest second
// first (a negative span counts towards zero). Nothing for an invalid date.
std::optional<LONG> AgeInDays(const COleDateTime& now, const COleDateTime& date);

// True when the date is at least the frequency's interval (1, 7, 14 or 30
// days) old. Never for another frequency, a date in the future or an
// invalid date.
bool IsOverdue(ReminderFrequency frequency, const COleDateTime& now, const COleDateTime& date);

} // namespace reminders
