#pragma once

// A time span with the text forms hours:minutes:seconds, minutes:seconds and
// hours:minutes, for durations and clock times held in records.
#include "platform/core/cstring.h"
#include "platform/core/time_span.h"

class CTimeSpanExt : public CTimeSpan {
public:
    CTimeSpanExt() = default;
    CTimeSpanExt(int hours, int minutes, int seconds);
    CTimeSpanExt(const CTimeSpan& span) : CTimeSpan(span) {}
    CTimeSpanExt(const CTimeSpanExt&) = default;
    CTimeSpanExt& operator=(const CTimeSpanExt&) = default;
    virtual ~CTimeSpanExt() = default;

    // 1 when the text is "hh:mm:ss" (digits and colons in their places,
    // minutes and seconds below 60), storing the parts in the non-null
    // out-pointers; 0 otherwise, out-values untouched.
    static int ValidateHMS(const CString& text, int* hours, int* minutes, int* seconds);
    // "mm:ss", both below 60.
    static int ValidateMS(const CString& text, int* minutes, int* seconds);
    // "hh:mm", minutes below 60.
    static int ValidateHM(const CString& text, int* hours, int* minutes);

    // The span of a valid text, else a zero span.
    static CTimeSpanExt ParseHMS(const CString& text);
    static CTimeSpanExt ParseMS(const CString& text);
    static CTimeSpanExt ParseHM(const CString& text);

    // Hours are the total hours, so a span of a day or more keeps them
    // ("25:00:00"); minutes and seconds are within their hour and minute.
    CString FormatHMS() const;
    CString FormatMS() const;
    CString FormatHM() const;
};
