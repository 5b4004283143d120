// The page tab control as the monitor and the main window use it: the owner's
// pages laid out under the tabs, one shown at a time, selection by index, by
// title and by taps, disabled pages locking their tabs, and the tabs drawn in
// the panel's greys.
#include "operator_panel/widgets/tabs/page_tab_ctrl.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/input.h"
#include "platform/ui/testing/screen.h"
#include "widgets_test_support.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <memory>

namespace {

// Each grey has equal red, green and blue bytes, so the byte order of COLORREF cannot matter. The
// three differ from each other, so one pixel tells which of them was painted.
constexpr COLORREF kBackground = 0xC9C9C9;
constexpr COLORREF kSelectedTab = 0xE6E6E6;
constexpr COLORREF kOtherTab = 0xC5C5C5;

// Gives each test a tab control with four page windows as its children, but does not call
// SetPages, so that a test can also try lists that are refused. m_list points into m_info, whose
// entries point into m_pages; the fixed arrays keep those addresses valid for the whole test.
class PageTabTest : public widgets_test::OwnerWindowTest {
protected:
    void SetUp() override {
        widgets_test::OwnerWindowTest::SetUp();
        ASSERT_TRUE(
            m_tabs.Create(WS_CHILD | WS_VISIBLE | TCS_OWNERDRAWFIXED, CRect(0, 0, 400, 300), &m_owner, 7));
        m_tabs.SetItemSize(CSize(80, 24));
        // "Sequence" stands at 1 and at 3 on purpose: a search by title has two candidates, and an
        // index is the only sure way to page 3.
        const char16_t* titles[] = {u"Status", u"Sequence", u"Sample", u"Sequence"};
        for (std::size_t i = 0; i < m_pages.size(); ++i) {
            // Pages start visible and 10 by 10, so a test sees SetPages both hide the unselected
            // ones and resize them all.
            ASSERT_TRUE(m_pages[i].CreateEx(0, nullptr, titles[i], WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10),
                                            &m_tabs, static_cast<UINT>(100 + i)));
            m_info[i] = {&m_pages[i], titles[i], 0};
            m_list.push_back(&m_info[i]);
        }
    }
    void TearDown() override {
        // Children go before their parent, and the owner window's fixture is taken down last.
        for (CWnd& page : m_pages)
            page.DestroyWindow();
        m_tabs.DestroyWindow();
        widgets_test::OwnerWindowTest::TearDown();
    }
    // The index of the only page shown, or -1.
    int Shown() const {
        // A second visible page turns the result into -2, and it stays -2 for further ones, so two
        // pages shown at once never pass for a valid index.
        int shown = -1;
        for (std::size_t i = 0; i < m_pages.size(); ++i)
            if (m_pages[i].IsWindowVisible())
                shown = shown == -1 ? static_cast<int>(i) : -2;
        return shown;
    }
    CPoint TabCentre(int index) const {
        CRect tab;
        m_tabs.GetItemRect(index, &tab);
        return tab.CenterPoint();
    }

    CPageTabCtrl m_tabs;
    std::array<CWnd, 4> m_pages;
    std::array<TabPageInfo, 4> m_info;
    std::vector<TabPageInfo*> m_list;
};

TEST_F(PageTabTest, ListsThatCannotBeTakenAreRefusedAndLeaveTheControlInert) {
    EXPECT_EQ(m_tabs.SetPages(nullptr, kBackground, kSelectedTab, kOtherTab), -1);
    std::vector<TabPageInfo*> empty;
    EXPECT_EQ(m_tabs.SetPages(&empty, kBackground, kSelectedTab, kOtherTab), -2);
    TabPageInfo windowless{nullptr, u"None", 0};
    // The first entry is good and the second has no window: one bad entry refuses the whole list,
    // so GetPage(0) is null below.
    std::vector<TabPageInfo*> broken{m_list[0], &windowless};
    EXPECT_EQ(m_tabs.SetPages(&broken, kBackground, kSelectedTab, kOtherTab), -3);
    EXPECT_EQ(m_tabs.GetSelectedPage(), nullptr);
    EXPECT_EQ(m_tabs.GetPage(0), nullptr);
    // The page was created visible, so it is hidden first; otherwise the check could not tell
    // whether SelectPage had shown it.
    m_pages[1].ShowWindow(SW_HIDE);
    m_tabs.SelectPage(1);
    EXPECT_FALSE(m_pages[1].IsWindowVisible());
    // A press is not even passed on to the tabs.
    const int before = m_tabs.GetCurSel();
    ui_testing::Input(m_tabs).Click(TabCentre(0).x, TabCentre(0).y);
    EXPECT_EQ(m_tabs.GetCurSel(), before);
}

TEST_F(PageTabTest, PagesFillTheAreaUnderTheTabsAndOneIsShown) {
    ASSERT_EQ(m_tabs.SetPages(&m_list, kBackground, kSelectedTab, kOtherTab), 0);
    EXPECT_EQ(m_tabs.GetItemCount(), 4);
    EXPECT_EQ(Shown(), 0);
    CRect client, tab;
    m_tabs.GetClientRect(&client);
    m_tabs.GetItemRect(0, &tab);
    for (CWnd& page : m_pages) {
        CRect place;
        page.GetWindowRect(&place);
        // GetWindowRect gives screen coordinates, while the tab and client rectangles are in the
        // control's own. Hidden pages are checked too: with a client area of 400 by 300 every page
        // ends at 399, 299.
        m_tabs.ScreenToClient(&place);
        EXPECT_EQ(place, CRect(tab.left, tab.bottom + 1, client.right - 1, client.bottom - 1));
    }
}

TEST_F(PageTabTest, SelectionByIndexAndByTitle) {
    ASSERT_EQ(m_tabs.SetPages(&m_list, kBackground, kSelectedTab, kOtherTab), 0);
    struct Step {
        int index;             // -9: by title
        const char16_t* title; // for a title
        int shown;
    };
    // The steps run on one control, each starting from the page the last one left. 4 and -1 lie
    // outside 0 to 3 and keep page 2; "Sequence" finds 1, the first of its two pages; the empty
    // title keeps page 0.
    const Step steps[] = {
        {2, nullptr, 2},      {4, nullptr, 2},    {-1, nullptr, 2}, {-9, u"Sequence", 1},
        {-9, u"sequence", 1}, {-9, u"Status", 0}, {-9, u"", 0},     {3, nullptr, 3},
    };
    for (const Step& step : steps) {
        if (step.index == -9)
            m_tabs.SelectPageByTitle(step.title);
        else
            m_tabs.SelectPage(step.index);
        // The visible page, the tab selection and GetSelectedPage must agree after each step,
        // including those that change nothing.
        EXPECT_EQ(Shown(), step.shown) << step.index;
        EXPECT_EQ(m_tabs.GetCurSel(), step.shown);
        EXPECT_EQ(m_tabs.GetSelectedPage(), &m_pages[static_cast<std::size_t>(step.shown)]);
    }
    EXPECT_EQ(m_tabs.GetPage(4), nullptr);
}

TEST_F(PageTabTest, TapsSwitchPagesButADisabledPageLocksItsTab) {
    ASSERT_EQ(m_tabs.SetPages(&m_list, kBackground, kSelectedTab, kOtherTab), 0);
    ui_testing::Input input(m_tabs);
    input.Click(TabCentre(1).x, TabCentre(1).y);
    EXPECT_EQ(Shown(), 1);
    // Disabled after SetPages, so the lock has to follow the page's present state without the list
    // being set again.
    m_pages[2].EnableWindow(FALSE);
    input.Click(TabCentre(2).x, TabCentre(2).y);
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(m_tabs.GetCurSel(), 1);
    // A refused tap must not block the next one on an open tab.
    input.Click(TabCentre(0).x, TabCentre(0).y);
    EXPECT_EQ(Shown(), 0);
}

TEST_F(PageTabTest, TabsAreDrawnInThePanelsGreysAndLockedOnesGreyedOut) {
    ASSERT_EQ(m_tabs.SetPages(&m_list, kBackground, kSelectedTab, kOtherTab), 0);
    m_pages[2].EnableWindow(FALSE);
    const QImage picture = GrabWindow(m_tabs);
    auto colourAt = [&](CPoint point) { return picture.pixel(point.x, point.y); };
    CRect tab;
    m_tabs.GetItemRect(1, &tab);
    // Three pixels in from the corner is past the frame and short of the caption. Tab 0 is the
    // selected one, since SetPages shows the first page.
    EXPECT_EQ(colourAt(CPoint(tab.left + 3, tab.top + 3)), ui_testing::PixelOf(kOtherTab));
    m_tabs.GetItemRect(0, &tab);
    EXPECT_EQ(colourAt(CPoint(tab.left + 3, tab.top + 3)), ui_testing::PixelOf(kSelectedTab));
    // Text of an open tab is black; of a locked one the light grey.
    auto textColours = [&](int index) {
        // Overwrites the tab rectangle shared with the checks above. Pixels are kept when they
        // differ from kOtherTab, so this suits unselected tabs only.
        m_tabs.GetItemRect(index, &tab);
        tab.DeflateRect(3, 3); // inside the tab's frame
        std::vector<QRgb> colours;
        for (int y = tab.top; y < tab.bottom; ++y)
            for (int x = tab.left; x < tab.right; ++x)
                if (colourAt(CPoint(x, y)) != ui_testing::PixelOf(kOtherTab))
                    colours.push_back(colourAt(CPoint(x, y)));
        return colours;
    };
    const auto open = textColours(1);
    // One exactly black pixel is enough, as smoothed letter edges may have mixed colours.
    EXPECT_NE(std::find(open.begin(), open.end(), ui_testing::PixelOf(0x000000)), open.end());
    const auto locked = textColours(2);
    EXPECT_EQ(std::find(locked.begin(), locked.end(), ui_testing::PixelOf(0x000000)), locked.end());
    // This is also the selected tab's grey, but tab 2 is not selected, so here it comes from the
    // caption.
    EXPECT_NE(std::find(locked.begin(), locked.end(), ui_testing::PixelOf(0xE6E6E6)), locked.end());
    // Beside the tabs the control's background.
    CRect client;
    m_tabs.GetClientRect(&client);
    // Four tabs 80 wide end near 320, well left of x = 397.
    EXPECT_EQ(colourAt(CPoint(client.right - 3, 3)), ui_testing::PixelOf(kBackground));
}

} // namespace
