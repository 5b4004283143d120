/*
 * Finds the month of a day number by adding up month lengths from a table that the constructor
 * fills, until the running total passes the day.
 */
#include "analyzer_engine/peripherals/ringdown_date_time.h"

namespace {

// The year the table is read for: not a leap year.
constexpr int kTableYear = 2009;
constexpr int kFebruary = 1; // index in the table

} // namespace

CRingdownDateTime::CRingdownDateTime() {
    Initialize();
}

void CRingdownDateTime::Initialize() {
    static const RingdownMonthInfo kMonths[] = {
        {_T("Jan"), 31}, {_T("Feb"), 28}, {_T("Mar"), 31}, {_T("Apr"), 30}, {_T("May"), 31}, {_T("Jun"), 30},
        {_T("Jul"), 31}, {_T("Aug"), 31}, {_T("Sep"), 30}, {_T("Oct"), 31}, {_T("Nov"), 30}, {_T("Dec"), 31},
    };
    // Emptied first, so that a repeated call does not append a second set of months.
    m_months.RemoveAll();
    for (const RingdownMonthInfo& month : kMonths) {
        m_months.Add(month);
    }
}

int CRingdownDateTime::IsLeapYear(int year) {
    return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 1 : 0;
}

// Compared as unsigned numbers, a negative day is past every month.
void CRingdownDateTime::GetMonthAndDays(int dayOfYear, int& month, int& day, CString& monthName) const {
    unsigned before = 0;
    for (INT_PTR index = 0; index < m_months.GetSize(); ++index) {
        const RingdownMonthInfo& info = m_months[index];
        const unsigned days = static_cast<unsigned>(info.nDays) +
                              (index == kFebruary ? static_cast<unsigned>(IsLeapYear(kTableYear)) : 0u);
        // The comparison is strict because days count from 0. Day 30 is still January (31 > 30);
        // day 31 is not, and gives month 2, day 0. Day 364 gives month 12, day 30, as 334 days
        // precede December.
        if (before + days > static_cast<unsigned>(dayOfYear)) {
            month = static_cast<int>(index) + 1;
            day = dayOfYear - static_cast<int>(before);
            monthName = info.strMonth;
            return;
        }
        before += days;
    }
}
