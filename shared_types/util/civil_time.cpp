/*
 * Turns dates into day and second counts from 1970-01-01, and such counts back into weekdays.
 */
#include "shared_types/util/civil_time.h"

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Years start in March here, so a leap day falls at the year's end.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

} // namespace

std::int64_t LocalSeconds(const platform::SystemTime& time) {
    return DaysFromCivil(time.wYear, time.wMonth, time.wDay) * kSecondsPerDay + time.wHour * 3600 +
           time.wMinute * 60 + time.wSecond;
}

int DayOfWeek(std::int64_t localSeconds) {
    std::int64_t days = localSeconds / kSecondsPerDay;
    // Division rounds toward zero, so -1 second would land on day 0; stepping back gives day -1,
    // and (-1 + 11) % 7 = 3, Wednesday.
    if (localSeconds % kSecondsPerDay < 0) {
        --days;
    }
    // 1970-01-01 was a Thursday.
    return static_cast<int>(((days % 7) + 11) % 7);
}
