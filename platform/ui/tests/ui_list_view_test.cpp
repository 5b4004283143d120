// The list view in its icon view from a template: items and their texts,
// the one selection, what the parent hears of a selection by the program
// and by a tap, and a double tap.
#include "platform/ui/dialog.h"
#include "platform/ui/list_view.h"
#include "platform/ui/testing/input.h"
#include "ui_test_support.h"

#include <string>
#include <vector>

namespace {

// Selection changes and double taps reach the page as notifications, and its handlers add each to
// one list of texts in the order of arrival. The fixture makes a screen window, then the page over
// it from template 105, whose data exchange ties the list member to control 1030. The tests then
// drive that member and compare what was heard.
constexpr UINT kIcons = 1030;

class IconsPage : public CDialog {
public:
    IconsPage() : CDialog(105) {}
    CListCtrl list;
    std::vector<std::string> heard;

protected:
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, kIcons, list); }
    // Only the selected bit of the new state is looked at: item 1 gaining it gives "1 selected",
    // and a change that ends without it gives "1 left".
    void OnChanged(NMHDR* header, LRESULT*) {
        const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
        heard.push_back(std::to_string(change->iItem) +
                        ((change->uNewState & LVIS_SELECTED) != 0 ? " selected" : " left"));
    }
    void OnDoubleTap(NMHDR*, LRESULT*) { heard.push_back("double tap"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(IconsPage, CDialog)
ON_NOTIFY(LVN_ITEMCHANGED, kIcons, OnChanged)
ON_NOTIFY(NM_DBLCLK, kIcons, OnDoubleTap)
END_MESSAGE_MAP()

class ListViewTest : public ui_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(
            screen.CreateEx(0, nullptr, u"Screen", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0));
        ASSERT_TRUE(page.Create(105, &screen));
        page.ShowWindow(SW_SHOW);
    }
    // Declared before the page, so that it is destroyed after the page it owns.
    CWnd screen;
    IconsPage page;
};

TEST_F(ListViewTest, ItemsKeepTheirTextsAndOneSelectionThatThePageHearsOf) {
    CListCtrl& list = page.list;
    EXPECT_EQ(list.InsertItem(0, u"Second", 0), 0);
    // Inserting at 0 again moves "Second" to index 1. With two items present, index 9 below is
    // then taken as 2.
    EXPECT_EQ(list.InsertItem(0, u"First\n(Active)", 1), 0);
    EXPECT_EQ(list.InsertItem(9, u"Third", 0), 2) << "past the end appends";
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(0, 0), CString(u"First\n(Active)"));
    EXPECT_EQ(list.GetItemText(3, 0), CString());
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), -1);
    EXPECT_TRUE(list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
    // Item 1 loses its selection before item 2 gains its own, hence the order "1 left", "2
    // selected" expected below.
    EXPECT_TRUE(list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2) << "one selection at a time";
    EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED), 0u);
    EXPECT_EQ(page.heard, (std::vector<std::string>{"1 selected", "1 left", "2 selected"}));
    // Item 2 is still selected here, so emptying the list is heard as one more "2 left".
    list.DeleteAllItems();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), -1);
    EXPECT_EQ(page.heard.back(), "2 left");
}

TEST_F(ListViewTest, ADoubleTapTellsThePage) {
    page.list.InsertItem(0, u"Only", 0);
    ui_testing::Tap(page.list, CPoint(10, 10));
    page.list.SendMessage(WM_LBUTTONDBLCLK, 0, 0);
    // Only the last entry is compared, since the tap before may add a selection of its own.
    EXPECT_EQ(page.heard.back(), "double tap");
}

} // namespace
