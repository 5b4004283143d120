/*
 * Converts between fixed-width colon-separated text and time spans. The validators share one digit
 * reader, add the range limits and hand out the parts. The parsers build a span from those parts,
 * and the formatters write one back as text.
 */
#include "shared_types/status/time_span_ext.h"

#include <initializer_list>

namespace {

// The numbers of a text of two-digit fields joined by colons ("hh:mm:ss",
// "mm:ss", "hh:mm"); false unless every digit and colon is in its place.
bool ReadFields(const CString& text, std::initializer_list<int*> fields) {
    const int count = static_cast<int>(fields.size());
    // Each field takes two digits and a colon, except the last, which has no colon: three fields
    // need 8 characters, two need 5. This also keeps the indexing below inside the text.
    if (text.GetLength() != count * 3 - 1) {
        return false;
    }
    int index = 0;
    for (int* field : fields) {
        const TCHAR tens = text[index * 3];
        const TCHAR units = text[index * 3 + 1];
        if (tens < u'0' || tens > u'9' || units < u'0' || units > u'9') {
            return false;
        }
        if (index + 1 < count && text[index * 3 + 2] != u':') {
            return false;
        }
        *field = (tens - u'0') * 10 + (units - u'0');
        ++index;
    }
    return true;
}

void Store(int* out, int value) {
    if (out != nullptr) {
        *out = value;
    }
}

} // namespace

// Widened before multiplying so that large hour counts don't overflow int. Parts aren't
// range-checked: (0, 90, 0) gives 5400 seconds.
CTimeSpanExt::CTimeSpanExt(int hours, int minutes, int seconds)
    : CTimeSpan(static_cast<LONGLONG>(hours) * 3600 + static_cast<LONGLONG>(minutes) * 60 + seconds) {}

int CTimeSpanExt::ValidateHMS(const CString& text, int* hours, int* minutes, int* seconds) {
    // Read into locals first, because ReadFields may fill some fields before it fails.
    int h = 0, m = 0, s = 0;
    if (!ReadFields(text, {&h, &m, &s}) || m > 59 || s > 59) {
        return 0;
    }
    Store(hours, h);
    Store(minutes, m);
    Store(seconds, s);
    return 1;
}

int CTimeSpanExt::ValidateMS(const CString& text, int* minutes, int* seconds) {
    int m = 0, s = 0;
    if (!ReadFields(text, {&m, &s}) || m > 59 || s > 59) {
        return 0;
    }
    Store(minutes, m);
    Store(seconds, s);
    return 1;
}

int CTimeSpanExt::ValidateHM(const CString& text, int* hours, int* minutes) {
    int h = 0, m = 0;
    // Hours are limited only by their two digits, so "99:59" passes.
    if (!ReadFields(text, {&h, &m}) || m > 59) {
        return 0;
    }
    Store(hours, h);
    Store(minutes, m);
    return 1;
}

CTimeSpanExt CTimeSpanExt::ParseHMS(const CString& text) {
    int h = 0, m = 0, s = 0;
    // Invalid text and "00:00:00" both give a zero span; only ValidateHMS tells them apart.
    return ValidateHMS(text, &h, &m, &s) ? CTimeSpanExt(h, m, s) : CTimeSpanExt();
}

CTimeSpanExt CTimeSpanExt::ParseMS(const CString& text) {
    int m = 0, s = 0;
    return ValidateMS(text, &m, &s) ? CTimeSpanExt(0, m, s) : CTimeSpanExt();
}

CTimeSpanExt CTimeSpanExt::ParseHM(const CString& text) {
    int h = 0, m = 0;
    return ValidateHM(text, &h, &m) ? CTimeSpanExt(h, m, 0) : CTimeSpanExt();
}

CString CTimeSpanExt::FormatHMS() const {
    CString text;
    text.Format(_T("%02lld:%02d:%02d"), GetTotalHours(), GetMinutes(), GetSeconds());
    return text;
}

// Whole hours are dropped: 01:05:30 gives "05:30".
CString CTimeSpanExt::FormatMS() const {
    CString text;
    text.Format(_T("%02d:%02d"), GetMinutes(), GetSeconds());
    return text;
}

CString CTimeSpanExt::FormatHM() const {
    CString text;
    // Seconds are cut off, not rounded: 01:59:59 gives "01:59".
    text.Format(_T("%02lld:%02d"), GetTotalHours(), GetMinutes());
    return text;
}
