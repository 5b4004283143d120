/*
 * Checks the text building of CPrinterService: padding and cutting fields, wrapping long values,
 * formatting dates and units, and reading report format files. The PrinterLayout tests call static
 * members directly and need no printer. The PrinterTextTest cases run on a line fixture: one adds
 * a line and picks the port before it asks for the instance, the other writes its format files
 * before it reads them back. Results are converted to UTF-8 before they are compared with the
 * narrow literals.
 */
#include "report_printer/printer_service.h"

#include "printer_test_support.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

using printer_test::LineTest;

std::string U8(const CString& text) {
    return text.ToUtf8();
}

// GetString changes the text in place and reports what it did: 1 when it padded, -1 when it cut, 0
// when the length already matched. "abc" at width 5 becomes "abc  " with 1, and at width 2 becomes
// "ab" with -1. An empty text at width 0 counts as a match.
TEST(PrinterLayout, GetStringFillsCutsOrKeeps) {
    const struct {
        const char* text;
        int width;
        const char* result;
        int code;
    } cases[] = {{"abc", 5, "abc  ", 1}, {"abc", 2, "ab", -1}, {"abc", 3, "abc", 0}, {"", 0, "", 0}};
    for (const auto& c : cases) {
        CString text(c.text);
        EXPECT_EQ(CPrinterService::GetString(text, c.width), c.code) << c.text << c.width;
        EXPECT_EQ(U8(text), c.result) << c.text << c.width;
    }
}

TEST(PrinterLayout, FormattedColumnsPadButNeverCut) {
    // Each column is a text, a width and an alignment. "Rep" fills 5 as "Rep  " and "12" fills 4
    // from the right as "  12", which leaves four spaces between them. Empty columns of width 0
    // add nothing, so unused ones can be passed that way.
    EXPECT_EQ(U8(CPrinterService::GetFormatedString(u"Rep", 5, PRINT_ALIGN_LEFT, u"12", 4, PRINT_ALIGN_RIGHT,
                                                    u"", 0, PRINT_ALIGN_LEFT, u"", 0, PRINT_ALIGN_LEFT, u"",
                                                    0, PRINT_ALIGN_LEFT)),
              "Rep    12");
    // A text longer than its column stays whole, so "toolong" in 3 pushes the rest to the right.
    // An alignment value outside the known ones adds no padding: "x" in 3 stays one character, and
    // the space before "y" comes from y's own width of 2.
    EXPECT_EQ(U8(CPrinterService::GetFormatedString(
                  u"toolong", 3, PRINT_ALIGN_LEFT, u"x", 3, static_cast<PrintAlignment>(7), u"y", 2,
                  PRINT_ALIGN_RIGHT, u"", 0, PRINT_ALIGN_LEFT, u"", 0, PRINT_ALIGN_LEFT)),
              "toolongx y");
}

// Unlike the columns above, these fields do cut. A text that is too long keeps its first
// characters even when right justified: "abcdef" at 4 gives "abcd", not "cdef". Cutting is no
// error, the return value is 0 in each case.
TEST(PrinterLayout, JustifiedFields) {
    const struct {
        bool right;
        const char* text;
        int width;
        const char* result;
    } cases[] = {{false, "Sample", 4, "Samp"},
                 {false, "ab", 4, "ab  "},
                 {true, "ab", 4, "  ab"},
                 {true, "abcdef", 4, "abcd"},
                 {true, "", 3, "   "}};
    for (const auto& c : cases) {
        CString out;
        EXPECT_EQ(c.right ? CPrinterService::FormatStringToRightJustified(out, c.text, c.width)
                          : CPrinterService::FormatStringToLeftJustified(out, c.text, c.width),
                  0);
        EXPECT_EQ(U8(out), c.result) << c.text;
    }
}

TEST(PrinterLayout, FixedLengthReplacesTheTokenAndWrapsUnderIt) {
    // Token at 10; the value makes the line 80 characters long.
    const CString line = CString(u"Label:    ") + u"<V>";
    const std::string value(70, 'v');
    // Width 38 leaves 37 characters of text on a line. The first line takes 37 of the 80
    // characters, the second 27 after an indent of 10, which again makes 37, and the last takes
    // the remaining 16. The indent equals the token's position, so the value stays aligned under
    // its own start.
    const std::string wrapped =
        U8(CPrinterService::FormatStringToFixedLength(line, CString(value), u"<V>", 38));
    const std::string indent = "\n" + std::string(10, ' ');
    const std::string full = "Label:    " + value;
    EXPECT_EQ(wrapped, full.substr(0, 37) + indent + full.substr(37, 27) + indent + full.substr(64));
    EXPECT_EQ(full.substr(64).size(), 16u);

    // Each occurrence of the token is replaced, not just the first. With the token at position 37
    // there is no room left beside the indent, and the line comes back with the token still in it.
    // An empty token also leaves the line as it was.
    const struct {
        const char* line;
        const char* token;
        const char* result;
    } cases[] = {
        {"short <T> and <T>", "<T>", "short ab and ab"},
        {"no token here", "<T>", "no token here"},
        {"0123456789012345678901234567890123456<T>", "<T>", "0123456789012345678901234567890123456<T>"},
        {"empty token", "", "empty token"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(U8(CPrinterService::FormatStringToFixedLength(c.line, u"ab", c.token, 38)), c.result)
            << c.line;
    }
}

// The space at a break stays at the end of its line and may go past the width: "alpha beta " has
// 11 characters at width 10. A word longer than the width is split hard, so 16 letters at width 6
// give pieces of 6, 6 and 4. Empty text still gives one empty line, while a null pointer gives a
// count of 0.
TEST(PrinterLayout, DescriptionLinesWrapAtSpacesAndSplitLongWords) {
    const struct {
        const char* text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"alpha beta gamma", 8, {"alpha ", "beta ", "gamma"}},
        {"alpha beta gamma", 10, {"alpha beta ", "gamma"}},
        {"alpha", 8, {"alpha"}},
        {"", 8, {""}},
        {"abcdefghijklmnop qr", 6, {"abcdef", "ghijkl", "mnop ", "qr"}},
    };
    for (const auto& c : cases) {
        CStringArray lines;
        // The string is kept in a local so that the pointer passed on the next line stays valid
        // during the call.
        const std::u16string text = CString(c.text).Utf16();
        EXPECT_EQ(CPrinterService::GetDesciptionLines(text.c_str(), lines, c.width),
                  static_cast<int>(c.lines.size()))
            << c.text;
        // A wrong count has to end the test here, because the loop below indexes the lines by the
        // expected count.
        ASSERT_EQ(lines.GetSize(), static_cast<INT_PTR>(c.lines.size())) << c.text;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(U8(lines[static_cast<INT_PTR>(i)]), c.lines[i]) << c.text;
        }
    }
    CStringArray none;
    EXPECT_EQ(CPrinterService::GetDesciptionLines(nullptr, none, 8), 0);
}

TEST(PrinterLayout, DatesAndTimes) {
    EXPECT_EQ(U8(CPrinterService::FormatDateForPrinting(COleDateTime(2025, 1, 9, 13, 5, 0))),
              "Thu Jan 09, 2025");
    EXPECT_EQ(U8(CPrinterService::FormatDateTimeForPrinting(COleDateTime(2024, 12, 1, 0, 0, 0))),
              "Sun Dec 01, 2024");
    // Hour 0 prints as 12 AM and hour 12 as 12 PM; later hours lose 12, so 23:01:02 becomes
    // 11:01:02 PM. Hours keep two digits.
    const struct {
        int hour, minute, second;
        const char* text;
    } times[] = {{0, 5, 9, "12:05:09 AM"},
                 {12, 30, 0, "12:30:00 PM"},
                 {13, 0, 0, "01:00:00 PM"},
                 {11, 59, 59, "11:59:59 AM"},
                 {23, 1, 2, "11:01:02 PM"}};
    for (const auto& t : times) {
        EXPECT_EQ(
            U8(CPrinterService::FormatTimeForPrinting(COleDateTime(2025, 1, 9, t.hour, t.minute, t.second))),
            t.text);
    }
    // Month 13 and day 40 make no valid date, and the formatter answers with an empty string
    // rather than a made-up day.
    COleDateTime invalid(2025, 13, 40, 0, 0, 0);
    EXPECT_EQ(U8(CPrinterService::FormatDateForPrinting(invalid)), "");
}

// The mode decides which counter of a summary is compared with the number. TIC 2 and TC 1 both
// lead to the second summary, TNb 4 to the first, and a number found nowhere gives "--".
TEST(PrinterLayout, CalibrationDateOfTheMatchingSummary) {
    OwnedList<TOCMthCalibSummary> summaries;
    auto* first = new TOCMthCalibSummary();
    first->oleDtsCalib = COleDateTime(2024, 12, 1, 8, 0, 0);
    first->nTICCalibCnt = 1;
    first->nTNbCalibCnt = 4;
    auto* second = new TOCMthCalibSummary();
    second->oleDtsCalib = COleDateTime(2025, 1, 9, 8, 0, 0);
    second->nTICCalibCnt = 2;
    second->nTCCalibCnt = 1;
    summaries.AddTail(first);
    summaries.AddTail(second);
    EXPECT_EQ(U8(CPrinterService::GetCalibDateString(PRIMARY_TIC, 2, summaries)), "Thu Jan 09, 2025");
    EXPECT_EQ(U8(CPrinterService::GetCalibDateString(PRIMARY_TC, 1, summaries)), "Thu Jan 09, 2025");
    EXPECT_EQ(U8(CPrinterService::GetCalibDateString(PRIMARY_TNB, 4, summaries)), "Sun Dec 01, 2024");
    EXPECT_EQ(U8(CPrinterService::GetCalibDateString(PRIMARY_TIC, 9, summaries)), "--");
    // A mode that is no single analysis takes the number -1.
    EXPECT_EQ(U8(CPrinterService::GetCalibDateString(static_cast<PrimaryAnalysisMode>(3), -1, summaries)),
              "Sun Dec 01, 2024");
    EXPECT_EQ(U8(CPrinterService::GetCalibDateString(static_cast<PrimaryAnalysisMode>(3), 1, summaries)),
              "--");
    // The summaries were created with new in this test, so they are deleted here, after the last
    // lookup.
    owned_list::DeleteAll(summaries);
}

class PrinterTextTest : public LineTest {};

TEST_F(PrinterTextTest, UnitsFollowTheChosenUnits) {
    // The unit members need no printer; an instance needs one.
    AddLine(2);
    CPrinterService::SetPrinterPort(2);
    CPrinterService* service = CPrinterService::GetInstance();
    ASSERT_NE(service, nullptr);
    // Amounts go in as whole ul and PPB and are divided by 1000 for the larger units: 1500 shows
    // as "1.500" ml and 12345 as "12.345" PPM. An unknown volume unit falls back to ul, and
    // CONC_UNIT_MGC gets the PPB label and value.
    const struct {
        VolUnits vol;
        ConcUnits conc;
        const char *volLabel, *concLabel, *volValue, *concValue;
    } cases[] = {{VOL_UNIT_ML, CONC_UNIT_PPM, "ml", "PPM", "1.500", "12.345"},
                 {VOL_UNIT_UL, CONC_UNIT_PPB, "ul", "PPB", "1500", "12345"},
                 {static_cast<VolUnits>(5), CONC_UNIT_MGC, "ul", "PPB", "1500", "12345"}};
    for (const auto& c : cases) {
        service->SetPrinterUnits(c.vol, c.conc);
        EXPECT_EQ(U8(service->GetVolString()), c.volLabel);
        EXPECT_EQ(U8(service->GetConcString()), c.concLabel);
        EXPECT_EQ(U8(service->GetVolValueString(1500)), c.volValue);
        EXPECT_EQ(U8(service->GetConcValueString(12345)), c.concValue);
        EXPECT_EQ(U8(service->FotmatConcString(1573)), std::string("Conc(") + c.concLabel + ")");
    }
    // The service pointer must not be used after this; the shared instance is given up so that the
    // next test starts without it.
    CPrinterService::Release();
}

// A line is read in pieces of at most 79 characters, so 100 letters arrive as 79 and then 21 with
// the line end. CR LF is reduced to a single newline, and a last line without a line end is still
// returned.
TEST_F(PrinterTextTest, ReportFormatFilesAreReadInBoundedPieces) {
    const std::string folder = "NAND_FLASH/qxctoc/SerialPrintFormat/";
    WriteHost(folder + "method.fmt", "Line one\r\nLine two\n" + std::string(100, 'x') + "\nend");
    // The explicit length of 9 is needed because the text holds a NUL, where a plain literal would
    // stop. The reader drops the rest of that line, giving "ab", and takes 0x80 and 0xFF as the
    // euro sign and y with diaeresis.
    WriteHost(folder + "binary.fmt", std::string("ab\0cd\n\x80\xFF\n", 9));
    MakeFolder(folder + "folder.fmt");
    const CString openError = TOCGenUtil::LoadStringW(493);
    const CString readError = TOCGenUtil::LoadStringW(492);
    // The count is a demand, not a limit: the file gives five pieces, so asking for 6 returns -1
    // with the read error, yet the five pieces stay in the array. Asking for 0 succeeds with no
    // lines. A folder or an empty name fails with the open error.
    const struct {
        const char* name;
        int count;
        int result;
        const CString* error;
        std::vector<std::string> lines;
    } cases[] = {
        {"method.fmt", 2, 0, nullptr, {"Line one\n", "Line two\n"}},
        {"method.fmt",
         5,
         0,
         nullptr,
         {"Line one\n", "Line two\n", std::string(79, 'x'), std::string(21, 'x') + "\n", "end"}},
        {"method.fmt",
         6,
         -1,
         &readError,
         {"Line one\n", "Line two\n", std::string(79, 'x'), std::string(21, 'x') + "\n", "end"}},
        {"method.fmt", 0, 0, nullptr, {}},
        {"binary.fmt", 2, 0, nullptr, {"ab", "\u20AC\u00FF\n"}},
        {"missing.fmt", 1, -1, &openError, {}},
        {"folder.fmt", 1, -1, &openError, {}},
        {"../qxctoc/SerialPrintFormat/method.fmt", 1, -1, &openError, {}},
        {"", 1, -1, &openError, {}},
    };
    for (const auto& c : cases) {
        CStringArray lines;
        // The marker text shows that a successful read leaves the caller's error string alone.
        CString error(u"before");
        EXPECT_EQ(CPrinterService::ReadReportFile(c.name, lines, c.count, error), c.result)
            << c.name << c.count;
        EXPECT_EQ(U8(error), c.error != nullptr ? U8(*c.error) : std::string("before")) << c.name << c.count;
        ASSERT_EQ(lines.GetSize(), static_cast<INT_PTR>(c.lines.size())) << c.name << c.count;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(U8(lines[static_cast<INT_PTR>(i)]), c.lines[i]) << c.name << i;
        }
    }
}

} // namespace
