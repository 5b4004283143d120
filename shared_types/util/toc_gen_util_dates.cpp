// Date and time stamps, and the date-time forms of texts.
#include "platform/core/number_parse.h"
#include "shared_types/util/civil_time.h"
#include "shared_types/util/text_ids.h"
#include "shared_types/util/toc_gen_util.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr const char16_t* kMonthNames[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                           u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

// Change stamps count seconds from here; they fit 32 bits until 2068 and
// start again from 1 after that (or for a clock set that far ahead).
constexpr platform::SystemTime kStampEpoch{2000, 1, 6, 1, 0, 0, 0, 0};
constexpr std::int64_t kLastStamp = 0x7FFFFFFF;

int DaysOfMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Every form checks its parts the same way; a day beyond the month's length
// is as invalid as day 32.
bool IsValidDateTime(int year, int month, int day, int hour, int minute, int second) {
    return year >= 0 && month >= 1 && month <= 12 && day >= 1 && day <= DaysOfMonth(year, month) &&
           hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// The hour on a 12-hour clock, with the AM or PM text.
int Hour12(int hour, CString& half) {
    half = TOCGenUtil::LoadStringW(hour < 12 ? kTextIds.am : kTextIds.pm);
    return hour % 12 == 0 ? 12 : hour % 12;
}

struct DateParts {
    int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
};

// The parts of a date through its system-time form; all -1 when invalid.
DateParts PartsOf(const COleDateTime& date) {
    platform::SystemTime time;
    if (!date.GetAsSystemTime(time)) {
        return DateParts();
    }
    return DateParts{time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond};
}

// The text up to `separator` from `pos`, moving `pos` past it; the rest of
// the text when the separator is missing.
CString NextPart(const CString& text, TCHAR separator, int& pos) {
    if (pos < 0 || pos > text.GetLength()) {
        return CString();
    }
    const int end = text.Find(separator, pos);
    const int stop = end < 0 ? text.GetLength() : end;
    CString part = text.Mid(pos, stop - pos);
    pos = end < 0 ? text.GetLength() + 1 : end + 1;
    return part;
}

} // namespace

int TOCGenUtil::GetShortDTS() {
    // Readers compare stamps only for equality, so each call must give a new
    // value: seconds of the local time, pushed past the last value handed out.
    static std::atomic<int> last{0};
    const std::int64_t seconds = LocalSeconds(platform::Clock::GetLocalTime()) - LocalSeconds(kStampEpoch);
    const std::int64_t now = std::max<std::int64_t>(seconds, 0) % kLastStamp + 1;
    int previous = last.load();
    int next = 0;
    do {
        next = static_cast<int>(now > previous ? now : previous % kLastStamp + 1);
    } while (!last.compare_exchange_weak(previous, next));
    return next;
}

CString TOCGenUtil::GetTimeStamp() {
    const platform::SystemTime now = platform::Clock::GetLocalTime();
    CString text;
    text.Format(_T("%04d%02d%02d%02d%02d%02d%03d"), now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                now.wSecond, now.wMilliseconds);
    return text;
}

int TOCGenUtil::FormatDateTime(const SYSTEMTIME& time, CString& text) {
    text.Empty();
    if (!IsValidDateTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, 0)) {
        return -1;
    }
    CString half;
    const int hour = Hour12(time.wHour, half);
    text.Format(_T("%02d/%02d/%4d %02d:%02d %s"), time.wMonth, time.wDay, time.wYear, hour, time.wMinute,
                half);
    return 0;
}

CString TOCGenUtil::FormatDateTime(int year, int month, int day, int hour, int minute) {
    CString text;
    if (IsValidDateTime(year, month, day, hour, minute, 0)) {
        CString half;
        const int hour12 = Hour12(hour, half);
        text.Format(_T("%s %02d, %4d; %02d:%02d %s"), kMonthNames[month - 1], day, year, hour12, minute,
                    half);
    }
    return text;
}

CString TOCGenUtil::FormatDateTime(int year, int month, int day, int hour, int minute, int second) {
    CString text;
    if (IsValidDateTime(year, month, day, hour, minute, second)) {
        CString half;
        const int hour12 = Hour12(hour, half);
        text.Format(_T("%s %02d, %4d; %02d:%02d:%02d %s"), kMonthNames[month - 1], day, year, hour12, minute,
                    second, half);
    }
    return text;
}

int TOCGenUtil::FormatDateTime(COleDateTime& time, CString& text) {
    text.Empty();
    const DateParts parts = PartsOf(time);
    if (!IsValidDateTime(parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second)) {
        return -1;
    }
    CString half;
    const int hour12 = Hour12(parts.hour, half);
    text.Format(_T("%s %02d, %4d; %02d-%02d-%02d %s"), kMonthNames[parts.month - 1], parts.day, parts.year,
                hour12, parts.minute, parts.second, half);
    return 0;
}

CString TOCGenUtil::FormatDateTime(COleDateTime& time) {
    const DateParts parts = PartsOf(time);
    return FormatDateTime(parts.year, parts.month, parts.day, parts.hour, parts.minute);
}

CString TOCGenUtil::GetSTDDateTimeString(COleDateTime time) {
    const DateParts parts = PartsOf(time);
    CString text;
    text.Format(_T("%d/%d/%d %d:%d:%d"), parts.year, parts.month, parts.day, parts.hour, parts.minute,
                parts.second);
    return text;
}

COleDateTime TOCGenUtil::ParseSTDDateTimeString(CString text) {
    int pos = 0;
    const CString year = NextPart(text, u'/', pos);
    const CString month = NextPart(text, u'/', pos);
    const CString day = NextPart(text, u' ', pos);
    const CString hour = NextPart(text, u':', pos);
    const CString minute = NextPart(text, u':', pos);
    const CString second = pos <= text.GetLength() ? text.Mid(pos) : CString();
    return COleDateTime(_wtoi(year), _wtoi(month), _wtoi(day), _wtoi(hour), _wtoi(minute), _wtoi(second));
}

int TOCGenUtil::GetMaxMonthDay(const SYSTEMTIME& date) {
    return DaysOfMonth(date.wYear, date.wMonth);
}

void TOCGenUtil::Convert24To12Time(SYSTEMTIME& time, AMPM& half) {
    if (time.wHour > 23) {
        return;
    }
    half = time.wHour < 12 ? AMPM_AM : AMPM_PM;
    time.wHour = static_cast<WORD>(time.wHour % 12 == 0 ? 12 : time.wHour % 12);
}
