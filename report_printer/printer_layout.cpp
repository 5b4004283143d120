/*
 * Shapes text for a narrow printout: it pads and cuts cells, wraps long values and descriptions,
 * writes dates and times, and reads report-format files. The text helpers work on the strings they
 * are given and keep no state between calls. ReadReportFile checks the name, opens the file, and
 * pulls pieces through FormatFileReader, which holds a block buffer for that one call; each piece
 * is then converted from the printer's code page.
 */
#include "report_printer/printer_service.h"

#include "platform/os/file.h"
#include "report_printer/printer_code_page.h"
#include "report_printer/printer_text_ids.h"
#include "report_printer/report_output.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

const std::array<const char16_t*, 7> kWeekdays{u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
const std::array<const char16_t*, 12> kMonths{u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                              u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

constexpr const char* kReportFormatFolder = "\\NAND_FLASH\\qxctoc\\SerialPrintFormat\\";
// A report-format file is read as the device read it: at most 79 characters
// a time, a read ending after a line feed.
constexpr size_t kReadLength = 79;
constexpr int kMaxFormatNameLength = 64;

// Only lengthens: text already at or over the width comes back whole. The alignment is part of the
// loop condition because any other value would add nothing and the loop would not end.
CString Pad(CString text, int width, PrintAlignment align) {
    while (text.GetLength() < width && (align == PRINT_ALIGN_LEFT || align == PRINT_ALIGN_RIGHT)) {
        if (align == PRINT_ALIGN_LEFT) {
            text += u' ';
        } else {
            text.Insert(0, u' ');
        }
    }
    return text;
}

// A file name from a report request: a plain name inside the format folder.
bool IsPlainFileName(const CString& name) {
    // The name is appended to a fixed folder, so anything that could lead elsewhere is refused.
    // Two dots in a row are refused even inside a name, as in "a..b"; 64 characters still pass.
    if (name.IsEmpty() || name.GetLength() > kMaxFormatNameLength || name.Find(u"..") >= 0) {
        return false;
    }
    for (int i = 0; i < name.GetLength(); ++i) {
        const TCHAR ch = name[i];
        if (ch < 0x20 || ch == u'\\' || ch == u'/' || ch == u':') {
            return false;
        }
    }
    return true;
}

// Narrow reads of a text file in the device's text mode (CR LF reads as LF).
class FormatFileReader {
public:
    explicit FormatFileReader(platform::File& file) : m_file(file) {}

    // The next read: up to 79 characters, ending after a line feed; false at
    // the end of the file or on a read error.
    bool ReadLine(std::string& line) {
        line.clear();
        // A line of exactly 79 characters takes two reads, the second holding just its line feed.
        while (line.size() < kReadLength) {
            char ch = 0;
            if (!Next(ch)) {
                break;
            }
            if (ch == '\r') {
                char after = 0;
                // Only a CR directly before an LF is dropped; a lone CR, or one at the end of the
                // file, stays in the text. Peek may load the next block, which is harmless because
                // Next has already taken the CR out of the buffer.
                if (Peek(after) && after == '\n') {
                    continue;
                }
            }
            line += ch;
            if (ch == '\n') {
                break;
            }
        }
        return !line.empty();
    }

private:
    bool Fill() {
        // A refill overwrites the buffer, so it waits until every byte has been taken.
        if (m_at < m_length) {
            return true;
        }
        size_t got = 0;
        // A read error and the end of the file look the same here; ReadLine still hands back what
        // it had gathered before either.
        if (!m_file.Read(m_buffer.data(), m_buffer.size(), &got) || got == 0) {
            return false;
        }
        m_at = 0;
        m_length = got;
        return true;
    }
    bool Next(char& ch) {
        if (!Fill()) {
            return false;
        }
        ch = m_buffer[m_at++];
        return true;
    }
    bool Peek(char& ch) {
        if (!Fill()) {
            return false;
        }
        ch = m_buffer[m_at];
        return true;
    }

    platform::File& m_file;
    std::array<char, 512> m_buffer{};
    size_t m_at = 0;
    size_t m_length = 0;
};

} // namespace

// Fits text to the width in place and tells what it did: 1 when padded, -1 when cut, 0 when it
// already fitted. A negative width counts as 0.
int CPrinterService::GetString(CString& text, int width) {
    width = width < 0 ? 0 : width;
    if (text.GetLength() < width) {
        text = Pad(text, width, PRINT_ALIGN_LEFT);
        return 1;
    }
    if (text.GetLength() > width) {
        text = text.Left(width);
        return -1;
    }
    return 0;
}

CString CPrinterService::GetFormatedString(CString text1, int width1, PrintAlignment align1, CString text2,
                                           int width2, PrintAlignment align2, CString text3, int width3,
                                           PrintAlignment align3, CString text4, int width4,
                                           PrintAlignment align4, CString text5, int width5,
                                           PrintAlignment align5) {
    return Pad(text1, width1, align1) + Pad(text2, width2, align2) + Pad(text3, width3, align3) +
           Pad(text4, width4, align4) + Pad(text5, width5, align5);
}

int CPrinterService::FormatStringToLeftJustified(CString& out, CString text, int width) {
    width = width < 0 ? 0 : width;
    out += CString(u' ', width);
    const int count = std::min(width, text.GetLength());
    for (int i = 0; i < count; ++i) {
        out.SetAt(i, text[i]);
    }
    return 0;
}

// Text longer than the width keeps its head, not its tail: with `out` empty, "abcdef" at width 4
// gives "abcd", and "ab" gives two blanks and "ab".
int CPrinterService::FormatStringToRightJustified(CString& out, CString text, int width) {
    width = width < 0 ? 0 : width;
    out += CString(u' ', width);
    const int count = std::min(width, text.GetLength());
    for (int i = 0; i < count; ++i) {
        out.SetAt(width - count + i, text[i]);
    }
    return 0;
}

// Puts the value in place of the token and wraps the overflow under the column where the token
// stood. At width 10, "Name: #" with "abcdefghij" for "#" gives "Name: abc", then "def", "ghi" and
// "j", each indented by 6.
CString CPrinterService::FormatStringToFixedLength(CString line, CString value, CString token, int width) {
    const int position = token.IsEmpty() ? -1 : line.Find(token);
    // The upper bound keeps the wrapping loop moving: the indent takes position + 1 characters
    // with its line feed, so a position of width - 1 would fill the whole row and use up no text.
    if (position < 0 || position >= width - 1) {
        return line;
    }
    line.Replace(token, value);
    if (line.GetLength() <= width) {
        return line;
    }
    const CString indent = CString(u"\n") + CString(u' ', position);
    CString result = line.Left(width - 1);
    CString rest = indent + line.Mid(width - 1);
    while (rest.GetLength() > width) {
        result += rest.Left(width);
        rest = indent + rest.Mid(width);
    }
    return result + rest;
}

// Breaks at the last blank that fits and returns the number of lines added. Null adds none, while
// empty text adds one empty line.
int CPrinterService::GetDesciptionLines(const WCHAR* text, CStringArray& lines, int width) {
    if (text == nullptr) {
        return 0;
    }
    width = width < 1 ? 1 : width;
    CString rest(text);
    int count = 0;
    while (rest.GetLength() > width) {
        int cut = -1;
        // The search starts one past the width, so a word that exactly fills the line stays whole.
        // At width 5, "hello world" gives "hello " and "world"; the blank stays on its line, which
        // may thus be one longer than the width.
        for (int position = width; position >= 0; --position) {
            if (rest[position] == u' ') {
                cut = position;
                break;
            }
        }
        // A word longer than the width is split at the width.
        const int length = cut < 0 ? width : cut + 1;
        lines.Add(rest.Left(length));
        rest = rest.Mid(length);
        ++count;
    }
    lines.Add(rest);
    return count + 1;
}

CString CPrinterService::FormatDateForPrinting(COleDateTime date) {
    // An invalid date must stop here, since its parts index the name tables below.
    if (date.GetStatus() != COleDateTime::valid) {
        return CString();
    }
    CString text;
    text.Format(u"%s %s %02d, %4d", kWeekdays[static_cast<size_t>(date.GetDayOfWeek() - 1)],
                kMonths[static_cast<size_t>(date.GetMonth() - 1)], date.GetDay(), date.GetYear());
    return text;
}

// Gives the date alone; the run header prints the time on a line of its own.
CString CPrinterService::FormatDateTimeForPrinting(COleDateTime date) {
    return FormatDateForPrinting(date);
}

CString CPrinterService::FormatTimeForPrinting(COleDateTime date) {
    int hour = date.GetHour();
    const bool pm = hour >= 12;
    // Hour 0 prints as 12 AM and hour 12 stays 12 PM; 13 becomes 01 PM. The half of the day is
    // taken before the hour is changed.
    if (hour == 0) {
        hour = 12;
    } else if (hour > 12) {
        hour -= 12;
    }
    CString text;
    text.Format(u"%02d:%02d:%02d%s", hour, date.GetMinute(), date.GetSecond(), pm ? u" PM" : u" AM");
    return text;
}

CString CPrinterService::GetCalibDateString(PrimaryAnalysisMode mode, int number,
                                            const OwnedList<TOCMthCalibSummary>& summaries) {
    for (POSITION position = summaries.GetHeadPosition(); position != nullptr;) {
        const TOCMthCalibSummary* summary = summaries.GetNext(position);
        if (summary == nullptr) {
            continue;
        }
        // Stays -1 for a mode without a counter, which matches no number from 0 up. The first
        // match in list order wins.
        int found = -1;
        switch (mode) {
        case PRIMARY_TIC:
            found = summary->nTICCalibCnt;
            break;
        case PRIMARY_TOC:
            found = summary->nTOCCalibCnt;
            break;
        case PRIMARY_TC:
            found = summary->nTCCalibCnt;
            break;
        case PRIMARY_POC:
            found = summary->nPOCCalibCnt;
            break;
        case PRIMARY_TNB:
            found = summary->nTNbCalibCnt;
            break;
        default:
            break;
        }
        if (found == number) {
            return FormatDateTimeForPrinting(summary->oleDtsCalib);
        }
    }
    // No calibration carries the number: no date is known.
    return CString(u"--");
}

// Here `count` is a number of reads, not of lines: a line of 200 characters uses three. If the
// file ends too soon the result is -1, but the pieces already added stay in `lines`.
int CPrinterService::ReadReportFile(CString name, CStringArray& lines, int count, CString& error) {
    platform::File file;
    if (!IsPlainFileName(name) ||
        !file.Open(kReportFormatFolder + name.ToUtf8(), platform::FileAccess::Read,
                   platform::FileShare::DenyWrite, platform::FileCreation::OpenExisting)) {
        error = LoadText(printer_text::kFormatOpenError);
        return -1;
    }
    FormatFileReader reader(file);
    std::string line;
    for (int i = 0; i < count; ++i) {
        if (!reader.ReadLine(line)) {
            error = LoadText(printer_text::kFormatReadError);
            return -1;
        }
        // The narrow text ends at a NUL, as a C string would.
        line.resize(std::min(line.size(), line.find('\0')));
        lines.Add(FromPrinterCodePage(line));
    }
    return 0;
}
