#pragma once

// The report template engine: a template text with its literal tokens and
// marked sections, filled value by value and section by section, then printed
// line by line. A printed line holds 38 columns.
//
// Values never become template text: every value placed by a replacement has
// its "$" and "#" held as private characters until printing, so a later
// token or marker search cannot find anything inside a value.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/enums.h"

class CSerialPrinter;

class CReportSection {
public:
    static constexpr int kLineColumns = 38;
    // The most blanks that right alignment puts before a value.
    static constexpr int kMaxPadding = 13;

    CReportSection() = default;
    CReportSection(CString text, CString startMarker, CString endMarker);
    CReportSection(const CReportSection&) = default;
    CReportSection& operator=(const CReportSection&) = default;
    virtual ~CReportSection() = default;

    CString GetText() const { return m_strText; }
    CString GetStartMarker() const { return m_strStartMarker; }
    CString GetEndMarker() const { return m_strEndMarker; }

    // The text after the first start marker up to the first end marker that
    // follows it; empty when either is missing.
    static CString GetTextBetweenMarkers(const CString& source, const CString& startMarker,
                                         const CString& endMarker);
    CReportSection GetSection(const CString& startMarker, const CString& endMarker) const;
    // 1 when the row has this record's markers and its text was appended, else 0.
    int AppendSection(const CReportSection& row);
    // Puts the section's text in place of its marked block (markers included);
    // the number of blocks replaced.
    int ReplaceSection(const CReportSection& section);

    // Width 1 or more: the value right-aligned in that width (a longer value
    // is placed whole). Width below 1: laid out from the token's column and
    // wrapped at column 38; -1 when the token lies beyond the line.
    int ReplaceToken(const CString& token, const CString& value, int width);
    int ReplaceTokenByFlag(const CString& token, int flag, UINT idSet, UINT idClear);
    int ReplaceTokenWithDouble(const CString& token, double value, const char16_t* format);
    int ReplaceTokenWithLong(const CString& token, LONG value, const char16_t* format);
    int ReplaceTokenWithFloat(const CString& token, float value, const char16_t* format);
    int ReplaceTokenWithNumber(const CString& token, int value);
    int ReplaceTokenWithVolume(const CString& token, double microlitres, VolUnits units, int width);
    int ReplaceTokenWithConcentration(const CString& token, double ppb, ConcUnits units, int width);
    int ReplaceVolumeUnitToken(const CString& token, VolUnits units);
    int ReplaceConcUnitToken(const CString& token, ConcUnits units);

    // Sends every non-empty line; the text is used up.
    void PrintReport(CSerialPrinter& printer);

private:
    int LayOutFree(const CString& token, const CString& value);

    CString m_strStartMarker;
    CString m_strEndMarker;
    CString m_strText;
};

// Appends the template's text (Windows-1252, CR LF) to `text`: 0 read, -1 the
// file cannot be opened, -2 it cannot be read or is no template (empty, over
// 1 MiB, binary, or cut short of its last line end). A byte without a
// character of the code page reads as U+FFFD.
int ReadReportTemplate(const CString& path, CString& text);

// A value typed by a user or read from a file, made safe for a report line:
// control characters and DEL removed, the printer's bold marks "~" and "^"
// replaced by "?", so that only templates switch bold.
CString ReportValue(const CString& text);
