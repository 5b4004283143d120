// Scripted input through the window layer with the events the grid fires:
// editing by click and by key, drags that select and size, Tab, header
// sorting, check boxes and the parent's vetoes, the numeric editor and the
// date picker.
#include "grid_test_support.h"

#include "platform/core/datetime.h"
#include "platform/ui/cursor.h"
#include "platform/ui/datetime_ctrl.h"
#include "platform/ui/styles.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include <tuple>

namespace grid_test {
namespace {

// The middle of cell (row, col) of a table of 40 x 16 cells, unscrolled.
int X(int col) {
    return col * 40 + 20;
}
int Y(int row) {
    return row * 16 + 8;
}

class InputTest : public GridTest {
protected:
    CWnd* Editor() { return GridWindow().GetDlgItem(8); }
    // Each typist keeps its last event, so no new event reuses its address.
    void Type(CWnd& window, int qtKey, const QString& text = QString()) {
        m_typists.push_back(std::make_unique<Input>(window));
        m_typists.back()->Key(qtKey, Qt::NoModifier, text);
    }
    std::vector<std::unique_ptr<Input>> m_typists;
    CString Text(int row, int col) { return m_grid->Get(kGetItemTextEx, {I2(row), I2(col)}).Text(); }
};

TEST_F(InputTest, ClickOnTheFocusCellsTextEditsWithArrowsKeptInside) {
    MakeTable(6, 4);
    m_grid->Call(kSetItemTextEx, {I2(2), I2(2), Str(u"ab")});
    m_input->Click(X(2), Y(2));
    EXPECT_EQ(Editor(), nullptr);
    m_input->Click(X(2), Y(2));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(m_host.EventsNamed("OnSetEdit"), (std::vector<std::string>{"OnSetEdit 2,2"}));
    Type(*Editor(), Qt::Key_X, QStringLiteral("x"));
    // Started by the mouse: the arrow stays in the editor.
    Type(*Editor(), Qt::Key_Down);
    ASSERT_NE(Editor(), nullptr);
    Type(*Editor(), Qt::Key_Return);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(Text(2, 2), CString(u"abx"));
}

TEST_F(InputTest, TypedEditsEndOnDownAndContinueBelowButEnterDoesNot) {
    MakeTable(6, 4);
    m_grid->Call(kSetItemTextEx, {I2(2), I2(2), Str(u"ab")});
    m_input->Click(X(2), Y(2));
    m_input->Key(Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    ASSERT_NE(Editor(), nullptr);
    Type(*Editor(), Qt::Key_X, QStringLiteral("x"));
    Type(*Editor(), Qt::Key_Down);
    EXPECT_EQ(Text(2, 2), CString(u"qx"));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(m_host.EventsNamed("OnSetEdit").back(), "OnSetEdit 3,2");
    Type(*Editor(), Qt::Key_Y, QStringLiteral("y"));
    Type(*Editor(), Qt::Key_Return);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(Text(3, 2), CString(u"y"));
    EXPECT_EQ(m_host.EventsNamed("OnSetEdit").size(), 2u);
}

TEST_F(InputTest, TypingStartsAnEditWithTheCharacterAndEscapeKeepsTheText) {
    MakeTable(4, 4);
    m_grid->Call(kSetItemTextEx, {I2(1), I2(1), Str(u"old")});
    m_input->Click(X(1), Y(1));
    m_input->Key(Qt::Key_Escape);
    EXPECT_EQ(Editor(), nullptr);
    m_input->Key(Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
    ASSERT_NE(Editor(), nullptr);
    Type(*Editor(), Qt::Key_Escape);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(Text(1, 1), CString(u"old"));
}

TEST_F(InputTest, ParentVetoesHold) {
    MakeTable(4, 4);
    m_grid->Call(kSetItemTextEx, {I2(1), I2(1), Str(u"keep")});
    m_host.answers[-175] = -1;
    m_input->Click(X(1), Y(1));
    m_input->Click(X(1), Y(1));
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_TRUE(m_host.EventsNamed("OnSetEdit").empty());
    m_host.answers.erase(-175);
    m_host.answers[-176] = -1;
    m_input->Click(X(1), Y(1));
    ASSERT_NE(Editor(), nullptr);
    Type(*Editor(), Qt::Key_Z, QStringLiteral("z"));
    Type(*Editor(), Qt::Key_Return);
    EXPECT_EQ(Text(1, 1), CString(u"keep"));
}

TEST_F(InputTest, DragBelowTheViewSelectsRowByRowOnTheTimer) {
    MakeTable(120, 4);
    m_input->Press(X(1), Y(1));
    m_input->Move(X(1), 230, true);
    // Each tick moves the focus down (a Down key and the row at the edge)
    // and selects from the press to it.
    ASSERT_TRUE(PumpUntil([&] { return m_host.EventsNamed("RangeSelected").size() >= 8; }));
    m_input->Release(X(1), 230);
    const std::vector<std::string> steps = m_host.EventsNamed("RangeSelected");
    int previous = 1;
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        ASSERT_EQ(std::sscanf(steps[i].c_str(), "RangeSelected %d,%d,%d,%d", &r1, &c1, &r2, &c2), 4);
        EXPECT_EQ(r1, 1);
        EXPECT_GT(r2, previous);
        previous = r2;
    }
    for (int row = 1; row <= previous; ++row)
        EXPECT_NE(m_grid->Get(kIsCellSelectedEx, {I2(row), I2(1)}).Int(), 0) << row;
    EXPECT_EQ(m_grid->Get(kIsCellSelectedEx, {I2(1), I2(2)}).Int(), 0);
}

TEST_F(InputTest, BorderDragsHideAColumnOnlyWhenAllowed) {
    for (const bool hide : {true, false}) {
        MakeTable(4, 4);
        m_grid->Put(kColHideEnabled, Bool(hide));
        // Column 1's right border is at x = 80 in the heading row.
        m_input->Press(79, Y(0));
        m_input->Move(20, Y(0), true);
        m_input->Release(20, Y(0));
        EXPECT_EQ(m_grid->Get(kColumnWidth, {I2(1)}).Int(), hide ? 0 : 1);
        // A drag to the right widens it.
        MakeTable(4, 4);
        m_input->Press(79, Y(0));
        m_input->Release(100, Y(0));
        EXPECT_EQ(m_grid->Get(kColumnWidth, {I2(1)}).Int(), 60);
    }
}

TEST_F(InputTest, TabWrapsToTheNextLineAndStopsAtTheLastCell) {
    MakeTable(3, 4);
    m_input->Click(X(3), Y(1));
    m_input->Key(Qt::Key_Tab);
    EXPECT_EQ(m_host.events.back(), "RangeSelected 2,1,2,1");
    m_input->Click(X(3), Y(2));
    const std::size_t before = m_host.EventsNamed("RangeSelected").size();
    m_input->Key(Qt::Key_Tab);
    EXPECT_EQ(m_host.EventsNamed("RangeSelected").size(), before);
}

TEST_F(InputTest, HeaderClicksSortUpThenDownAndKeepTheFixedRow) {
    MakeTable(4, 3);
    m_grid->Put(kHeaderSort, Bool(true));
    const char16_t* texts[] = {u"Name", u"c", u"a", u"b"};
    for (int row = 0; row < 4; ++row)
        m_grid->Call(kSetItemTextEx, {I2(row), I2(1), Str(texts[row])});
    const auto column = [&] {
        std::vector<CString> values;
        for (int row = 0; row < 4; ++row)
            values.push_back(Text(row, 1));
        return values;
    };
    m_input->Click(X(1), Y(0));
    EXPECT_EQ(column(), (std::vector<CString>{u"Name", u"a", u"b", u"c"}));
    EXPECT_EQ(m_grid->Get(kSortColumn).Int(), 1);
    m_input->Click(X(1), Y(0));
    EXPECT_EQ(column(), (std::vector<CString>{u"Name", u"c", u"b", u"a"}));
}

TEST_F(InputTest, CheckCellsToggleOnlyOnceDrawnAndButtonsFireInTheirCorner) {
    MakeTable(4, 4);
    m_grid->Call(kSetCellType, {I2(1), I2(1), I2(0)});
    m_grid->Call(kSetCellType, {I2(2), I2(1), I2(6)});
    // A first click elsewhere: after some runs Qt hands the first
    // synthetic press of a new window to the widget of the last one.
    m_input->Click(X(3), Y(3));
    // The press draws the new focus cell, so the box has its place.
    m_input->Click(45, 20);
    m_input->Click(45, 20);
    // Beside the box, on the text, nothing toggles.
    m_input->Click(75, 20);
    EXPECT_EQ(m_host.EventsNamed("CheckBoxClicked"),
              (std::vector<std::string>{"CheckBoxClicked 1,1,1 1", "CheckBoxClicked 1,1,0 0"}));
    m_input->Click(X(1), Y(2));
    m_input->Click(75, Y(2));
    EXPECT_TRUE(m_host.EventsNamed("GridButtonClicked").empty());
    m_input->Click(45, 36);
    EXPECT_EQ(m_host.EventsNamed("GridButtonClicked"), (std::vector<std::string>{"GridButtonClicked 2,1"}));
}

TEST_F(InputTest, PressesFireLeftButtonDownAndDoubleClicks) {
    MakeTable(4, 4);
    m_input->DoubleClick(X(2), Y(3));
    EXPECT_EQ(m_host.EventsNamed("LeftButtonDown").front(), "LeftButtonDown 3,2");
    EXPECT_EQ(m_host.EventsNamed("DoubleClick"), (std::vector<std::string>{"DoubleClick 3,2"}));
    // Outside the cells nothing fires.
    m_host.events.clear();
    m_input->Click(300, 190);
    EXPECT_TRUE(m_host.EventsNamed("LeftButtonDown").empty());
}

} // namespace
} // namespace grid_test

namespace grid_test {
namespace {

TEST_F(InputTest, ComboListChoiceGoesIntoTheFocusCellAtOnce) {
    MakeTable(4, 4);
    m_grid->Call(kSetItemTextEx, {I2(1), I2(1), Str(u"Wa")});
    m_grid->Call(kSetCellType, {I2(1), I2(1), I2(1)});
    for (const char16_t* option : {u"Water", u"Acid", u"Base"})
        m_grid->Call(kAppendOption, {I2(1), I2(1), Str(option)});
    m_grid->Call(kSetComboStyleEx, {I2(1), I2(1), I2(3)});
    m_input->Click(X(1), Y(1));
    m_input->Click(X(1), Y(1));
    ASSERT_NE(Editor(), nullptr);
    // The text begins the first option: it opens selected.
    CString shown;
    Editor()->GetWindowText(shown);
    EXPECT_EQ(shown, CString(u"Water"));
    Type(*Editor(), Qt::Key_Down);
    EXPECT_EQ(m_host.EventsNamed("ComboValueChanged"),
              (std::vector<std::string>{"ComboValueChanged 1,1 Acid"}));
    EXPECT_EQ(Text(1, 1), CString(u"Acid"));
    Type(*Editor(), Qt::Key_Return);
    EXPECT_TRUE(PumpUntil([&] { return Editor() == nullptr; }));
    EXPECT_EQ(Text(1, 1), CString(u"Acid"));
}

// A numeric cell's editor has the digits-only style alone (left aligned)
// and refuses letters.
TEST_F(InputTest, ANumericCellsEditorTakesDigitsOnly) {
    MakeTable(4, 4);
    m_grid->Call(kSetCellType, {I2(1), I2(1), I2(2)});
    m_grid->Call(kSetItemTextEx, {I2(1), I2(1), Str(u"12")});
    m_input->Click(X(1), Y(1));
    m_input->Click(X(1), Y(1));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->GetStyle() & (ES_NUMBER | ES_CENTER | ES_RIGHT), ES_NUMBER);
    Type(*Editor(), Qt::Key_A, QStringLiteral("a"));
    Type(*Editor(), Qt::Key_3, QStringLiteral("3"));
    Type(*Editor(), Qt::Key_Return);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(Text(1, 1), CString(u"123"));
}

// A date/time cell's picker shows the short date with arrows; an Escape
// ends the edit and keeps the date picked, which the cell's time holds.
TEST_F(InputTest, ADatePickerHasArrowsAndEscapeKeepsThePickedDate) {
    MakeTable(4, 4);
    m_grid->Call(kSetCellType, {I2(1), I2(1), I2(3)});
    const COleDateTime before(m_grid->Get(kGetItemDateTimeEx, {I2(1), I2(1)}).v.date);
    m_input->Click(X(1), Y(1));
    m_input->Click(X(1), Y(1));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->GetStyle() & 0xFF, DTS_UPDOWN | DTS_SHORTDATEFORMAT);
    // A step that no field's bounds stop, whichever field has the caret.
    const bool down = before.GetMonth() > 1 && before.GetDay() > 1;
    Type(*Editor(), down ? Qt::Key_Down : Qt::Key_Up);
    Type(*Editor(), Qt::Key_Escape);
    EXPECT_TRUE(PumpUntil([&] { return Editor() == nullptr; }));
    const COleDateTime after(m_grid->Get(kGetItemDateTimeEx, {I2(1), I2(1)}).v.date);
    EXPECT_NE(std::tuple(before.GetYear(), before.GetMonth(), before.GetDay()),
              std::tuple(after.GetYear(), after.GetMonth(), after.GetDay()));
    ASSERT_FALSE(m_host.EventsNamed("OnEndEdit").empty());
    EXPECT_EQ(m_host.EventsNamed("OnEndEdit").back(), "OnEndEdit 1,1");
}

} // namespace
} // namespace grid_test

namespace grid_test {
namespace {

// The grid's own scroll bars: 320 x 200 with 13-pixel bars leaves 307 x 187
// of cells; each bar has a 13-pixel arrow at either end.
class ScrollBarTest : public InputTest {
protected:
    static constexpr int kBarX = 313; // the vertical bar's middle
    static constexpr int kBarY = 193; // the horizontal bar's middle
    // The top of a row on screen, -1 while it is scrolled off.
    int TopOf(int row) {
        SHORT x = 0, y = 0, width = 0, height = 0;
        Value shown;
        m_grid->Call(kGetCellRectangle, {I2(row), I2(1), I2Ref(&x), I2Ref(&y), I2Ref(&width), I2Ref(&height)},
                     &shown);
        return shown.Int() != 0 ? y : -1;
    }
    // The left of a column on screen (in the heading), -1 while scrolled off.
    int LeftOf(int col) {
        SHORT x = 0, y = 0, width = 0, height = 0;
        Value shown;
        m_grid->Call(kGetCellRectangle, {I2(0), I2(col), I2Ref(&x), I2Ref(&y), I2Ref(&width), I2Ref(&height)},
                     &shown);
        return shown.Int() != 0 ? x : -1;
    }
};

TEST_F(ScrollBarTest, ArrowsScrollALineAndHeldArrowsRepeatOnTheTimer) {
    MakeTable(30, 12);
    m_input->Click(kBarX, 180);
    EXPECT_EQ(TopOf(2), 16);
    EXPECT_EQ(TopOf(1), -1);
    // Held down, each tick of the repeat timer scrolls one more line.
    m_input->Press(kBarX, 180);
    GridWindow().SendMessage(WM_TIMER, 514, 0);
    GridWindow().SendMessage(WM_TIMER, 514, 0);
    m_input->Release(kBarX, 180);
    EXPECT_EQ(TopOf(5), 16);
    m_input->Click(kBarX, 5);
    EXPECT_EQ(TopOf(4), 16);
    m_input->Click(300, kBarY);
    EXPECT_EQ(LeftOf(2), 40);
    m_input->Click(5, kBarY);
    EXPECT_EQ(LeftOf(1), 40);
    // Presses on the bars are neither cell presses nor selections.
    EXPECT_TRUE(m_host.EventsNamed("LeftButtonDown").empty());
    EXPECT_TRUE(m_host.EventsNamed("RangeSelected").empty());
}

TEST_F(ScrollBarTest, TrackPagesAndTheThumbDragsToTheEnd) {
    MakeTable(30, 12);
    // Below the thumb: one page of the 171 pixels under the heading.
    m_input->Click(kBarX, 160);
    EXPECT_EQ(TopOf(11), -1);
    EXPECT_EQ(TopOf(12), 16);
    m_input->Click(kBarX, 5);
    EXPECT_EQ(TopOf(11), 16);
    // The thumb (now 66 to 125) dragged far down: the last row shows whole
    // at the bottom.
    const int thumbY = 100;
    m_input->Press(kBarX, thumbY);
    m_input->Move(kBarX, 600, true);
    m_input->Release(kBarX, 600);
    SHORT x = 0, y = 0, width = 0, height = 0;
    Value shown;
    m_grid->Call(kGetCellRectangle, {I2(29), I2(1), I2Ref(&x), I2Ref(&y), I2Ref(&width), I2Ref(&height)},
                 &shown);
    ASSERT_NE(shown.Int(), 0);
    EXPECT_LE(y + height, 187 - 1);
    EXPECT_TRUE(m_host.EventsNamed("LeftButtonDown").empty());
}

TEST_F(InputTest, PointerShowsSizingCursorsOverHeadingBorders) {
    MakeTable(6, 4);
    const auto shape = [&] { return GridWindow().Widget()->cursor().shape(); };
    m_input->Move(79, 8, false); // the border between columns 1 and 2 in the heading
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZEWE));
    EXPECT_EQ(shape(), Qt::SizeHorCursor);
    m_input->Move(79, 9, false); // the shape is asked for again: it stays
    EXPECT_EQ(shape(), Qt::SizeHorCursor);
    m_input->Move(20, 47, false); // between rows 2 and 3 in the fixed column
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZENS));
    EXPECT_EQ(shape(), Qt::SizeVerCursor);
    m_input->Move(X(2), Y(2), false);
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(shape(), Qt::ArrowCursor);
    // A selection shows the wait cursor while it works, then the arrow again.
    m_input->Click(X(2), Y(2));
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(shape(), Qt::ArrowCursor);
    // Without column resizing the border is plain heading.
    m_grid->Put(19, Bool(false));
    m_input->Move(79, 8, false);
    EXPECT_EQ(shape(), Qt::ArrowCursor);
}

} // namespace
} // namespace grid_test
