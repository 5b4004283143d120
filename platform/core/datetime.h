#pragma once

// Calendar dates with time of day as the device stores them: days since
// 30 December 1899 in a double, the fraction being the time of day. Before
// that day the whole part counts backwards while the fraction still counts
// forwards (-1.25 is 29 December 1899 06:00).
#include "platform/core/time_span.h"
#include "platform/os/wintypes.h"

#include <compare>

namespace platform {
struct SystemTime;
}
class CArchive;
class CString;

using DATE = double;

// What the part getters of a date that is not valid return.
inline constexpr int AFX_OLE_DATETIME_ERROR = -1;

// A signed span of days (fractions are times of day).
class COleDateTimeSpan {
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTimeSpan() noexcept = default;
    COleDateTimeSpan(double days) noexcept : m_span(days) {}
    COleDateTimeSpan(LONG days, int hours, int minutes, int seconds) noexcept;

    void SetDateTimeSpan(LONG days, int hours, int minutes, int seconds) noexcept;
    DateTimeSpanStatus GetStatus() const noexcept { return m_status; }
    void SetStatus(DateTimeSpanStatus status) noexcept { m_status = status; }

    // Parts of the span rounded to the nearest second; negative spans give
    // negative parts.
    LONG GetDays() const noexcept;
    LONG GetHours() const noexcept;
    LONG GetMinutes() const noexcept;
    LONG GetSeconds() const noexcept;
    double GetTotalDays() const noexcept { return m_span; }
    double GetTotalHours() const noexcept { return m_span * 24; }
    double GetTotalMinutes() const noexcept { return m_span * 24 * 60; }
    double GetTotalSeconds() const noexcept { return m_span * 24 * 60 * 60; }

    // A result is null when an operand is null, else invalid when one is.
    COleDateTimeSpan operator+(const COleDateTimeSpan& other) const noexcept;
    COleDateTimeSpan operator-(const COleDateTimeSpan& other) const noexcept;
    COleDateTimeSpan operator-() const noexcept;
    COleDateTimeSpan& operator+=(const COleDateTimeSpan& other) noexcept { return *this = *this + other; }
    COleDateTimeSpan& operator-=(const COleDateTimeSpan& other) noexcept { return *this = *this - other; }

    // Equal when status and span are; ordered only when both are valid
    // (otherwise every ordering comparison is false).
    friend bool operator==(const COleDateTimeSpan&, const COleDateTimeSpan&) = default;
    friend std::partial_ordering operator<=>(const COleDateTimeSpan& a, const COleDateTimeSpan& b) noexcept;

    double m_span = 0;
    DateTimeSpanStatus m_status = valid;
};

class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    // The zero date (30 December 1899 00:00), valid.
    COleDateTime() noexcept = default;
    COleDateTime(DATE date) noexcept : m_dt(date) {}
    // Years 100 to 9999; a part out of range (also a day beyond the length
    // of the month) makes the date invalid.
    COleDateTime(int year, int month, int day, int hour, int minute, int second) noexcept;
    // Milliseconds are dropped.
    COleDateTime(const platform::SystemTime& time) noexcept;

    // The device's local date and time to the whole second.
    static COleDateTime GetCurrentTime();

    // 0 when the parts form a valid date (status valid), 1 otherwise
    // (status invalid, date 0).
    int SetDateTime(int year, int month, int day, int hour, int minute, int second) noexcept;
    int SetDate(int year, int month, int day) noexcept { return SetDateTime(year, month, day, 0, 0, 0); }
    // The time of day on the zero date.
    int SetTime(int hour, int minute, int second) noexcept {
        return SetDateTime(1899, 12, 30, hour, minute, second);
    }

    DateTimeStatus GetStatus() const noexcept { return m_status; }
    void SetStatus(DateTimeStatus status) noexcept { m_status = status; }

    // Parts rounded to the nearest second; AFX_OLE_DATETIME_ERROR when the
    // status is not valid or the date lies outside the years 100 to 9999.
    int GetYear() const noexcept;
    int GetMonth() const noexcept;
    int GetDay() const noexcept;
    int GetHour() const noexcept;
    int GetMinute() const noexcept;
    int GetSecond() const noexcept;
    int GetDayOfWeek() const noexcept; // 1 = Sunday .. 7 = Saturday
    int GetDayOfYear() const noexcept; // 1 = 1 January

    // False (time untouched) when the parts cannot be taken; wDayOfWeek
    // counts from 0 = Sunday, wMilliseconds is 0.
    bool GetAsSystemTime(platform::SystemTime& time) const noexcept;

    // The default text of the device's locale: "M/D/YYYY H:MM:SS AM" on a
    // 12-hour clock, the date alone at midnight; an empty text when null and
    // "Invalid DateTime" when invalid (or outside the years 100 to 9999).
    CString Format() const;
    // Reads the text Format makes, and nothing else: "M/D/YYYY", optionally
    // followed by " H:MM:SS AM" or " H:MM:SS PM" (hour 1 to 12). The same
    // text on every device, whatever its locale. False (status invalid, date
    // 0) for any other text or a date that does not exist.
    bool ParseDateTime(const CString& text) noexcept;

    // Results outside the years 100 to 9999 are invalid; statuses combine
    // as for spans.
    COleDateTime operator+(const COleDateTimeSpan& span) const noexcept;
    COleDateTime operator-(const COleDateTimeSpan& span) const noexcept;
    COleDateTime& operator+=(const COleDateTimeSpan& span) noexcept { return *this = *this + span; }
    COleDateTime& operator-=(const COleDateTimeSpan& span) noexcept { return *this = *this - span; }
    COleDateTimeSpan operator-(const COleDateTime& other) const noexcept;

    // Equal when status and date are; ordered in time only when both are
    // valid (otherwise every ordering comparison is false).
    friend bool operator==(const COleDateTime&, const COleDateTime&) = default;
    friend std::partial_ordering operator<=>(const COleDateTime& a, const COleDateTime& b) noexcept;

    DATE m_dt = 0;
    DateTimeStatus m_status = valid;
};

// Archive form: the status as a 32-bit value (0 valid, 1 invalid, 2 null),
// then the date as an 8-byte double. Loading any other status throws
// CArchiveException.
CArchive& operator<<(CArchive& ar, const COleDateTime& date);
CArchive& operator>>(CArchive& ar, COleDateTime& date);
