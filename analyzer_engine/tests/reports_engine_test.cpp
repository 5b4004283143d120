// The template engine: the layout of values (free layout wrapped at column
// 38, right alignment), the unit setters, sections and their markers, the
// template reader, line output, the statistics and the date text.
#include "analyzer_engine/tests/reports_test_support.h"

#include "platform/core/datetime.h"

#include <cmath>
#include <limits>

namespace reports_test {
namespace {

// Exercises the template engine on small in-memory templates and compares the complete resulting
// text, so a stray blank or line end fails a case too. Spaces sets the column a token starts in,
// and Filled runs one replacement and hands back the text and the count. The list case follows the
// order a table report needs: cut out the row template, fill a copy for a row, append it to a
// collecting section, then put that section back into the report. The printing cases look at the
// bytes sent to the serial printer instead.
CString Spaces(int count) {
    return CString(u' ', count);
}

// The tests pass a width of -1 for the free layout and a positive width for right alignment. The
// two markers only name the section; the texts given here do not contain them.
CString Filled(const CString& text, const CString& token, const CString& value, int width,
               int* result = nullptr) {
    CReportSection section(text, u"#S#", u"#E#");
    const int count = section.ReplaceToken(token, value, width);
    if (result != nullptr) {
        *result = count;
    }
    return section.GetText();
}

using EngineTest = ReportsTest;

TEST_F(EngineTest, FreeLayoutWrapsAtColumn38UnderTheToken) {
    struct Case {
        int column;
        const char16_t* value;
        // The number of replacements, or -1 when the free layout has no column left for the value.
        int result;
        CString expected; // the line from the token on
    };
    const CString indent = CString(u"\r\n") + Spaces(30);
    // From column 30 a line holds 38 - 30 = 8 characters: 9 letters leave one for a second line,
    // 16 fill two lines and 17 need a third. The tail follows the last piece. At column 38 an
    // empty value still succeeds, while one letter gives -1 and the token stays in the text.
    const Case cases[] = {
        {30, u"ABCDEFGH", 1, u"ABCDEFGH tail"},
        {30, u"ABCDEFGHI", 1, CString(u"ABCDEFGH") + indent + u"I tail"},
        {30, u"ABCDEFGHIJKLMNOP", 1, CString(u"ABCDEFGH") + indent + u"IJKLMNOP tail"},
        {30, u"ABCDEFGHIJKLMNOPQ", 1, CString(u"ABCDEFGH") + indent + u"IJKLMNOP" + indent + u"Q tail"},
        {38, u"", 1, u" tail"},
        {38, u"A", -1, u"$$T$$ tail"},
        {39, u"A", -1, u"$$T$$ tail"},
    };
    for (const Case& c : cases) {
        int result = 0;
        // The line before the token makes a column counted from the start of the text, rather than
        // from the last line end, come out wrong.
        const CString text = CString(u"first line\r\n") + Spaces(c.column) + u"$$T$$ tail";
        const CString filled = Filled(text, u"$$T$$", c.value, -1, &result);
        EXPECT_EQ(result, c.result) << c.column << " " << CString(c.value);
        EXPECT_EQ(filled, CString(u"first line\r\n") + Spaces(c.column) + c.expected)
            << c.column << " " << CString(c.value);
    }
}

TEST_F(EngineTest, FreeLayoutCountsFromTheTextStartAndLaysOutEveryOccurrenceLikeTheFirst) {
    EXPECT_EQ(Filled(CString(u"abc$$T$$"), u"$$T$$", u"value", -1), CString(u"abcvalue"));
    // Laid out for column 0, where the 9 characters fit; the second copy at
    // column 35 takes the same unwrapped text.
    int result = 0;
    // Laid out for its own place, the copy at column 35 would have 3 characters per line and break
    // into three lines.
    const CString text = CString(u"$$T$$\r\n") + Spaces(35) + u"$$T$$";
    EXPECT_EQ(Filled(text, u"$$T$$", u"ABCDEFGHI", -1, &result),
              CString(u"ABCDEFGHI\r\n") + Spaces(35) + u"ABCDEFGHI");
    EXPECT_EQ(result, 2);
    // An absent token gives 0, unlike the -1 for no room. The variable still holds 2 here, so the
    // 0 must come from this call.
    EXPECT_EQ(Filled(CString(u"no token"), u"$$T$$", u"x", -1, &result), CString(u"no token"));
    EXPECT_EQ(result, 0);
}

TEST_F(EngineTest, RightAlignmentPadsAndPlacesALongerValueWhole) {
    struct Case {
        const char16_t* value;
        int width;
        CString expected;
    };
    // Blanks go in front up to the width: "mgC" in 5 gets two. A longer value shifts the text
    // behind it instead of losing characters.
    const Case cases[] = {
        {u"PPM", 3, u"PPM"},
        {u"", 3, u"   "},
        {u"mgC", 5, u"  mgC"},
        {u"PPB", 2, u"PPB"},
        {u"12345", 2, u"12345"},
        // Never more than 13 blanks.
        {u"x", 20, Spaces(13) + u"x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Filled(CString(u"[$$T$$]"), u"$$T$$", c.value, c.width), CString(u"[") + c.expected + u"]")
            << CString(c.value) << " in " << c.width;
    }
}

TEST_F(EngineTest, UnitSettersFollowTheRequestUnits) {
    CReportSection section(u"$$V0$$|$$V1$$|$$C0$$|$$C1$$|$$C2$$|$$C9$$|$#$|#$#|#U9#", u"", u"");
    section.ReplaceTokenWithVolume(u"$$V0$$", 250, VOL_UNIT_ML, -1);
    section.ReplaceTokenWithVolume(u"$$V1$$", 250, VOL_UNIT_UL, -1);
    // The same 1500 prints three ways: PPM divides by 1000 (1.500), PPB leaves it whole, and MGC
    // keeps its size but adds three decimals.
    section.ReplaceTokenWithConcentration(u"$$C0$$", 1500, CONC_UNIT_PPM, -1);
    section.ReplaceTokenWithConcentration(u"$$C1$$", 1500, CONC_UNIT_PPB, -1);
    section.ReplaceTokenWithConcentration(u"$$C2$$", 1500, CONC_UNIT_MGC, -1);
    // Unit 9 gives an empty text for the number, while the unit token gets three blanks and so
    // keeps its width.
    section.ReplaceTokenWithConcentration(u"$$C9$$", 1500, static_cast<ConcUnits>(9), -1);
    section.ReplaceVolumeUnitToken(u"$#$", VOL_UNIT_ML);
    section.ReplaceConcUnitToken(u"#$#", CONC_UNIT_MGC);
    section.ReplaceConcUnitToken(u"#U9#", static_cast<ConcUnits>(9));
    EXPECT_EQ(section.GetText(), CString(u"0.250|250|1.500|1500|1500.000||ml|mgC|   "));

    CReportSection flags(u"$$A$$ $$B$$ $$N$$", u"", u"");
    flags.ReplaceTokenByFlag(u"$$A$$", 7, report_text::kYes, report_text::kNo);
    flags.ReplaceTokenByFlag(u"$$B$$", 0, report_text::kEnabled, report_text::kDisabled);
    flags.ReplaceTokenWithNumber(u"$$N$$", -4);
    EXPECT_EQ(flags.GetText(), CString(u"Yes DISABLED -4"));
}

TEST_F(EngineTest, TextBetweenMarkersEndsAtTheFirstEndMarkerAfterTheStart) {
    struct Case {
        const char16_t* source;
        const char16_t* start;
        const char16_t* end;
        const char16_t* expected;
    };
    // The end marker is searched behind the start marker, so an earlier one is passed over. A
    // missing marker and an empty body both give an empty text.
    const Case cases[] = {
        {u"a#S#body#E#b", u"#S#", u"#E#", u"body"},
        {u"#E#x#S#y#E#", u"#S#", u"#E#", u"y"},
        {u"a#S#body", u"#S#", u"#E#", u""},
        {u"abody#E#", u"#S#", u"#E#", u""},
        {u"#S##E#", u"#S#", u"#E#", u""},
        // A marker named without its final "#" leaves it in the body.
        {u"#START#row#END#", u"#START", u"#END", u"#row"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CReportSection::GetTextBetweenMarkers(c.source, c.start, c.end), CString(c.expected))
            << CString(c.source);
    }
}

TEST_F(EngineTest, ListsFillSectionsAndAnEmptyListRemovesItsSection) {
    const CString text = u"head\r\n#S#\r\nrow $$N$$\r\n#E#\r\ntail";
    CReportSection report(text, u"#StartReport#", u"#EndReport#");
    const CReportSection rowTemplate = report.GetSection(u"#S#", u"#E#");
    // The collecting section must carry the markers of the row template: they decide which rows
    // AppendSection takes and which part of the report ReplaceSection overwrites.
    CReportSection rows(CString(), u"#S#", u"#E#");
    for (int n = 1; n <= 2; ++n) {
        // Work on a copy: filling the row template itself would leave no token for the second row.
        CReportSection row = rowTemplate;
        row.ReplaceTokenWithNumber(u"$$N$$", n);
        EXPECT_EQ(rows.AppendSection(row), 1);
    }
    const CReportSection foreign(u"other", u"#X#", u"#E#");
    EXPECT_EQ(rows.AppendSection(foreign), 0);
    EXPECT_EQ(report.ReplaceSection(rows), 1);
    // The body between the markers starts and ends with CR LF, so each row brings empty lines
    // along; PrintReport skips those.
    EXPECT_EQ(report.GetText(), CString(u"head\r\n\r\nrow 1\r\n\r\nrow 2\r\n\r\ntail"));

    CReportSection empty(text, u"", u"");
    EXPECT_EQ(empty.ReplaceSection(CReportSection(CString(), u"#S#", u"#E#")), 1);
    EXPECT_EQ(empty.GetText(), CString(u"head\r\n\r\ntail"));

    // Missing markers: nothing is replaced and the raw section stays.
    CReportSection broken(u"head #S# row", u"", u"");
    EXPECT_EQ(broken.ReplaceSection(CReportSection(u"x", u"#S#", u"#E#")), 0);
    EXPECT_EQ(broken.GetText(), CString(u"head #S# row"));
}

TEST_F(EngineTest, ValuesAreNeverSearchedForTokensOrMarkers) {
    CReportSection report(u"#S#[$$A$$]#E# $$B$$", u"", u"");
    CReportSection row = report.GetSection(u"#S#", u"#E#");
    // The value holds the end marker of its own section and a token that is replaced later. Read
    // as template text, it would cut the section short or turn into "b".
    row.ReplaceToken(u"$$A$$", u"#E# and $$B$$", -1);
    CReportSection rows(CString(), u"#S#", u"#E#");
    rows.AppendSection(row);
    report.ReplaceSection(rows);
    report.ReplaceToken(u"$$B$$", u"b", -1);
    const std::string bytes = Bytes([&] {
        report.PrintReport(*CSerialPrinter::GetInstance());
        return 0;
    });
    EXPECT_EQ(bytes, std::string("[#E# and $$B$$] b\r\n", 19) + '\0');
    // Control characters are dropped, and "~" and "^" become "?" because they are bold marks to
    // the printer.
    EXPECT_EQ(ReportValue(u"a\tb\x7F~c^\r\n"), CString(u"ab?c?"));
}

TEST_F(EngineTest, PrintingSkipsEmptyLinesButEndsWithTheRest) {
    ASSERT_NE(CPrinterService::GetInstance(), nullptr);
    const auto print = [this](const char16_t* text) {
        CReportSection report(text, u"", u"");
        return Bytes([&] {
            report.PrintReport(*CSerialPrinter::GetInstance());
            return 0;
        });
    };
    using namespace std::string_literals;
    // Each printed line ends in CR LF and a NUL. The s suffix keeps the NULs inside the expected
    // text, where a plain literal would end at the first.
    EXPECT_EQ(print(u"A\r\n\r\nB"), "A\r\n\0B\r\n\0"s);
    EXPECT_EQ(print(u"A\r\n"), "A\r\n\0\r\n\0"s);
    EXPECT_EQ(print(u"A\rB\nC"), "A\rB\nC\r\n\0"s);
}

TEST_F(EngineTest, TemplatesAreReadWholeOrRefused) {
    // 3000 bytes: chunks of 1022, 1022 and 956, with Windows-1252 letters
    // on both sides of each chunk boundary.
    std::string bytes;
    while (bytes.size() < 2998) {
        bytes += static_cast<char>('a' + bytes.size() % 26);
    }
    for (const size_t at : {1021U, 1022U, 2043U, 2044U}) {
        bytes[at] = '\xE9';
    }
    bytes[10] = '\x80';
    bytes[11] = '\x81';
    bytes += "\r\n";
    ASSERT_EQ(bytes.size(), 3000U);
    WriteTemplate("Big.srt", bytes);
    // The reader appends to what the text already holds, so the indexes below are shifted by 5 and
    // the length is 5 + 3000.
    CString text = u"kept:";
    ASSERT_EQ(ReadReportTemplate(ReportTemplatePath(u"Big.srt"), text), 0);
    ASSERT_EQ(text.GetLength(), 3005);
    EXPECT_EQ(text[5 + 1021], u'\xE9');
    EXPECT_EQ(text[5 + 1022], u'\xE9');
    EXPECT_EQ(text[5 + 2044], u'\xE9');
    EXPECT_EQ(text[5 + 10], u'\x20AC');
    EXPECT_EQ(text[5 + 11], u'\xFFFD');

    struct Case {
        const char* name;
        std::string content;
        int result;
    };
    // Each file breaks one rule: no content, a NUL byte, no CR LF at the end, or too many bytes.
    // The huge one does end in CR LF, so its size alone refuses it.
    const Case refused[] = {
        {"Empty.srt", "", -2},
        {"Binary.srt", std::string("a\0b\r\n", 5), -2},
        {"Cut.srt", "line one\r\nline tw", -2},
        {"Huge.srt", std::string(1024 * 1024, 'x') + "\r\n", -2},
    };
    for (const Case& c : refused) {
        WriteTemplate(c.name, c.content);
        CString none;
        EXPECT_EQ(ReadReportTemplate(ReportTemplatePath(CString(c.name)), none), c.result) << c.name;
        EXPECT_TRUE(none.IsEmpty()) << c.name;
    }
    CString none;
    EXPECT_EQ(ReadReportTemplate(ReportTemplatePath(u"Missing.srt"), none), -1);
}

TEST_F(EngineTest, PercentsOfTheResultReports) {
    EXPECT_EQ(FormatReportPercent(-1.0), CString(u"N/A"));
    EXPECT_EQ(FormatReportPercent(37.256), CString(u"37.26"));
    EXPECT_EQ(FormatReportPercent(37.256, 7), CString(u"  37.26"));
    EXPECT_EQ(FormatReportPercent(std::numeric_limits<double>::infinity(), 7), CString(u"    inf"));
}

TEST(ReportDateText, DefaultTextOfADateTime) {
    EXPECT_EQ(COleDateTime(2026, 1, 5, 14, 30, 0).Format(), CString(u"1/5/2026 2:30:00 PM"));
    EXPECT_EQ(COleDateTime(2026, 12, 31, 0, 0, 9).Format(), CString(u"12/31/2026 12:00:09 AM"));
    EXPECT_EQ(COleDateTime(2026, 1, 5, 12, 0, 0).Format(), CString(u"1/5/2026 12:00:00 PM"));
    // At exactly midnight the time is left out; the case above, nine seconds later, prints it as
    // 12 AM.
    EXPECT_EQ(COleDateTime(2026, 1, 5, 0, 0, 0).Format(), CString(u"1/5/2026"));
    COleDateTime null;
    null.SetStatus(COleDateTime::null);
    EXPECT_EQ(null.Format(), CString());
    EXPECT_EQ(COleDateTime(2026, 2, 30, 0, 0, 0).Format(), CString(u"Invalid DateTime"));
    EXPECT_EQ(COleDateTime(1.0e7).Format(), CString(u"Invalid DateTime"));
}

} // namespace
} // namespace reports_test
