#pragma once

// One export line under construction: fields joined by the separator, the
// last one ended by LF. Texts inside quotes are made safe for spreadsheets:
// a double quote is doubled and a line end or other control character becomes
// a blank, so a quoted field never breaks the line or the record. Texts that
// come from outside the instrument (sample names, methods, comments, users)
// may in addition be guarded against formula injection.
#include "platform/core/cstring.h"

#include <utility>

namespace export_line {

// The separator of a delimited output format (1 tab, 3 comma, else blank).
CString SeparatorOf(int format);
// "Tab", "Comma" or "Space".
CString FormatNameOf(int format);

// The text of a quoted field, without its quotes.
CString QuotedBody(const CString& text);
// A text a spreadsheet would read as a formula ("=", "+", "@", or "-" not
// before a digit) gets a leading apostrophe.
CString GuardFormula(const CString& text);

class Line {
public:
    Line(CString separator, bool guardFormulas) : m_sep(std::move(separator)), m_guard(guardFormulas) {}

    // A field written as it stands.
    Line& Bare(const CString& text);
    // One of the system's own texts, in quotes.
    Line& Quoted(const CString& text);
    // A text from outside, in quotes (and guarded when the export asks so).
    Line& Outside(const CString& text);
    // A text from outside written bare where the layout wants it so.
    Line& OutsideBare(const CString& text);
    Line& Quoted(const CString& text, bool quoted) { return quoted ? Quoted(text) : Bare(text); }
    template <class... Args> Line& Number(LPCTSTR format, const Args&... args) {
        CString text;
        text.Format(format, args...);
        return Bare(text);
    }
    // The fields of another line after these.
    Line& Append(const Line& other);
    // The fields, each but the last followed by the separator, then LF.
    CString End() const;

private:
    CString m_sep;
    bool m_guard;
    CString m_text;
    bool m_any = false;
};

} // namespace export_line
