// The panel's grid proxy driving the real grid control, made by class id in a
// page as the screens make it: what a screen puts in comes back through the
// proxy, the control's events reach the page's sink map, and a proxy without
// a control answers empty instead of failing.
#include "operator_panel/widgets/grid/grid.h"
#include "platform/com/registration.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/ui/event_sink.h"
#include "platform/ui/testing/input.h"
#include "platform/ui/testing/pump.h"
#include "widgets_test_support.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UINT kGridId = 103;
// 40 x 16 pixel cells, so taps can aim at them.
constexpr int kCellWidth = 40;
constexpr int kCellHeight = 16;

// A page holding one grid, sinking the events the screens sink.
class GridPage : public CWnd {
public:
    std::vector<std::string> events;

    BOOL OnLeftButtonDown(short row, short col) { return Note("LeftButtonDown", row, col); }
    BOOL OnDoubleClick(short row, short col) { return Note("DoubleClick", row, col); }
    BOOL OnComboValueChanged(short row, short col, LPCTSTR text) {
        return Note("ComboValueChanged", row, col, CString(text).ToUtf8());
    }
    BOOL OnRangeSelected(short r1, short c1, short r2, short c2) {
        return Note("RangeSelected", r1, c1, std::to_string(r2) + "," + std::to_string(c2));
    }
    BOOL OnButtonClicked(short row, short col) { return Note("GridButtonClicked", row, col); }

protected:
    DECLARE_EVENTSINK_MAP()

private:
    BOOL Note(const char* name, short row, short col, const std::string& more = {}) {
        events.push_back(std::string(name) + " " + std::to_string(row) + "," + std::to_string(col) +
                         (more.empty() ? "" : " " + more));
        return TRUE;
    }
};

BEGIN_EVENTSINK_MAP(GridPage, CWnd)
ON_EVENT(GridPage, kGridId, kGridLeftButtonDown, OnLeftButtonDown, VTS_I2 VTS_I2)
ON_EVENT(GridPage, kGridId, kGridDoubleClick, OnDoubleClick, VTS_I2 VTS_I2)
ON_EVENT(GridPage, kGridId, kGridComboValueChanged, OnComboValueChanged, VTS_I2 VTS_I2 VTS_BSTR)
ON_EVENT(GridPage, kGridId, kGridRangeSelected, OnRangeSelected, VTS_I2 VTS_I2 VTS_I2 VTS_I2)
ON_EVENT(GridPage, kGridId, kGridButtonClicked, OnButtonClicked, VTS_I2 VTS_I2)
END_EVENTSINK_MAP()

class GridWrapperTest : public widgets_test::WidgetsTest {
protected:
    void SetUp() override {
        m_root = std::make_unique<platform::testing::ScopedTempRoot>("grid-wrapper");
        ASSERT_TRUE(m_root->Ok());
        ASSERT_EQ(platform::RegisterServer(platform::testing::BuildBin() + "/libgrid.so"), S_OK);
        widgets_test::WidgetsTest::SetUp();
        ASSERT_TRUE(
            m_page.CreateEx(0, nullptr, u"Page", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0));
        ASSERT_TRUE(m_grid.Create(u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 330, 210), &m_page, kGridId));
    }
    void TearDown() override {
        m_grid.DestroyWindow();
        m_page.DestroyWindow();
        widgets_test::WidgetsTest::TearDown();
    }
    // A table of rows x cols, one heading row and column.
    void MakeTable(short rows, short cols) {
        m_grid.SetRowCount(rows);
        m_grid.SetColumnCount(cols);
        m_grid.SetFixedRowCount(1);
        m_grid.SetFixedColumnCount(1);
        for (short row = 0; row < rows; ++row)
            m_grid.SetRowHeight(row, kCellHeight);
        for (short col = 0; col < cols; ++col)
            m_grid.SetColumnWidth(col, kCellWidth);
    }
    static int X(int col) { return col * kCellWidth + kCellWidth / 2; }
    static int Y(int row) { return row * kCellHeight + kCellHeight / 2; }
    // Selects cells through the control's own interface (row or column -1:
    // the whole column or row), as a drag of the stylus would.
    void SelectCell(short row, short col) {
        VARIANT args[2];
        VariantInit(&args[0]);
        VariantInit(&args[1]);
        args[0].vt = args[1].vt = VT_I2;
        args[0].iVal = col; // the last argument first
        args[1].iVal = row;
        DISPPARAMS params{args, nullptr, 2, 0};
        VARIANT result;
        VariantInit(&result);
        ASSERT_EQ(m_grid.GetControlDispatch()->Invoke(74, IID_NULL, 0, DISPATCH_METHOD, &params, &result,
                                                      nullptr, nullptr),
                  S_OK);
        VariantClear(&result);
    }

    std::unique_ptr<platform::testing::ScopedTempRoot> m_root;
    GridPage m_page;
    CGrid m_grid;
};

TEST_F(GridWrapperTest, WhatAScreenPutsInComesBackThroughTheProxy) {
    MakeTable(5, 4);
    EXPECT_EQ(m_grid.GetRowCount(), 5);
    EXPECT_EQ(m_grid.GetColumnCount(), 4);
    m_grid.SetItemTextEx(0, 1, u"Sample");
    m_grid.SetItemIntEx(1, 1, -42);
    m_grid.SetItemDoubleEx(1, 2, 2.345678, 3);
    m_grid.SetItemDoubleEx(2, 2, 7.0, 0);
    m_grid.SetCellType(2, 1, kGridCheckBox);
    m_grid.SetItemTextEx(2, 1, u"5");
    EXPECT_EQ(m_grid.GetItemTextEx(0, 1), CString(u"Sample"));
    EXPECT_EQ(m_grid.GetItemTextEx(1, 1), CString(u"-42"));
    EXPECT_EQ(m_grid.GetItemIntEx(1, 1), -42);
    EXPECT_EQ(m_grid.GetItemTextEx(1, 2), CString(u"2.346"));
    EXPECT_EQ(m_grid.GetItemTextEx(2, 2), CString(u"7"));
    EXPECT_EQ(m_grid.GetItemIntEx(0, 1), 0) << "not a number";
    EXPECT_EQ(m_grid.GetItemTextEx(2, 1), CString(u"1")) << "a check box reads as checked";
    EXPECT_EQ(m_grid.GetItemTextEx(5, 1), CString()) << "past the rows";
    EXPECT_EQ(m_grid.GetItemTextEx(1, -1), CString());

    // Inserted rows come in empty at their place; deleted ones take their cells.
    m_grid.InsertRowEx(1, 2);
    EXPECT_EQ(m_grid.GetRowCount(), 7);
    EXPECT_EQ(m_grid.GetItemTextEx(3, 1), CString(u"-42"));
    m_grid.DeleteRowEx(1, 2);
    EXPECT_EQ(m_grid.GetItemTextEx(1, 1), CString(u"-42"));

    // The modified flag follows text changes until the screen clears it.
    m_grid.SetModifiedFlagEx(FALSE);
    EXPECT_FALSE(m_grid.GetModifiedFlagEx());
    m_grid.SetItemTextEx(3, 3, u"x");
    EXPECT_TRUE(m_grid.GetModifiedFlagEx());

    // Clearing a list keeps its heading row.
    ClearGridRows(m_grid);
    EXPECT_EQ(m_grid.GetRowCount(), 1);
    EXPECT_EQ(m_grid.GetItemTextEx(0, 1), CString(u"Sample"));
    ClearGridRows(m_grid);
    EXPECT_EQ(m_grid.GetRowCount(), 1);
}

TEST_F(GridWrapperTest, SelectedRowsAreTheWholeRowsAndNoneIsEmpty) {
    MakeTable(6, 4);
    EXPECT_TRUE(SelectedGridRows(m_grid).empty());
    SelectCell(4, -1);
    EXPECT_EQ(SelectedGridRows(m_grid), (std::vector<int>{4}));
    EXPECT_TRUE(m_grid.IsCellSelectedEx(4, 2));
    EXPECT_FALSE(m_grid.IsCellSelectedEx(3, 2));
    SelectCell(-1, 2);
    EXPECT_TRUE(SelectedGridRows(m_grid).empty()) << "a column leaves no row whole";
}

TEST_F(GridWrapperTest, CellRectanglesAreInclusiveAndScrollFollowsACell) {
    MakeTable(40, 4);
    short x = -1, y = -1, width = -1, height = -1;
    ASSERT_TRUE(m_grid.GetCellRectangle(2, 1, &x, &y, &width, &height));
    EXPECT_EQ((std::vector<int>{x, y, width, height}),
              (std::vector<int>{kCellWidth, 2 * kCellHeight, kCellWidth - 1, kCellHeight - 1}));
    EXPECT_FALSE(m_grid.GetCellRectangle(45, 1, &x, &y, &width, &height));
    EXPECT_EQ((std::vector<int>{x, y, width, height}), (std::vector<int>{0, 0, 0, 0}));
    // Row 35 lies below the grid's 200 pixels until it is scrolled to.
    ASSERT_TRUE(m_grid.GetCellRectangle(35, 1, &x, &y, &width, &height));
    EXPECT_GT(y, 200);
    EXPECT_TRUE(m_grid.EnsureCellVisible(35, 1));
    ASSERT_TRUE(m_grid.GetCellRectangle(35, 1, &x, &y, &width, &height));
    EXPECT_LE(y + height, 200 - 1);
}

TEST_F(GridWrapperTest, TapsReachThePagesSinkMapWithTheirCells) {
    MakeTable(5, 4);
    m_grid.SetCellType(3, 2, kGridButton);
    ui_testing::Input input(*m_grid.GetGridWindow());
    // A first click elsewhere: Qt may hand the first synthetic press of a new
    // window to the widget of the last one.
    input.Click(X(3), Y(4));
    m_page.events.clear();
    input.Click(X(2), Y(1));
    input.DoubleClick(X(1), Y(2));
    // A button cell fires from its left corner, once focused.
    input.Click(X(2), Y(3));
    input.Click(2 * kCellWidth + 5, 3 * kCellHeight + 4);
    auto named = [&](const std::string& name) {
        std::vector<std::string> found;
        for (const std::string& event : m_page.events)
            if (event.rfind(name + " ", 0) == 0)
                found.push_back(event);
        return found;
    };
    ASSERT_FALSE(named("LeftButtonDown").empty());
    EXPECT_EQ(named("LeftButtonDown").front(), "LeftButtonDown 1,2");
    EXPECT_EQ(named("DoubleClick"), (std::vector<std::string>{"DoubleClick 2,1"}));
    EXPECT_FALSE(named("RangeSelected").empty());
    EXPECT_EQ(named("GridButtonClicked").size(), 1u) << testing::PrintToString(m_page.events);
}

TEST(GridWrapperWithoutControl, AnswersEmpty) {
    CGrid grid;
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetItemTextEx(0, 0), CString());
    EXPECT_FALSE(grid.GetModifiedFlagEx());
    grid.SetItemTextEx(0, 0, u"x");
    EXPECT_TRUE(SelectedGridRows(grid).empty());
    EXPECT_EQ(grid.GetGridWindow(), nullptr);
    short x = 7;
    EXPECT_FALSE(grid.GetCellRectangle(1, 1, &x, nullptr, nullptr, nullptr));
    EXPECT_EQ(x, 0);
}

} // namespace
