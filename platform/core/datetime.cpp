/*
 * Does the arithmetic behind dates and spans held as a double count of days with a status beside
 * it. Calendar parts are checked and turned into a day number on the way in; on the way out the
 * value is made linear, rounded to a second and split into parts again, which the getters, the
 * system time and the text form share. Adding, subtracting and ordering also go through the linear
 * form, because stored values before day 0 do not run in time order. Failure is reported through
 * the status or an error value, except for a bad archived status, which throws.
 */
#include "platform/core/datetime.h"

#include "platform/core/archive.h"
#include "platform/core/cstring.h"
#include "platform/core/exceptions.h"
#include "platform/os/clock.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double kSecondsPerDay = 86400.0;
// Added before rounding down, which makes the split round to the nearest second.
constexpr double kHalfSecond = 0.5 / kSecondsPerDay;
// Day numbers of 1 January 100 and 31 December 9999.
constexpr long long kFirstDay = -657434;
constexpr long long kLastDay = 2958465;
// Day 0 (30 December 1899) counted from 1 January 1970.
constexpr long long kDayZeroFromUnixEpoch = -25569;

// Days from 1 January 1970 in the proleptic Gregorian calendar, and back.
long long DaysFromCivil(long long year, int month, int day) {
    // The year is taken to start in March, so the leap day falls at its end and month lengths
    // follow one formula: (153 * m + 2) / 5 days precede month m, counted from March = 0, which
    // gives 31 for April. 1 January 1970 becomes year 1969, day of year 306, and comes out as 0.
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct Civil {
    long long year;
    int month;
    int day;
};

Civil CivilFromDays(long long days) {
    days += 719468;
    // The offset makes the division round down for negative days as well, so dayOfEra stays within
    // 0 to 146096.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    // The terms take out the leap days before dividing by 365. The last one matters on the final
    // day of an era alone: 146096 gives year 399 with it and 400 without it.
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shiftedMonth = (5 * dayOfYear + 2) / 153; // March = 0
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be 1 to 12, as it indexes the table.
int DaysInMonth(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The stored form counts days backwards before day 0 but times of day
// forwards; the linear form is plain days since day 0, fit for arithmetic,
// ordering and rounding.
double ToLinear(DATE date) {
    if (date >= 0) {
        return date;
    }
    // For -1.25 the whole part is -1 and the time 0.25, so the result is -0.75. Stored values
    // between -1 and 0 lie on day 0: -0.25 gives 0.25.
    const double day = std::ceil(date);
    return day + (day - date);
}

DATE FromLinear(double linear) {
    if (linear >= 0) {
        return linear;
    }
    // Undoes ToLinear: -0.75 has floor -1 and time 0.25, which gives -1.25.
    const double day = std::floor(linear);
    return day - (linear - day);
}

struct Parts {
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
    int dayOfWeek; // 0 = Sunday
    int dayOfYear; // 1 = 1 January
};

// The parts to the nearest second (a half second rounds up, in time), or
// none outside the years 100 to 9999 (also for NaN and infinities).
std::optional<Parts> SplitDate(DATE date) {
    const double linear = ToLinear(date) + kHalfSecond;
    // Written as a negated test so that NaN, which fails both comparisons, is rejected before the
    // cast to an integer. The half second is already included, so a time that would round up into
    // the year 10000 gives none.
    if (!(linear >= static_cast<double>(kFirstDay) && linear < static_cast<double>(kLastDay + 1))) {
        return std::nullopt;
    }
    // Rounding down, not towards zero, keeps the time of day positive before day 0: -0.75 is day
    // -1 at 06:00.
    const double dayFloor = std::floor(linear);
    const long long days = static_cast<long long>(dayFloor);
    // The fraction is below one day; the clamp guards the last rounding step.
    const int secondOfDay = std::min(static_cast<int>((linear - dayFloor) * kSecondsPerDay), 86399);
    const Civil civil = CivilFromDays(days + kDayZeroFromUnixEpoch);
    const int year = static_cast<int>(civil.year);
    // In the weekday, 7 is added after the first remainder because that can be negative: day -8
    // gives -2, then 5, a Friday.
    return Parts{year,
                 civil.month,
                 civil.day,
                 secondOfDay / 3600,
                 secondOfDay / 60 % 60,
                 secondOfDay % 60,
                 static_cast<int>(((days + 6) % 7 + 7) % 7), // day 0 was a Saturday
                 static_cast<int>(days + kDayZeroFromUnixEpoch - DaysFromCivil(year, 1, 1)) + 1};
}

// A result is null when an operand is, else invalid when an operand is.
template <class Status> Status Combine(Status a, Status b) {
    // Null is tested first so that it wins over invalid, whichever operand holds it.
    if (a == Status::null || b == Status::null) {
        return Status::null;
    }
    return a == Status::valid && b == Status::valid ? Status::valid : Status::invalid;
}

// Whole seconds of a span, rounded half away from zero; 0 for spans no
// clock could hold.
LONGLONG SpanSeconds(double days) {
    const double seconds = std::round(days * kSecondsPerDay);
    // The bound keeps the cast within 64 bits; NaN fails the comparison and gives 0 too.
    return std::fabs(seconds) < 9.0e15 ? static_cast<LONGLONG>(seconds) : 0;
}

} // namespace

COleDateTimeSpan::COleDateTimeSpan(LONG days, int hours, int minutes, int seconds) noexcept {
    SetDateTimeSpan(days, hours, minutes, seconds);
}

void COleDateTimeSpan::SetDateTimeSpan(LONG days, int hours, int minutes, int seconds) noexcept {
    // Parts are not range-checked but simply add up: 90 minutes count as 1.5 hours, and negative
    // parts subtract.
    m_span = days + (hours + (minutes + seconds / 60.0) / 60.0) / 24.0;
    m_status = valid;
}

LONG COleDateTimeSpan::GetDays() const noexcept {
    // The four part getters start from the same rounded second count, so their results fit
    // together. Division truncates towards zero: -1.5 days is -129600 seconds, giving -1 day and
    // -12 hours.
    return static_cast<LONG>(SpanSeconds(m_span) / 86400);
}

LONG COleDateTimeSpan::GetHours() const noexcept {
    return static_cast<LONG>(SpanSeconds(m_span) / 3600 % 24);
}

LONG COleDateTimeSpan::GetMinutes() const noexcept {
    return static_cast<LONG>(SpanSeconds(m_span) / 60 % 60);
}

LONG COleDateTimeSpan::GetSeconds() const noexcept {
    return static_cast<LONG>(SpanSeconds(m_span) % 60);
}

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& other) const noexcept {
    COleDateTimeSpan result(m_span + other.m_span);
    result.m_status = Combine(m_status, other.m_status);
    return result;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& other) const noexcept {
    // Negation carries the status along, so the addition combines both statuses as usual.
    return *this + -other;
}

COleDateTimeSpan COleDateTimeSpan::operator-() const noexcept {
    COleDateTimeSpan result(-m_span);
    result.m_status = m_status;
    return result;
}

std::partial_ordering operator<=>(const COleDateTimeSpan& a, const COleDateTimeSpan& b) noexcept {
    if (a.m_status != COleDateTimeSpan::valid || b.m_status != COleDateTimeSpan::valid) {
        return std::partial_ordering::unordered;
    }
    return a.m_span <=> b.m_span;
}

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second) noexcept {
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime::COleDateTime(const platform::SystemTime& time) noexcept {
    SetDateTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
}

COleDateTime COleDateTime::GetCurrentTime() {
    return COleDateTime(platform::Clock::GetLocalTime());
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) noexcept {
    // The month is tested before DaysInMonth is called; the short circuit keeps a bad month from
    // indexing outside its table.
    const bool partsValid = year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                            day <= DaysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
                            minute <= 59 && second >= 0 && second <= 59;
    if (!partsValid) {
        m_dt = 0;
        m_status = invalid;
        return 1;
    }
    const long long days = DaysFromCivil(year, month, day) - kDayZeroFromUnixEpoch;
    const double time = ((hour * 60 + minute) * 60 + second) / kSecondsPerDay;
    // Before day 0 the time is subtracted to give the stored form: 28 December 1899 18:00 is day
    // -2 and time 0.75, so -2.75.
    m_dt = days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
    m_status = valid;
    return 0;
}

namespace {

std::optional<Parts> PartsOf(const COleDateTime& date) {
    if (date.GetStatus() != COleDateTime::valid) {
        return std::nullopt;
    }
    return SplitDate(date.m_dt);
}

// Takes a pointer to the wanted member of Parts. Each call splits the date anew, so nothing cached
// can go stale when m_dt or the status is changed directly.
template <class Field> int PartOf(const COleDateTime& date, Field field) {
    const std::optional<Parts> parts = PartsOf(date);
    return parts ? (*parts).*field : AFX_OLE_DATETIME_ERROR;
}

} // namespace

int COleDateTime::GetYear() const noexcept {
    return PartOf(*this, &Parts::year);
}

int COleDateTime::GetMonth() const noexcept {
    return PartOf(*this, &Parts::month);
}

int COleDateTime::GetDay() const noexcept {
    return PartOf(*this, &Parts::day);
}

int COleDateTime::GetHour() const noexcept {
    return PartOf(*this, &Parts::hour);
}

int COleDateTime::GetMinute() const noexcept {
    return PartOf(*this, &Parts::minute);
}

int COleDateTime::GetSecond() const noexcept {
    return PartOf(*this, &Parts::second);
}

int COleDateTime::GetDayOfWeek() const noexcept {
    const std::optional<Parts> parts = PartsOf(*this);
    // Does not use PartOf, since adding 1 to its error value would turn -1 into 0.
    return parts ? parts->dayOfWeek + 1 : AFX_OLE_DATETIME_ERROR;
}

int COleDateTime::GetDayOfYear() const noexcept {
    return PartOf(*this, &Parts::dayOfYear);
}

bool COleDateTime::GetAsSystemTime(platform::SystemTime& time) const noexcept {
    const std::optional<Parts> parts = PartsOf(*this);
    if (!parts) {
        return false;
    }
    time.wYear = static_cast<WORD>(parts->year);
    time.wMonth = static_cast<WORD>(parts->month);
    time.wDayOfWeek = static_cast<WORD>(parts->dayOfWeek);
    time.wDay = static_cast<WORD>(parts->day);
    time.wHour = static_cast<WORD>(parts->hour);
    time.wMinute = static_cast<WORD>(parts->minute);
    time.wSecond = static_cast<WORD>(parts->second);
    time.wMilliseconds = 0;
    return true;
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const noexcept {
    // The sum must be taken in linear form: -1.25 plus half a day is -0.75 + 0.5 = -0.25, stored
    // as -1.75, which is 18:00 on the same day. Adding to the stored value would land on day 0.
    COleDateTime result(FromLinear(ToLinear(m_dt) + span.m_span));
    result.m_status = Combine(m_status, static_cast<DateTimeStatus>(span.m_status));
    // Trying the split is the range check. It runs for valid results alone, so a null status is
    // not overwritten by invalid.
    if (result.m_status == valid && !SplitDate(result.m_dt)) {
        result.m_status = invalid;
    }
    return result;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const noexcept {
    return *this + -span;
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const noexcept {
    COleDateTimeSpan result(ToLinear(m_dt) - ToLinear(other.m_dt));
    result.m_status = static_cast<COleDateTimeSpan::DateTimeSpanStatus>(Combine(m_status, other.m_status));
    return result;
}

std::partial_ordering operator<=>(const COleDateTime& a, const COleDateTime& b) noexcept {
    if (a.m_status != COleDateTime::valid || b.m_status != COleDateTime::valid) {
        return std::partial_ordering::unordered;
    }
    // Stored values would order wrongly within a day before day 0: -1.25 is earlier than -1.75,
    // and the linear values -0.75 and -0.25 show it.
    return ToLinear(a.m_dt) <=> ToLinear(b.m_dt);
}

CArchive& operator<<(CArchive& ar, const COleDateTime& date) {
    return ar << static_cast<LONG>(date.m_status) << date.m_dt;
}

CArchive& operator>>(CArchive& ar, COleDateTime& date) {
    LONG status = 0;
    DATE value = 0;
    // Both values are read into locals first, so the date keeps its old content if the status is
    // rejected or reading throws.
    ar >> status;
    if (status < COleDateTime::valid || status > COleDateTime::null) {
        throw CArchiveException(CArchiveException::genericException);
    }
    ar >> value;
    date.m_status = static_cast<COleDateTime::DateTimeStatus>(status);
    date.m_dt = value;
    return ar;
}

CString COleDateTime::Format() const {
    if (m_status == null) {
        return CString();
    }
    // The year also serves as the range test: the getters share one split, so when it succeeds the
    // others do too.
    const int year = GetYear();
    if (m_status != valid || year == AFX_OLE_DATETIME_ERROR) {
        return CString(u"Invalid DateTime");
    }
    CString text;
    text.Format(u"%d/%d/%d", GetMonth(), GetDay(), year);
    const int hour = GetHour();
    const int minute = GetMinute();
    const int second = GetSecond();
    // These are rounded parts, so a time within half a second of midnight also prints as a date
    // alone.
    if (hour != 0 || minute != 0 || second != 0) {
        // Hours 0 and 12 both show as 12, and 13 shows as 1; the AM or PM mark lets ParseDateTime
        // tell them apart.
        const int clockHour = hour % 12 == 0 ? 12 : hour % 12;
        text.AppendFormat(u" %d:%02d:%02d %s", clockHour, minute, second, hour < 12 ? u"AM" : u"PM");
    }
    return text;
}
