// Owner-drawn list boxes: a variable one whose class measures and draws each
// item, and a fixed one whose parent gives one height for all.
#include "platform/ui/controls.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/testing/screen.h"
#include "ui_test_support.h"

#include <QImage>
#include <QListWidget>
#include <QPixmap>

#include <utility>
#include <vector>

namespace {

// Each item 10 pixels high and 4 more for each later one, filled with the
// colour in its data.
class DrawnList : public CListBox {
public:
    // The items asked about, in order; one may appear more than once, so the test only looks for
    // the presence of each.
    std::vector<UINT> measured;
    std::vector<std::pair<UINT, UINT>> drawn; // item, state

    // The height depends on the index alone: items 0, 1 and 2 get 10, 14 and 18 pixels.
    void MeasureItem(LPMEASUREITEMSTRUCT item) override {
        measured.push_back(item->itemID);
        item->itemHeight = 10 + 4 * item->itemID;
    }
    // Records the state with each drawing, so that the test can tell whether the selection was
    // passed along, and fills the whole row so that its edges can be read from pixels.
    void DrawItem(LPDRAWITEMSTRUCT item) override {
        drawn.emplace_back(item->itemID, item->itemState);
        CRect place(item->rcItem);
        CDC::FromHandle(item->hDC)->FillSolidRect(&place, static_cast<COLORREF>(item->itemData));
    }
};

// Counts how often a list asks its parent for a height: never for the variable list, whose class
// answers itself, and once for the fixed one.
class Host : public CWnd {
public:
    int measures = 0;

protected:
    void OnMeasureItem(int, LPMEASUREITEMSTRUCT item) {
        ++measures;
        item->itemHeight = 12;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Host, CWnd)
ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

class OwnerDrawListTest : public ui_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, u"Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 200), nullptr, 0));
    }
    // Lays the items out at once, so that the picture has their current heights, and converts it
    // to one format whose pixels compare with plain colours. The list must have been created, as
    // its widget is used unchecked.
    static QImage View(CListBox& list) {
        auto* widget = static_cast<QListWidget*>(list.Widget());
        widget->doItemsLayout();
        return widget->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    Host host;
};

TEST_F(OwnerDrawListTest, AVariableListMeasuresAndDrawsEachItemByItsClass) {
    DrawnList list;
    ASSERT_TRUE(list.Create(u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS,
                            CRect(0, 0, 100, 100), &host, 7));
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255)};
    for (const COLORREF colour : colours)
        list.SetItemData(list.AddString(u"item"), colour);
    // Selected before the view is taken, because the loop below expects every recorded drawing of
    // item 1 to carry the selected state.
    list.SetCurSel(1);
    const QImage view = View(list);
    // Rows of 10, 14 and 18 pixels.
    EXPECT_EQ(view.pixel(5, 0), ui_testing::PixelOf(colours[0]));
    // The samples are the first and last line of each row: 0 to 9, 10 to 23 (10 + 14 - 1), and 24
    // to 41 (24 + 18 - 1). A height wrong by one pixel shifts a colour past one of them.
    EXPECT_EQ(view.pixel(5, 9), ui_testing::PixelOf(colours[0]));
    EXPECT_EQ(view.pixel(5, 10), ui_testing::PixelOf(colours[1]));
    EXPECT_EQ(view.pixel(5, 23), ui_testing::PixelOf(colours[1]));
    EXPECT_EQ(view.pixel(5, 24), ui_testing::PixelOf(colours[2]));
    EXPECT_EQ(view.pixel(5, 41), ui_testing::PixelOf(colours[2]));
    for (UINT item = 0; item < 3; ++item)
        EXPECT_NE(std::find(list.measured.begin(), list.measured.end(), item), list.measured.end()) << item;
    EXPECT_EQ(host.measures, 0);
    // Without this flag the loop would also pass if item 1 had never been drawn.
    bool selectedDrawnSelected = false;
    for (const auto& [item, state] : list.drawn) {
        EXPECT_EQ((state & ODS_SELECTED) != 0, item == 1) << item;
        selectedDrawnSelected = selectedDrawnSelected || (item == 1 && (state & ODS_SELECTED) != 0);
    }
    EXPECT_TRUE(selectedDrawnSelected);
}

TEST_F(OwnerDrawListTest, AFixedListAsksItsParentForOneHeight) {
    CListBox list;
    ASSERT_TRUE(list.Create(u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
                            CRect(0, 0, 100, 100), &host, 8));
    for (int i = 0; i < 4; ++i)
        list.AddString(u"item");
    View(list);
    EXPECT_EQ(host.measures, 1);
    auto* widget = static_cast<QListWidget*>(list.Widget());
    // Three rows of the host's 12 pixels lie above item 3, so it starts at 36.
    EXPECT_EQ(widget->visualItemRect(widget->item(3)).top(), 36);
    // Nobody draws: the items stay the list's colour; indices out of range fail.
    EXPECT_EQ(list.SetItemData(4, 1), LB_ERR);
    // The error value is negative and item data unsigned, so it is cast before comparing.
    EXPECT_EQ(list.GetItemData(-1), static_cast<DWORD_PTR>(LB_ERR));
}

} // namespace
