/*
 * Fills a report template, kept as one text, and sends it to the printer line by line. A marked
 * block is copied out as a row, its tokens are replaced by values, and the filled rows are
 * gathered in a section with the same markers, which then takes the block's place. The value
 * helpers turn a number, flag or unit into text and end in ReplaceToken, which either right-aligns
 * the text or lays it out from the token's column. PrintReport turns the held characters back just
 * before a line goes out, and empties the report afterwards.
 */
#include "analyzer_engine/reports/report_section.h"

#include "platform/os/file.h"
#include "report_printer/printer_code_page.h"
#include "report_printer/serial_printer.h"
#include "shared_types/util/toc_gen_util.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace {

// Both lie in Unicode's private use area, to which Windows-1252 maps no byte, so a template read
// from file does not contain them. Each replaces exactly one character, so holding a value changes
// neither its length nor its columns.
constexpr char16_t kHeldDollar = 0xF8F0;
constexpr char16_t kHeldHash = 0xF8F1;
constexpr std::uint64_t kMaxTemplateBytes = 1024 * 1024;
constexpr size_t kChunkBytes = 1022;

// The value as it is held in a report until printing.
CString Held(const CString& value) {
    std::u16string text = value.Utf16();
    std::replace(text.begin(), text.end(), u'$', kHeldDollar);
    std::replace(text.begin(), text.end(), u'#', kHeldHash);
    return CString(std::move(text));
}

CString Printed(std::u16string_view line) {
    std::u16string text(line);
    std::replace(text.begin(), text.end(), kHeldDollar, u'$');
    std::replace(text.begin(), text.end(), kHeldHash, u'#');
    return CString(std::move(text));
}

// For the text "xS1rowE1" with the markers "S1" and "E1", start is 1, bodyStart 3 and end 6: the
// body has 6 - 3 = 3 characters.
struct MarkedBlock {
    int start;     // index of the start marker
    int bodyStart; // just after it
    int end;       // index of the end marker
};

std::optional<MarkedBlock> FindBlock(const CString& source, const CString& startMarker,
                                     const CString& endMarker) {
    // A default-constructed section has empty markers; it finds no block instead of matching at
    // some arbitrary place.
    if (startMarker.IsEmpty() || endMarker.IsEmpty()) {
        return std::nullopt;
    }
    const int start = source.Find(startMarker);
    if (start < 0) {
        return std::nullopt;
    }
    const int bodyStart = start + startMarker.GetLength();
    // Searching from bodyStart passes over an end marker that stands before the start marker, so
    // the body length cannot become negative.
    const int end = source.Find(endMarker, bodyStart);
    if (end < 0) {
        return std::nullopt;
    }
    return MarkedBlock{start, bodyStart, end};
}

CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

CString FormattedText(UINT id, double value) {
    // The format comes from the string table and has to hold one floating-point conversion. An
    // empty format yields an empty value, so the token disappears from the line.
    const CString format = Text(id);
    CString text;
    if (!format.IsEmpty()) {
        text.Format(format, value);
    }
    return text;
}

} // namespace

CReportSection::CReportSection(CString text, CString startMarker, CString endMarker)
    : m_strStartMarker(std::move(startMarker)), m_strEndMarker(std::move(endMarker)),
      m_strText(std::move(text)) {}

CString CReportSection::GetTextBetweenMarkers(const CString& source, const CString& startMarker,
                                              const CString& endMarker) {
    const auto block = FindBlock(source, startMarker, endMarker);
    return block ? source.Mid(block->bodyStart, block->end - block->bodyStart) : CString();
}

CReportSection CReportSection::GetSection(const CString& startMarker, const CString& endMarker) const {
    return CReportSection(GetTextBetweenMarkers(m_strText, startMarker, endMarker), startMarker, endMarker);
}

int CReportSection::AppendSection(const CReportSection& row) {
    // Rows are joined only within one kind of block, so a row cut with other markers leaves the
    // text as it was.
    if (row.m_strStartMarker != m_strStartMarker || row.m_strEndMarker != m_strEndMarker) {
        return 0;
    }
    m_strText += row.m_strText;
    return 1;
}

int CReportSection::ReplaceSection(const CReportSection& section) {
    const auto block = FindBlock(m_strText, section.m_strStartMarker, section.m_strEndMarker);
    if (!block) {
        return 0;
    }
    // The block is cut out with both markers, so they go away together with the template row. A
    // section with no text therefore removes the block.
    const CString whole =
        m_strText.Mid(block->start, block->end + section.m_strEndMarker.GetLength() - block->start);
    return m_strText.Replace(whole, section.m_strText);
}

int CReportSection::ReplaceToken(const CString& token, const CString& value, int width) {
    if (token.IsEmpty()) {
        return 0;
    }
    if (width < 1) {
        return LayOutFree(token, Held(value));
    }
    // With width 9 a value of 4 characters gets 5 blanks. With width 20 a value of 3 would need
    // 17, but gets kMaxPadding, 13. A value longer than the width gives a negative difference,
    // which counts as 0.
    const int padding = std::min(kMaxPadding, std::max(0, width - value.GetLength()));
    return m_strText.Replace(token, CString(u' ', padding) + Held(value));
}

int CReportSection::LayOutFree(const CString& token, const CString& value) {
    const int position = m_strText.Find(token);
    if (position < 0) {
        return 0;
    }
    // npos + 1 is 0: a token on the first line counts from the start.
    const int lineStart = static_cast<int>(m_strText.Utf16().rfind(u'\n', static_cast<size_t>(position)) + 1);
    // The column is measured in the text as it stands now, so the order of replacements on one
    // line matters: filling a 7-character token with 4 characters moves whatever follows it 3
    // columns to the left.
    const int column = position - lineStart;
    // At column 38 nothing fits but an empty value.
    if (column > kLineColumns || (column == kLineColumns && !value.IsEmpty())) {
        return -1;
    }
    const int room = kLineColumns - column;
    CString laid;
    CString rest = value;
    const CString indent = CString(u"\r\n") + CString(u' ', column);
    // At column 30 the room is 8, so 20 characters become pieces of 8, 8 and 4, each further piece
    // on a new line under the first. The check above keeps room at 1 or more for any value that is
    // not empty; with room 0 the rest would never get shorter and the loop would not end.
    while (rest.GetLength() > room) {
        laid += rest.Left(room) + indent;
        rest = rest.Mid(room);
    }
    laid += rest;
    return m_strText.Replace(token, laid);
}

int CReportSection::ReplaceTokenByFlag(const CString& token, int flag, UINT idSet, UINT idClear) {
    return ReplaceToken(token, Text(flag != 0 ? idSet : idClear), -1);
}

int CReportSection::ReplaceTokenWithDouble(const CString& token, double value, const char16_t* format) {
    CString text;
    text.Format(format, value);
    return ReplaceToken(token, text, -1);
}

int CReportSection::ReplaceTokenWithLong(const CString& token, LONG value, const char16_t* format) {
    CString text;
    text.Format(format, value);
    return ReplaceToken(token, text, -1);
}

int CReportSection::ReplaceTokenWithFloat(const CString& token, float value, const char16_t* format) {
    return ReplaceTokenWithDouble(token, static_cast<double>(value), format);
}

int CReportSection::ReplaceTokenWithNumber(const CString& token, int value) {
    return ReplaceTokenWithLong(token, value, u"%d");
}

int CReportSection::ReplaceTokenWithVolume(const CString& token, double microlitres, VolUnits units,
                                           int width) {
    // The value arrives in microlitres and is scaled only for VOL_UNIT_ML: 2500 becomes 2.5. The
    // other units print it unchanged.
    const CString text =
        units != VOL_UNIT_ML ? FormattedText(489, microlitres) : FormattedText(488, microlitres * 0.001);
    return ReplaceToken(token, text, width);
}

int CReportSection::ReplaceTokenWithConcentration(const CString& token, double ppb, ConcUnits units,
                                                  int width) {
    // Only CONC_UNIT_PPM scales the value: 1500 becomes 1.5. A unit outside the three cases leaves
    // the text empty, and the token is still replaced.
    CString text;
    switch (units) {
    case CONC_UNIT_PPM:
        text = FormattedText(490, ppb * 0.001);
        break;
    case CONC_UNIT_PPB:
        text = FormattedText(491, ppb);
        break;
    case CONC_UNIT_MGC:
        text = FormattedText(4128, ppb);
        break;
    }
    return ReplaceToken(token, text, width);
}

int CReportSection::ReplaceVolumeUnitToken(const CString& token, VolUnits units) {
    return ReplaceToken(token, Text(units != VOL_UNIT_ML ? 485 : 484), -1);
}

int CReportSection::ReplaceConcUnitToken(const CString& token, ConcUnits units) {
    CString text;
    switch (units) {
    case CONC_UNIT_PPM:
        text = Text(486);
        break;
    case CONC_UNIT_PPB:
        text = Text(487);
        break;
    case CONC_UNIT_MGC:
        text = Text(4127);
        break;
    }
    // Width 3 keeps unit texts of different length flush right: one of two characters gets one
    // blank before it.
    return ReplaceToken(token, text, 3);
}

void CReportSection::PrintReport(CSerialPrinter& printer) {
    const std::u16string& text = m_strText.Utf16();
    size_t from = 0;
    for (;;) {
        const size_t end = text.find(u"\r\n", from);
        const std::u16string_view line = std::u16string_view(text).substr(
            from, end == std::u16string::npos ? std::u16string::npos : end - from);
        // The rest after the last line end is printed even when empty.
        if (!line.empty() || end == std::u16string::npos) {
            printer.Print(Printed(line), 1);
        }
        if (end == std::u16string::npos) {
            break;
        }
        from = end + 2;
    }
    m_strText.Empty();
}

int ReadReportTemplate(const CString& path, CString& text) {
    platform::File file;
    if (!file.Open(path.ToUtf8(), platform::FileAccess::Read, platform::FileShare::DenyWrite,
                   platform::FileCreation::OpenExisting)) {
        return -1;
    }
    std::uint64_t length = 0;
    if (!file.GetLength(length) || length == 0 || length > kMaxTemplateBytes) {
        return -2;
    }
    std::u16string read;
    std::string bytes;
    // A file of 2000 bytes is read in two steps, 1022 and 978 bytes. Converting each chunk by
    // itself splits no character, because the code page uses one byte per character.
    for (std::uint64_t offset = 0; offset < length; offset += kChunkBytes) {
        char chunk[kChunkBytes + 1] = {};
        size_t got = 0;
        if (!file.Read(chunk, kChunkBytes, &got)) {
            return -2;
        }
        bytes.append(chunk, got);
        read += FromPrinterCodePage(std::string(chunk, got)).Utf16();
        if (got == 0) {
            break;
        }
    }
    const bool binary = bytes.find('\0') != std::string::npos;
    // A read that ends early leaves fewer bytes than the file's length and fails here, since the
    // offset moves on by a full chunk whatever was read.
    const bool whole = bytes.size() == length && bytes.ends_with("\r\n");
    if (binary || !whole) {
        return -2;
    }
    // Bytes that the code page leaves undefined keep their own value on the way in.
    std::replace_if(
        read.begin(), read.end(), [](char16_t ch) { return ch >= 0x80 && ch <= 0x9F; }, u'\xFFFD');
    // The caller's text is touched only after all checks have passed, so a failed read leaves it
    // unchanged.
    text += CString(std::move(read));
    return 0;
}

CString ReportValue(const CString& text) {
    std::u16string safe;
    safe.reserve(static_cast<size_t>(text.GetLength()));
    for (const char16_t ch : text.Utf16()) {
        // Dropping CR and LF here also keeps a value from starting a new printed line. "$" and "#"
        // pass through, because ReplaceToken holds them.
        if (ch < 0x20 || ch == 0x7F) {
            continue;
        }
        safe.push_back(ch == u'~' || ch == u'^' ? u'?' : ch);
    }
    return CString(std::move(safe));
}
