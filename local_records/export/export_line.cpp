/*
 * Builds one delimited line field by field. Every adder ends in Bare, which puts the separator in
 * front of each field but the first, and End returns the text plus LF without changing the line.
 * Texts from outside pass GuardFormula before any quoting, so the apostrophe lands inside the
 * quotes.
 */
#include "local_records/export/export_line.h"

namespace export_line {

CString SeparatorOf(int format) {
    return format == 3 ? CString(_T(",")) : format == 1 ? CString(_T("\t")) : CString(_T(" "));
}

CString FormatNameOf(int format) {
    return format == 3 ? CString(_T("Comma")) : format == 1 ? CString(_T("Tab")) : CString(_T("Space"));
}

CString QuotedBody(const CString& text) {
    std::u16string body;
    body.reserve(text.Utf16().size());
    for (const char16_t ch : text.Utf16()) {
        if (ch == u'"') {
            body += u"\"\"";
        } else if (ch < 0x20 || ch == 0x7F) {
            body += u' ';
        } else {
            body += ch;
        }
    }
    return CString(std::move(body));
}

CString GuardFormula(const CString& text) {
    const std::u16string& t = text.Utf16();
    if (t.empty()) {
        return text;
    }
    const char16_t first = t[0];
    // "-5 ppm" stays as it is because a digit follows, while "-x" and a lone "-" get the
    // apostrophe.
    const bool minusFormula = first == u'-' && !(t.size() > 1 && t[1] >= u'0' && t[1] <= u'9');
    if (first == u'=' || first == u'+' || first == u'@' || minusFormula) {
        return CString(_T("'")) + text;
    }
    return text;
}

Line& Line::Bare(const CString& text) {
    // The flag, not the text's length, marks the first field, so an empty first field still gets
    // its separator.
    if (m_any) {
        m_text += m_sep;
    }
    m_text += text;
    m_any = true;
    return *this;
}

Line& Line::Quoted(const CString& text) {
    return Bare(CString(_T("\"")) + QuotedBody(text) + _T("\""));
}

Line& Line::Outside(const CString& text) {
    return Quoted(m_guard ? GuardFormula(text) : text);
}

Line& Line::OutsideBare(const CString& text) {
    return Bare(m_guard ? GuardFormula(text) : text);
}

Line& Line::Append(const Line& other) {
    // The other line already holds its separators, so it joins as one ready field.
    return other.m_any ? Bare(other.m_text) : *this;
}

CString Line::End() const {
    return m_text + _T("\n");
}

} // namespace export_line
