#pragma once

// The CRDS analyser's month table: turns a day of the year (from 0) into
// the month, the day in the month (from 0) and the month's short name. The
// year is fixed, so February always counts 28 days. No lock.
#include "platform/core/array.h"
#include "platform/core/cstring.h"

struct RingdownMonthInfo {
    CString strMonth;
    int nDays = 0;
};

class CRingdownDateTime {
public:
    CRingdownDateTime();
    virtual ~CRingdownDateTime() = default;
    CRingdownDateTime(const CRingdownDateTime&) = delete;
    CRingdownDateTime& operator=(const CRingdownDateTime&) = delete;

    // Empties the table and fills it with the twelve months.
    void Initialize();
    static int IsLeapYear(int year);
    // The outputs stay as they were for a day of 365 or more, or negative.
    void GetMonthAndDays(int dayOfYear, int& month, int& day, CString& monthName) const;

private:
    CArray<RingdownMonthInfo> m_months;
};
