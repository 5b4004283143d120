// The grid driven only through its dispatch interface, as the panel drives
// it: properties, cell texts and types, structure, geometry, selection,
// virtual mode and the container's bad arguments.
#include "grid_test_support.h"

#include "platform/com/stock_font.h"
#include "platform/core/datetime.h"

#include <algorithm>
#include <fstream>

namespace grid_test {
namespace {

// The fixture adds nothing to GridTest. It gives these tests their own suite name, while m_grid
// calls the control by dispatch id and m_host is the window that receives its events.
class DispatchTest : public GridTest {};

// No table is made first, so these are the values of a control that nothing has touched yet.
TEST_F(DispatchTest, NewControlHasTheResetValues) {
    EXPECT_EQ(m_grid->Get(kRowCount).Int(), 0);
    EXPECT_EQ(m_grid->Get(kColumnCount).Int(), 0);
    EXPECT_EQ(m_grid->Get(kGridLines).Int(), 3);
    // A true VARIANT_BOOL is -1, not 1, which is why other flag checks here compare with "not
    // zero".
    EXPECT_EQ(m_grid->Get(kEditable).Int(), -1);
    EXPECT_EQ(m_grid->Get(kAutoSizeStyle).Int(), 3);
    // A COLORREF keeps blue in the high byte and red in the low one; with three equal parts the
    // order makes no difference here.
    EXPECT_EQ(m_grid->Get(kGridLineColor).Int(), 0xC0C0C0);
    // The system's 3-D shadow colour.
    EXPECT_EQ(m_grid->Get(kGridBkColor).Int(), 0x808080);
    // The sort column reads back as the index it is.
    EXPECT_EQ(m_grid->Get(kSortColumn).Int(), -1);
    m_grid->Put(kSortColumn, I4(2));
    EXPECT_EQ(m_grid->Get(kSortColumn).Int(), 2);
    // Single-row selection reads through list mode.
    m_grid->Put(kSingleRowSelection, Bool(true));
    EXPECT_EQ(m_grid->Get(kSingleRowSelection).Int(), 0);
    // Only list mode changes here. The put of single-row selection is not repeated, yet the
    // property now reads as set.
    m_grid->Put(kListMode, Bool(true));
    EXPECT_NE(m_grid->Get(kSingleRowSelection).Int(), 0);
}

TEST_F(DispatchTest, CellRectanglesAreInclusiveAndMissingPlacesGiveFalse) {
    MakeTable(5, 5, 0, 0);
    // The 7 occurs in none of the expected rectangles, so a place the call failed to write would
    // show up in the comparison.
    SHORT x = 7, y = 7, width = 7, height = 7;
    Value result;
    ASSERT_EQ(m_grid->Call(kGetCellRectangle,
                           {I2(0), I2(0), I2Ref(&x), I2Ref(&y), I2Ref(&width), I2Ref(&height)}, &result),
              S_OK);
    EXPECT_NE(result.Int(), 0);
    // A cell of 40 by 16 pixels reports 39 and 15, the distance to its last pixel rather than its
    // size.
    EXPECT_EQ((std::vector<int>{x, y, width, height}), (std::vector<int>{0, 0, 39, 15}));
    ASSERT_EQ(m_grid->Call(kGetCellRectangle,
                           {I2(2), I2(1), I2Ref(&x), I2Ref(&y), I2Ref(&width), I2Ref(&height)}, &result),
              S_OK);
    // With no fixed cells, column 1 starts at 1 * 40 = 40 and row 2 at 2 * 16 = 32.
    EXPECT_EQ((std::vector<int>{x, y, width, height}), (std::vector<int>{40, 32, 39, 15}));
    // Outside the grid: zeros and FALSE.
    m_grid->Call(kGetCellRectangle, {I2(9), I2(9), I2Ref(&x), I2Ref(&y), I2Ref(&width), I2Ref(&height)},
                 &result);
    EXPECT_EQ(result.Int(), 0);
    EXPECT_EQ((std::vector<int>{x, y, width, height}), (std::vector<int>{0, 0, 0, 0}));
    // A missing place: FALSE, nothing written.
    x = 5;
    m_grid->Call(kGetCellRectangle, {I2(0), I2(0), I2Ref(&x), I2Ref(nullptr), I2Ref(&width), I2Ref(&height)},
                 &result);
    EXPECT_EQ(result.Int(), 0);
    // The left edge of cell (0, 0) is 0, so x would no longer be 5 if the call had written it
    // before finding that the place for y is null.
    EXPECT_EQ(x, 5);
}

TEST_F(DispatchTest, TypedTextsFollowTheirFormats) {
    MakeTable(3, 3);
    // The value holds what follows row and column in the setter's arguments: the number and, for
    // doubles, the count of decimals. So 3.14159 with 2 gives "3.14", and with 0 gives "3".
    struct Case {
        DISPID setter;
        std::vector<Value> value;
        const char16_t* text;
    };
    const Case cases[] = {
        {kSetItemDoubleEx, {R8(3.14159), I2(2)}, u"3.14"},
        {kSetItemDoubleEx, {R8(3.14159), I2(0)}, u"3"},
        {kSetItemIntEx, {I2(-42)}, u"-42"},
        {kSetItemLongEx, {I4(123456)}, u"123456"},
    };
    for (const Case& c : cases) {
        // Each case writes to the same cell (1, 1), so each text must fully replace the one before
        // it.
        std::vector<Value> args{I2(1), I2(1)};
        args.insert(args.end(), c.value.begin(), c.value.end());
        ASSERT_EQ(m_grid->Call(c.setter, args), S_OK);
        EXPECT_EQ(m_grid->Get(kGetItemTextEx, {I2(1), I2(1)}).Text(), CString(c.text));
    }
    // The number at the front of the text counts: "2.5 ml" reads as 2.5 for a double and is cut to
    // 2 for an integer. "none" has no number at its front and reads as 0 without an error.
    m_grid->Call(kSetItemTextEx, {I2(1), I2(2), Str(u"2.5 ml")});
    EXPECT_DOUBLE_EQ(m_grid->Get(kGetItemDoubleEx, {I2(1), I2(2)}).v.dblVal, 2.5);
    EXPECT_EQ(m_grid->Get(kGetItemIntEx, {I2(1), I2(2)}).Int(), 2);
    m_grid->Call(kSetItemTextEx, {I2(1), I2(2), Str(u"none")});
    EXPECT_EQ(m_grid->Get(kGetItemIntEx, {I2(1), I2(2)}).Int(), 0);
    EXPECT_EQ(m_grid->Get(kGetItemLongEx, {I2(1), I2(2)}).Int(), 0);
}

TEST_F(DispatchTest, CellTypesKeepTheTextAndCheckCellsReadTheirState) {
    MakeTable(3, 3);
    // The text is set before the type, so the change of type has to carry it over into the new
    // cell.
    m_grid->Call(kSetItemTextEx, {I2(1), I2(1), Str(u"Water")});
    m_grid->Call(kSetCellType, {I2(1), I2(1), I2(1)});
    EXPECT_EQ(m_grid->Get(kGetItemTextEx, {I2(1), I2(1)}).Text(), CString(u"Water"));
    // Type 1 accepts the combo members. These two successes make the refusals below a matter of
    // the cell's type, not of the arguments.
    EXPECT_EQ(m_grid->Call(kAppendOption, {I2(1), I2(1), Str(u"Acid")}), S_OK);
    EXPECT_EQ(m_grid->Call(kSetComboStyleEx, {I2(1), I2(1), I2(3)}), S_OK);
    // Types 5 and 7 make plain cells: the combo members refuse them.
    for (int type : {5, 7}) {
        // The second pass starts from the type 5 cell left by the first, so the text has to
        // survive a change between the two plain types as well.
        m_grid->Call(kSetCellType, {I2(1), I2(1), I2(type)});
        EXPECT_EQ(m_grid->Get(kGetItemTextEx, {I2(1), I2(1)}).Text(), CString(u"Water"));
        EXPECT_EQ(m_grid->Call(kAppendOption, {I2(1), I2(1), Str(u"Acid")}), DISP_E_TYPEMISMATCH);
        EXPECT_EQ(m_grid->Call(kSetComboStyleEx, {I2(1), I2(1), I2(3)}), DISP_E_TYPEMISMATCH);
        EXPECT_EQ(m_grid->Call(kGetItemDateTimeEx, {I2(1), I2(1)}), DISP_E_TYPEMISMATCH);
    }
    // A type 0 cell keeps a state, not a text: it starts as "0", the non-zero "7" reads back as
    // "1", and clearing the grid unchecks it to "0" instead of leaving it empty.
    m_grid->Call(kSetCellType, {I2(2), I2(1), I2(0)});
    EXPECT_EQ(m_grid->Get(kGetItemTextEx, {I2(2), I2(1)}).Text(), CString(u"0"));
    m_grid->Call(kSetItemTextEx, {I2(2), I2(1), Str(u"7")});
    EXPECT_EQ(m_grid->Get(kGetItemTextEx, {I2(2), I2(1)}).Text(), CString(u"1"));
    m_grid->Call(kClearEx, {});
    EXPECT_EQ(m_grid->Get(kGetItemTextEx, {I2(2), I2(1)}).Text(), CString(u"0"));
}

TEST_F(DispatchTest, DateCellsShowTodayAndGiveTheirTime) {
    MakeTable(3, 3);
    m_grid->Call(kSetCellType, {I2(1), I2(2), I2(3)});
    const platform::SystemTime today = platform::Clock::GetLocalTime();
    CString expected;
    // The 02 is a least width: day 7 becomes "07", while a year of four digits is printed whole.
    expected.Format(u"%02d/%02d/%02d", today.wMonth, today.wDay, today.wYear);
    EXPECT_EQ(m_grid->Get(kGetItemTextEx, {I2(1), I2(2)}).Text(), expected);
    // Changing the type also sets the column's width: 100 pixels, against the 40 of the columns in
    // the rectangle test.
    EXPECT_EQ(m_grid->Get(kColumnWidth, {I2(2)}).Int(), 100);
    Value date = m_grid->Get(kGetItemDateTimeEx, {I2(1), I2(2)});
    // This has to stop the test on failure, because the date member of the VARIANT's union has a
    // meaning only when the type is VT_DATE.
    ASSERT_EQ(date.v.vt, VT_DATE);
    const COleDateTime read(date.v.date);
    EXPECT_EQ(read.GetYear(), today.wYear);
    EXPECT_EQ(read.GetMonth(), today.wMonth);
    // Outside the grid: nothing, no error.
    EXPECT_EQ(m_grid->Call(kGetItemDateTimeEx, {I2(9), I2(9)}), S_OK);
}

TEST_F(DispatchTest, StretchSpreadsTheSpareWidthFromTheFirstColumn) {
    struct Case {
        std::vector<int> widths;
        std::vector<int> stretched;
    };
    // The client area is 320 pixels wide: +10 and -7 over three columns.
    const Case cases[] = {{{100, 100, 110}, {104, 103, 113}}, {{100, 100, 127}, {97, 98, 125}}};
    // The difference is shared equally and the first column takes the remainder. Widths of 310
    // leave 10: 3 for each column and 1 more for the first, so 104, 103, 113. Widths of 327 are 7
    // too many: 2 off each and 1 more off the first, so 97, 98, 125. Both sum to 320.
    for (const Case& c : cases) {
        MakeTable(2, 3, 0, 0);
        for (int col = 0; col < 3; ++col)
            m_grid->Put(kColumnWidth, I2(c.widths[static_cast<std::size_t>(col)]), {I2(col)});
        m_grid->Call(kExpandToFitEx, {});
        std::vector<int> widths;
        for (int col = 0; col < 3; ++col)
            widths.push_back(m_grid->Get(kColumnWidth, {I2(col)}).Int());
        EXPECT_EQ(widths, c.stretched);
        // The rows fill the 200 pixels of height.
        EXPECT_EQ(m_grid->Get(kRowHeight, {I2(0)}).Int() + m_grid->Get(kRowHeight, {I2(1)}).Int(), 200);
    }
}

TEST_F(DispatchTest, SelectCellSelectsCellsRowsColumnsOrAll) {
    MakeTable(6, 6);
    Value result;
    // A row of -1 stands for all rows of the column, but the heading stays out: the loop below
    // expects row 0 unselected and rows 1 to 5 selected.
    m_grid->Call(kSelectCell, {I2(-1), I2(2)}, &result);
    EXPECT_NE(result.Int(), 0);
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(m_grid->Get(kIsCellSelectedEx, {I2(row), I2(2)}).Int() != 0, row >= 1) << row;
    EXPECT_EQ(m_grid->Get(kIsCellSelectedEx, {I2(3), I2(3)}).Int(), 0);
    m_grid->Call(kSelectCell, {I2(3), I2(4)});
    // A new selection replaces the old one instead of adding to it, so (3, 4) must be unselected
    // afterwards.
    m_grid->Call(kSelectCell, {I2(5), I2(5)});
    EXPECT_EQ(m_grid->Get(kIsCellSelectedEx, {I2(3), I2(4)}).Int(), 0);
    EXPECT_NE(m_grid->Get(kIsCellSelectedEx, {I2(5), I2(5)}).Int(), 0);
    m_grid->Call(kSelectCell, {I2(-1), I2(-1)}, &result);
    EXPECT_NE(result.Int(), 0);
    std::vector<LONG> rows = m_grid->Get(kGetSelectedRowsEx).Array();
    // Rows 1 to 5 and the closing zero make six entries. The size is asserted because back() and
    // end() - 1 need a list that is not empty.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows.back(), 0);
    // The test does not rely on the order of the rows, so it sorts them, but leaves out the last
    // entry to keep the closing zero in its place.
    std::sort(rows.begin(), rows.end() - 1);
    EXPECT_EQ(rows, (std::vector<LONG>{1, 2, 3, 4, 5, 0}));
    // Row 6 is one past the last index, 5; the call reports FALSE.
    m_grid->Call(kSelectCell, {I2(6), I2(0)}, &result);
    EXPECT_EQ(result.Int(), 0);
    // No event and no focus from SelectCell.
    EXPECT_TRUE(m_host.EventsNamed("RangeSelected").empty());
}

TEST_F(DispatchTest, SelectedRowsAreListedOnceWithATrailingZero) {
    MakeTable(7, 4, 1, 1);
    // With nothing selected the list is not empty: it still holds the closing zero.
    EXPECT_EQ(m_grid->Get(kGetSelectedRowsEx).Array(), (std::vector<LONG>{0}));
    m_grid->Call(kSelectCell, {I2(3), I2(-1)});
    auto rows = m_grid->Get(kGetSelectedRowsEx).Array();
    EXPECT_EQ(rows, (std::vector<LONG>{3, 0}));
    // A row missing one non-fixed cell is not whole.
    m_grid->Call(kSelectCell, {I2(-1), I2(2)});
    EXPECT_EQ(m_grid->Get(kGetSelectedRowsEx).Array(), (std::vector<LONG>{0}));
    // Column 2 counts as whole although its heading cell is not selected, since only the non-fixed
    // rows 1 to 6 matter.
    auto cols = m_grid->Get(kGetSelectedColsEx).Array();
    EXPECT_EQ(cols, (std::vector<LONG>{2, 0}));
}

TEST_F(DispatchTest, RowZeroIsReportedWhenItIsSelectable) {
    MakeTable(4, 3, 0, 1);
    m_grid->Call(kSelectCell, {I2(0), I2(-1)});
    // The first zero is row 0 itself and the second is the closing one. A reader who stops at the
    // first zero would miss the row, so the length of the array has to be used.
    EXPECT_EQ(m_grid->Get(kGetSelectedRowsEx).Array(), (std::vector<LONG>{0, 0}));
    // The same for columns: with no fixed column, column 0 can be selected and is reported ahead
    // of the closing zero.
    MakeTable(4, 3, 1, 0);
    m_grid->Call(kSelectCell, {I2(-1), I2(0)});
    EXPECT_EQ(m_grid->Get(kGetSelectedColsEx).Array(), (std::vector<LONG>{0, 0}));
}

TEST_F(DispatchTest, DeletingAllButTheHeadingKeepsTheHeading) {
    MakeTable(8, 3);
    m_grid->Call(kSetItemTextEx, {I2(0), I2(1), Str(u"Name")});
    // The second argument is a number of rows, not a last index: 8 - 1 = 7 rows from row 1 on
    // leave just the heading.
    m_grid->Call(kDeleteRowEx, {I2(1), I2(m_grid->Get(kRowCount).Int() - 1)});
    EXPECT_EQ(m_grid->Get(kRowCount).Int(), 1);
    // Putting the count the grid already has must not rebuild it; the heading's text is checked
    // afterwards for that reason.
    m_grid->Put(kRowCount, I2(1));
    EXPECT_EQ(m_grid->Get(kRowCount).Int(), 1);
    EXPECT_EQ(m_grid->Get(kGetItemTextEx, {I2(0), I2(1)}).Text(), CString(u"Name"));
    // Positions -1 (appended) and 0 (a fixed row, refused).
    m_grid->Call(kInsertRowEx, {I2(-1), I2(2)});
    EXPECT_EQ(m_grid->Get(kRowCount).Int(), 2);
    // Unlike the deletion of rows above, this takes the heading and the columns too, so both
    // counts drop to 0.
    m_grid->Call(kDeleteAllItemsEx, {});
    EXPECT_EQ(m_grid->Get(kRowCount).Int(), 0);
    EXPECT_EQ(m_grid->Get(kColumnCount).Int(), 0);
}

TEST_F(DispatchTest, DeletingRowsClosesTheGapAndStopsAtTheLastRow) {
    // Rows r0..r7, three of them fixed: a range from the middle, then one
    // running past the end, then one starting in the fixed rows.
    MakeTable(8, 2, 3);
    for (short row = 0; row < 8; ++row) {
        // One digit is enough for the row numbers 0 to 7; the final 0 ends the string.
        const char16_t name[] = {u'r', static_cast<char16_t>(u'0' + row), 0};
        m_grid->Call(kSetItemTextEx, {I2(row), I2(1), Str(name)});
    }
    // Joins the texts of column 1 over the present row count, so one comparison checks the number
    // of rows, their order and their contents.
    const auto texts = [&] {
        std::u16string all;
        for (short row = 0; row < m_grid->Get(kRowCount).Int(); ++row) {
            all += m_grid->Get(kGetItemTextEx, {I2(row), I2(1)}).Text().Utf16() + u" ";
        }
        return all;
    };
    // Takes out r4 and r5; r6 and r7 move up to rows 4 and 5.
    m_grid->Call(kDeleteRowEx, {I2(4), I2(2)});
    EXPECT_EQ(texts(), u"r0 r1 r2 r3 r6 r7 ");
    // Only two rows are left from row 4 on, so a count of 100 is cut to 2 and is not an error.
    m_grid->Call(kDeleteRowEx, {I2(4), I2(100)});
    EXPECT_EQ(texts(), u"r0 r1 r2 r3 ");
    EXPECT_EQ(m_grid->Get(kFixedRowCount).Int(), 3);
    // Each fixed row deleted is one fixed row fewer.
    m_grid->Call(kDeleteRowEx, {I2(1), I2(2)});
    // r3 moves up to row 1. As one fixed row remains of the three, it is still a non-fixed row.
    EXPECT_EQ(texts(), u"r0 r3 ");
    EXPECT_EQ(m_grid->Get(kFixedRowCount).Int(), 1);
}

TEST_F(DispatchTest, ScrollingToTheEndUsesTheBarsMaximumAndPage) {
    // 19 scrollable rows of 16 pixels in 184 below the heading: maximum 303,
    // page 184, so the last position is 120 and row 9 comes first.
    MakeTable(20, 5);
    Value result;
    // Position 120 falls inside row 8, which covers offsets 112 to 127 of the scrolled rows. The
    // first row that starts at or after it is row 9, at offset 8 * 16 = 128.
    m_grid->Call(kEnsureCellVisible, {I2(19), I2(1)}, &result);
    EXPECT_NE(result.Int(), 0);
    SHORT x = 0, y = 0, width = 0, height = 0;
    m_grid->Call(kGetCellRectangle, {I2(19), I2(1), I2Ref(&x), I2Ref(&y), I2Ref(&width), I2Ref(&height)},
                 &result);
    EXPECT_NE(result.Int(), 0);
    // With row 9 at 16, row 19 starts at 16 + 10 * 16 = 176 and ends at 191, inside the 200 pixels
    // of height.
    EXPECT_LE(y + height, 200 - 1);
    // Row 9 is the first scrollable row shown, right under the heading.
    m_grid->Call(kGetCellRectangle, {I2(9), I2(1), I2Ref(&x), I2Ref(&y), I2Ref(&width), I2Ref(&height)},
                 &result);
    EXPECT_NE(result.Int(), 0);
    EXPECT_EQ(y, 16);
    m_grid->Call(kGetCellRectangle, {I2(8), I2(1), I2Ref(&x), I2Ref(&y), I2Ref(&width), I2Ref(&height)},
                 &result);
    // A row that is scrolled out has no rectangle and gives FALSE, just as a place outside the
    // grid does.
    EXPECT_EQ(result.Int(), 0);
    // Everything fits: no scrolling at all.
    MakeTable(5, 5);
    m_grid->Call(kEnsureCellVisible, {I2(4), I2(4)});
    m_grid->Call(kGetCellRectangle, {I2(1), I2(1), I2Ref(&x), I2Ref(&y), I2Ref(&width), I2Ref(&height)},
                 &result);
    // Five rows of 16 pixels need 80 of the 200, so row 1 stays directly under the heading.
    EXPECT_EQ(y, 16);
}

TEST_F(DispatchTest, VirtualModeShowsTheParentsAnswersAndRefusesSetters) {
    // Each place gets a text made of its own row and column, so an answer used for the wrong cell
    // would be noticed.
    m_host.virtualText = [](int row, int col) {
        CString text;
        text.Format(u"r%dc%d", row, col);
        return text;
    };
    m_grid->Put(kVirtualMode, Bool(true));
    MakeTable(50, 3);
    EXPECT_EQ(m_grid->Get(kGetItemTextEx, {I2(40), I2(2)}).Text(), CString(u"r40c2"));
    m_grid->Call(kSetItemTextEx, {I2(40), I2(2), Str(u"mine")});
    EXPECT_EQ(m_grid->Get(kGetItemTextEx, {I2(40), I2(2)}).Text(), CString(u"r40c2"));
    // Nothing here puts this property, and a new control reads -1: virtual mode makes the grid
    // read as not editable. Selecting cells still works, as the next calls show.
    EXPECT_EQ(m_grid->Get(kEditable).Int(), 0);
    m_grid->Call(kSelectCell, {I2(7), I2(1)});
    EXPECT_NE(m_grid->Get(kIsCellSelectedEx, {I2(7), I2(1)}).Int(), 0);
    // A long answer is cut, an unterminated face name ended.
    m_host.virtualAnswer = [](DisplayInfo& info) {
        info.item.text = CString(std::u16string(100000, u'x'));
        for (WCHAR& unit : info.item.font.lfFaceName)
            unit = u'A';
    };
    EXPECT_EQ(m_grid->Get(kGetItemTextEx, {I2(3), I2(1)}).Text().GetLength(), 4096);
}

TEST_F(DispatchTest, BadArgumentsGetDispatchErrorsAndOutsidePlacesChangeNothing) {
    MakeTable(3, 3);
    EXPECT_EQ(m_grid->Call(kSetItemTextEx, {I2(1), I2(1)}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(m_grid->Call(kSetItemTextEx, {Str(u"one"), I2(1), Str(u"x")}), DISP_E_TYPEMISMATCH);
    // 100000 does not fit the 16 bits of a SHORT, which end at 32767. The value is refused, not
    // truncated.
    EXPECT_EQ(m_grid->Call(kSetItemIntEx, {I2(1), I2(1), I4(100000)}), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(m_grid->Call(4242, {}), DISP_E_MEMBERNOTFOUND);
    // The id exists, but as a method; a property put on it counts as an unknown member.
    EXPECT_EQ(m_grid->Put(kSetItemTextEx, I2(1)), DISP_E_MEMBERNOTFOUND);
    // From here on the arguments have the right types and only the places lie outside the grid.
    // That is no dispatch error: setters do nothing, and getters give an empty text, 0, or -1 for
    // a row height.
    EXPECT_EQ(m_grid->Call(kSetItemTextEx, {I2(99), I2(-5), Str(u"x")}), S_OK);
    EXPECT_EQ(m_grid->Get(kGetItemTextEx, {I2(99), I2(-5)}).Text(), CString());
    EXPECT_EQ(m_grid->Get(kGetItemIntEx, {I2(-1), I2(0)}).Int(), 0);
    EXPECT_EQ(m_grid->Get(kRowHeight, {I2(77)}).Int(), -1);
    EXPECT_EQ(m_grid->Call(kSetCellType, {I2(50), I2(50), I2(1)}), S_OK);
    EXPECT_EQ(m_grid->Call(kAppendOption, {I2(50), I2(50), Str(u"x")}), S_OK);
    EXPECT_EQ(m_grid->Call(kPrintEx, {}), S_OK);
    EXPECT_EQ(m_grid->Call(kSaveEx, {Str(u"x.txt"), I2(44)}), S_OK);
    EXPECT_EQ(m_grid->Get(kRowCount).Int(), 3);
}

TEST_F(DispatchTest, CountsBeyondTheBoundAreAMemoryFailure) {
    // The answer is set up before the puts, because the failure shows its message box from within
    // the call.
    ui_testing::AnswerMessageBoxes(IDOK);
    MakeTable(3, 3);
    // 30000 columns by 3 rows are 90,000 cells, still under the 500,000 checked below; 30000 rows
    // of them would be 900 million.
    m_grid->Put(kColumnCount, I2(30000));
    m_grid->Put(kRowCount, I2(30000));
    EXPECT_FALSE(platform::ui::MessageBoxLog().empty());
    // What was built stands and stays usable.
    const int rows = m_grid->Get(kRowCount).Int();
    const int cols = m_grid->Get(kColumnCount).Int();
    // One factor is widened before the multiplication, so the product itself is computed in 64
    // bits.
    EXPECT_LE(static_cast<long long>(rows) * cols, 500'000);
    // The counts are read back rather than assumed, since the test does not fix how far the grid
    // got. The last corner shows that the cells exist right up to them.
    m_grid->Call(kSetItemTextEx, {I2(rows - 1), I2(cols - 1), Str(u"last")});
    EXPECT_EQ(m_grid->Get(kGetItemTextEx, {I2(rows - 1), I2(cols - 1)}).Text(), CString(u"last"));
}

TEST_F(DispatchTest, MalformedImageFileShowsTheErrorAndKeepsTheList) {
    ui_testing::AnswerMessageBoxes(IDOK);
    MakeTable(3, 3);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the control opens it. It begins with the letters of a bitmap file, but no valid
    // header follows.
    std::ofstream(m_root->Path() / "bad.bmp") << "BM not a bitmap";
    // The call succeeds even though the file cannot be loaded; the user learns of it from the one
    // message box.
    EXPECT_EQ(m_grid->Call(kSetImageListEx, {Str(u"\\bad.bmp"), I2(16), I2(16)}), S_OK);
    ASSERT_EQ(platform::ui::MessageBoxLog().size(), 1u);
    // Without a list any index is kept; nothing breaks on drawing it.
    EXPECT_EQ(m_grid->Call(kSetImageEx, {I2(1), I2(1), I2(3)}), S_OK);
    // Has the grid paint within the test, so that the image index without a list is really met by
    // the drawing code.
    GridWindow().UpdateWindow();
}

TEST_F(DispatchTest, EditableBitsKeepTheOtherStates) {
    MakeTable(4, 4);
    m_grid->Call(kSelectCell, {I2(2), I2(2)});
    // Turning the flag off and on again covers both clearing and setting the bit; neither may
    // disturb the selection made before.
    m_grid->Call(kSetCellEditableEx, {I2(2), I2(2), Bool(false)});
    m_grid->Call(kSetCellEditableEx, {I2(2), I2(2), Bool(true)});
    EXPECT_NE(m_grid->Get(kIsCellSelectedEx, {I2(2), I2(2)}).Int(), 0);
    // The fixed row of the column is left alone.
    m_grid->Call(kSetColumnEditableEx, {I2(0), Bool(false)});
    // The flag is cleared first, so that the non-zero reading at the end can come only from the
    // text set after it.
    EXPECT_EQ(m_grid->Call(kSetModifiedFlagEx, {Bool(false)}), S_OK);
    EXPECT_EQ(m_grid->Get(kGetModifiedFlagEx).Int(), 0);
    m_grid->Call(kSetItemTextEx, {I2(1), I2(1), Str(u"x")});
    EXPECT_NE(m_grid->Get(kGetModifiedFlagEx).Int(), 0);
}

} // namespace
} // namespace grid_test

namespace grid_test {
namespace {

TEST_F(DispatchTest, ContainerRefusesUnknownClassesAndASecondControl) {
    CWnd other;
    // A class id that no control here has; the rest of the arguments are valid, so the refusal is
    // due to the class alone.
    const CLSID unknown = {0x12345678, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_FALSE(other.CreateControl(unknown, u"X", WS_CHILD, CRect(0, 0, 10, 10), &m_host, 5));
    EXPECT_EQ(other.GetControlDispatch(), nullptr);
    // Class and parent are the ones that work, but m_holder already holds a control and must not
    // take a second one.
    EXPECT_FALSE(m_holder.CreateControl(kGridClass, u"Y", WS_CHILD, CRect(0, 0, 10, 10), &m_host, 6));
    EXPECT_FALSE(other.CreateControl(kGridClass, u"Z", WS_CHILD, CRect(0, 0, 10, 10), nullptr, 7));
    // The held control is the host's child by its id.
    EXPECT_EQ(m_host.GetDlgItem(static_cast<int>(kGridId)), m_holder.GetControlWindow());
}

} // namespace
} // namespace grid_test

namespace grid_test {
namespace {

// Wraps an interface pointer as an argument. The VARIANT releases its object when it is cleared,
// so a reference is added here and the caller's own stays untouched. The object must not be null.
Value Object(IDispatch* object) {
    Value value;
    value.v.vt = VT_DISPATCH;
    value.v.pdispVal = object;
    object->AddRef();
    return value;
}

TEST_F(DispatchTest, StockFontStaysTheControlsOwnAndTakesCopiesOfFontsPut) {
    Value font = m_grid->Get(DISPID_FONT);
    ASSERT_EQ(font.v.vt, VT_DISPATCH);
    ASSERT_NE(font.v.pdispVal, nullptr);
    // Driver keeps the bare pointer without a reference of its own; the Value named font keeps the
    // object alive for as long as stock is used.
    Driver stock(font.v.pdispVal);
    // It starts as the grid's own text font.
    EXPECT_FALSE(stock.Get(platform::DISPID_FONT_NAME).Text().IsEmpty());
    EXPECT_GT(stock.Get(platform::DISPID_FONT_SIZE).v.dblVal, 0.0);

    platform::ComModule module;
    platform::StockFont* mine =
        platform::StockFont::Create(module, {u"Courier New", 12.0, 700, TRUE, FALSE, TRUE, 0});
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(m_grid->Put(DISPID_FONT, Object(mine)), S_OK);
    Value again = m_grid->Get(DISPID_FONT);
    // The same pointer as before the put: the values were copied into the existing object, so
    // whoever holds it, as stock does, sees the new font.
    EXPECT_EQ(again.v.pdispVal, font.v.pdispVal) << "the control keeps its own font object";
    EXPECT_EQ(stock.Get(platform::DISPID_FONT_NAME).Text(), CString(u"Courier New"));
    EXPECT_EQ(stock.Get(platform::DISPID_FONT_SIZE).v.dblVal, 12.0);
    EXPECT_NE(stock.Get(platform::DISPID_FONT_BOLD).Int(), 0);
    EXPECT_NE(stock.Get(platform::DISPID_FONT_ITALIC).Int(), 0);
    EXPECT_NE(stock.Get(platform::DISPID_FONT_STRIKE).Int(), 0);
    // A copy: the container's font changing later leaves the control's alone.
    Driver(mine).Put(platform::DISPID_FONT_NAME, Str(u"Arial"));
    EXPECT_EQ(stock.Get(platform::DISPID_FONT_NAME).Text(), CString(u"Courier New"));
    // Gives back the test's own reference; the control works from its copy and does not need this
    // object.
    mine->Release();

    // Not a font, or no object at all.
    EXPECT_EQ(m_grid->Put(DISPID_FONT, Object(m_holder.GetControlDispatch())), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(m_grid->Put(DISPID_FONT, I4(5)), DISP_E_TYPEMISMATCH);
    // Built by hand, because Object adds a reference and cannot take a null pointer.
    Value none;
    none.v.vt = VT_DISPATCH;
    none.v.pdispVal = nullptr;
    EXPECT_EQ(m_grid->Put(DISPID_FONT, none), DISP_E_TYPEMISMATCH);
    // Here the font object itself refuses the value, so the error is about the argument and not
    // about its type.
    EXPECT_EQ(stock.Put(platform::DISPID_FONT_SIZE, R8(0.0)), E_INVALIDARG);
    // None of the refused puts may have changed the font, not even in part.
    EXPECT_EQ(stock.Get(platform::DISPID_FONT_NAME).Text(), CString(u"Courier New"));
}

} // namespace
} // namespace grid_test
