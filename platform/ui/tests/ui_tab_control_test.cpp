// The tab control from a template: its messages with indices in and out of
// range, a tap asking the control's own class and then the parent before the
// tab changes (and a refusal keeping it), owner-drawn tabs in the panel's
// greys against their golden at 480x640, and plain tabs beside them.
#include "platform/ui/dialog.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/draw/gdi_object.h"
#include "platform/ui/render.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/testing/input.h"
#include "platform/ui/tests/draw_test_support.h"
#include "ui_test_support.h"

#include <string>
#include <vector>

namespace {

// The fixture puts the dialog of template 103 on a 480x640 popup and gives its owner-drawn control
// four tabs, while the plain control starts empty for index checks. A tap on another tab is
// reflected to GreyTabs first, then goes to TabsPage, whose result decides whether the selection
// moves. Both classes write what they hear into one shared list, so a test can compare the order
// of calls as well as their number.
constexpr UINT kDrawnTabs = 1020;
constexpr UINT kPlainTabs = 1021;

std::vector<std::string> g_heard;

// Tabs drawn in greys: the selected one lighter, disabled texts light grey;
// the control hears of a change before its parent and lets it go on.
class GreyTabs : public CTabCtrl {
public:
    // -1 matches no item, so no text is greyed until a test sets an index. It changes the text
    // colour alone.
    int disabledItem = -1;

    void DrawItem(LPDRAWITEMSTRUCT item) override {
        CDC* dc = CDC::FromHandle(item->hDC);
        CRect place(item->rcItem);
        dc->FillSolidRect(&place,
                          item->itemState == ODS_SELECTED ? RGB(0xE6, 0xE6, 0xE6) : RGB(0xC5, 0xC5, 0xC5));
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(static_cast<int>(item->itemID) == disabledItem ? RGB(0xE6, 0xE6, 0xE6)
                                                                        : RGB(0, 0, 0));
        TCHAR text[256] = {};
        TCITEM info;
        info.mask = TCIF_TEXT;
        info.pszText = text;
        // One less than the array, which starts zeroed, so the last element stays zero and ends
        // the text.
        info.cchTextMax = 255;
        GetItem(static_cast<int>(item->itemID), &info);
        dc->DrawText(CString(text), &place, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }

protected:
    // Runs before the change, so GetCurSel still gives the old tab. FALSE passes the notification
    // on to the parent; TRUE would end it here.
    BOOL OnSelChanging(NMHDR*, LRESULT*) {
        g_heard.push_back("control changing from " + std::to_string(GetCurSel()));
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(GreyTabs, CTabCtrl)
ON_NOTIFY_REFLECT_EX(TCN_SELCHANGING, OnSelChanging)
END_MESSAGE_MAP()

class TabsPage : public CDialog {
public:
    TabsPage() : CDialog(103) {}
    GreyTabs tabs;
    bool refuse = false;

protected:
    // Ties the template's control to `tabs`, so drawing and reflected notifications reach
    // GreyTabs. The fixture inserts tabs right after Create and relies on this having run.
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, kDrawnTabs, tabs); }
    void OnChanging(NMHDR*, LRESULT* result) {
        g_heard.push_back("parent changing");
        *result = refuse ? TRUE : FALSE;
    }
    // Sent after the change, so GetCurSel gives the new tab here.
    void OnChanged(NMHDR*, LRESULT*) {
        g_heard.push_back("parent changed to " + std::to_string(tabs.GetCurSel()));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TabsPage, CDialog)
ON_NOTIFY(TCN_SELCHANGING, kDrawnTabs, OnChanging)
ON_NOTIFY(TCN_SELCHANGE, kDrawnTabs, OnChanged)
END_MESSAGE_MAP()

class TabControlTest : public ui_test::GuiTest {
protected:
    // The base set-up comes first because it registers the templates that Create needs. The list
    // outlives a test and is emptied here.
    void SetUp() override {
        GuiTest::SetUp();
        g_heard.clear();
        ASSERT_TRUE(
            screen.CreateEx(0, nullptr, u"Screen", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0));
        ASSERT_TRUE(page.Create(103, &screen));
        page.ShowWindow(SW_SHOW);
        // Inserting at the current count appends. The first insertion selects tab 0, where the
        // tests begin.
        for (const char16_t* title : {u"Status", u"Sequence", u"Sample", u"Run Log"})
            page.tabs.InsertItem(page.tabs.GetItemCount(), title);
    }
    CTabCtrl& Plain() { return *dynamic_cast<CTabCtrl*>(page.GetDlgItem(static_cast<int>(kPlainTabs))); }
    // Taps the centre of the place the control reports, so it follows a changed tab size. A failed
    // ASSERT_TRUE leaves this helper only, not the test that called it.
    void TapTab(int item) {
        CRect place;
        ASSERT_TRUE(page.tabs.GetItemRect(item, &place));
        ui_testing::Tap(page.tabs, place.CenterPoint());
    }

    // Declared before `page` so that the parent object is destroyed after its child.
    CWnd screen;
    TabsPage page;
};

TEST_F(TabControlTest, MessagesAnswerAsTheOriginalControlDoes) {
    CTabCtrl& tabs = Plain();
    EXPECT_EQ(tabs.GetCurSel(), -1);
    EXPECT_EQ(tabs.InsertItem(0, u"One"), 0);
    EXPECT_EQ(tabs.GetCurSel(), 0) << "the first tab is selected";
    EXPECT_EQ(tabs.InsertItem(7, u"Three"), 1) << "past the end appends";
    // Pushes Three to index 2. Zero then goes in front, giving Zero, One, Two, Three, and the
    // selected One moves from 0 to 1.
    EXPECT_EQ(tabs.InsertItem(1, u"Two"), 1);
    EXPECT_EQ(tabs.InsertItem(-1, u"None"), -1);
    EXPECT_EQ(tabs.InsertItem(0, u"Zero"), 0);
    EXPECT_EQ(tabs.GetCurSel(), 1) << "the selection moves with its tab";
    EXPECT_EQ(tabs.GetItemCount(), 4);

    struct Case {
        int index;
        int setCurSel;
        BOOL rect;
        BOOL item;
    };
    // The rows depend on their order, as SetCurSel answers the previous selection. It starts at 1;
    // -1 and 4 fail and leave it, 3 answers 1, then 0 answers 3 and stays selected.
    const Case cases[] = {
        {-1, -1, FALSE, FALSE}, {4, -1, FALSE, FALSE}, {3, 1, TRUE, TRUE}, {0, 3, TRUE, TRUE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(tabs.SetCurSel(c.index), c.setCurSel);
        CRect place;
        EXPECT_EQ(tabs.GetItemRect(c.index, &place), c.rect);
        TCHAR text[8] = {};
        TCITEM info;
        info.mask = TCIF_TEXT;
        info.pszText = text;
        info.cchTextMax = 8;
        EXPECT_EQ(tabs.GetItem(c.index, &info), c.item);
    }
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_FALSE(tabs.DeleteItem(4));
    // A text is cut to the room given, ended.
    TCHAR room[4] = {u'x', u'x', u'x', u'x'};
    TCITEM info;
    info.mask = TCIF_TEXT | TCIF_PARAM;
    info.pszText = room;
    info.cchTextMax = 4;
    ASSERT_TRUE(tabs.GetItem(3, &info));
    // Room for 4 holds three characters and the ending zero; the x filling would show a missing
    // zero.
    EXPECT_EQ(std::u16string(room), u"Thr");

    // Tabs lie side by side; the hit test and the display area follow them.
    CRect first;
    CRect second;
    ASSERT_TRUE(tabs.GetItemRect(0, &first));
    ASSERT_TRUE(tabs.GetItemRect(1, &second));
    EXPECT_EQ(second.left, first.right);
    TCHITTESTINFO hit;
    hit.pt = second.CenterPoint();
    EXPECT_EQ(tabs.HitTest(&hit), 1);
    hit.pt = CPoint(first.left, first.bottom + 20);
    EXPECT_EQ(tabs.HitTest(&hit), -1);
    EXPECT_EQ(hit.flags, TCHT_NOWHERE);
    CRect area(0, 0, 300, 100);
    // FALSE turns the control's rectangle into the area below the tabs and TRUE goes back, so the
    // round trip must restore it exactly.
    tabs.AdjustRect(FALSE, &area);
    EXPECT_GT(area.top, first.bottom - 1);
    tabs.AdjustRect(TRUE, &area);
    EXPECT_EQ(area, CRect(0, 0, 300, 100));

    // Tab 0 is the one the last row above selected; no neighbour takes the selection over.
    EXPECT_TRUE(tabs.DeleteItem(0));
    EXPECT_EQ(tabs.GetCurSel(), -1) << "the selected tab went";
    EXPECT_TRUE(tabs.DeleteAllItems());
    EXPECT_EQ(tabs.GetItemCount(), 0);
}

TEST_F(TabControlTest, ATapAsksTheControlThenTheParentAndARefusalKeepsTheTab) {
    TapTab(2);
    EXPECT_EQ(page.tabs.GetCurSel(), 2);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"control changing from 0", "parent changing",
                                                 "parent changed to 2"}));
    g_heard.clear();
    page.refuse = true;
    TapTab(1);
    EXPECT_EQ(page.tabs.GetCurSel(), 2);
    // After the refusal no "parent changed" follows.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"control changing from 2", "parent changing"}));
    // The program's choice tells nobody; a tap on the selected tab neither.
    g_heard.clear();
    // Answers 2, the tab the refusal kept.
    EXPECT_EQ(page.tabs.SetCurSel(3), 2);
    TapTab(3);
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(TabControlTest, OwnerDrawnTabsMatchTheirGolden) {
    // SetItemSize answers the previous size, which is zero by zero before one is set.
    EXPECT_EQ(page.tabs.SetItemSize(CSize(90, 22)), CSize(0, 0));
    // Greys the text of "Run Log", while the tap below makes "Sequence" the lighter tab, so the
    // picture holds both special cases.
    page.tabs.disabledItem = 3;
    Plain().InsertItem(0, u"Counters");
    Plain().InsertItem(1, u"Logs");
    TapTab(1);
    // Lets the repaint after the tap finish before the picture is taken.
    page.UpdateWindow();
    ui_testing::PumpTurns();
    draw_test::kGoldens.ExpectPng("tabs_owner_drawn.png", GrabWindow(screen));
}

} // namespace
