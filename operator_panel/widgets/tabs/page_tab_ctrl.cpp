/*
 * Keeps the visible page in step with the selected tab. SetPages must succeed first, since GetPage
 * returns null and selection, clicks and drawing do nothing until m_pagesSet is true. m_selected
 * records the page on show: SelectPage sets it from code, while a user's change arrives as
 * notifications and passes through FollowFocusedTab. The owner's list is used in place, so it must
 * outlive that use and keep its length, which is read only once.
 */
#include "operator_panel/widgets/tabs/page_tab_ctrl.h"

#include "platform/ui/draw/dc.h"
#include "platform/ui/owner_draw.h"

namespace {

constexpr COLORREF kEnabledText = 0x000000;
constexpr COLORREF kDisabledText = 0xE6E6E6;
constexpr int kMaxTabText = 255;

} // namespace

BEGIN_MESSAGE_MAP(CPageTabCtrl, CTabCtrl)
ON_NOTIFY_REFLECT_EX(TCN_SELCHANGING, OnSelChanging)
ON_NOTIFY_REFLECT_EX(TCN_SELCHANGE, OnSelChange)
ON_WM_LBUTTONDOWN()
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

int CPageTabCtrl::SetPages(const std::vector<TabPageInfo*>* pages, COLORREF background, COLORREF selectedTab,
                           COLORREF otherTab) {
    if (pages == nullptr)
        return -1;
    if (pages->empty())
        return -2;
    m_pages = pages;
    m_count = static_cast<int>(pages->size());
    for (auto [brush, colour] : {std::pair{&m_background, background}, std::pair{&m_selectedTab, selectedTab},
                                 std::pair{&m_otherTab, otherTab}}) {
        brush->DeleteObject();
        brush->CreateSolidBrush(colour);
    }
    for (int i = 0; i < m_count; ++i) {
        const TabPageInfo* info = (*pages)[static_cast<std::size_t>(i)];
        // Checked for every entry before m_pagesSet becomes true, which is why later code uses the
        // entries and their pages without testing them.
        if (info == nullptr || info->page == nullptr || info->page->GetSafeHwnd() == nullptr)
            return -3;
        InsertItem(i, info->title);
    }
    // Has to precede SelectPage, which ignores calls until this is set.
    m_pagesSet = true;
    SelectPage(0);
    // Every page fills the area under the tabs.
    CRect client;
    GetClientRect(&client);
    CRect tab;
    GetItemRect(0, &tab);
    // Leaves one pixel free below the tab, at the right and at the bottom. With a client of 400 by
    // 300 and a first tab from (2, 2) to (80, 22), a page starts at (2, 23) and is 397 by 276,
    // ending at (399, 299).
    for (int i = 0; i < m_count; ++i)
        GetPage(i)->SetWindowPos(&CWnd::wndTop, tab.left, tab.bottom + 1, client.right - tab.left - 1,
                                 client.bottom - tab.bottom - 2, 0);
    return 0;
}

void CPageTabCtrl::SelectPage(int index) {
    if (!m_pagesSet || index < 0 || index >= m_count)
        return;
    // SetCurSel sends no selection notifications, so the pages are switched here directly.
    SetCurSel(index);
    m_selected = index;
    ShowSelectedPage();
}

void CPageTabCtrl::SelectPageByTitle(const CString& title) {
    // When titles repeat, the first page with the title is taken.
    for (int i = 0; m_pagesSet && i < m_count; ++i)
        if ((*m_pages)[static_cast<std::size_t>(i)]->title == title) {
            SelectPage(i);
            return;
        }
}

CWnd* CPageTabCtrl::GetSelectedPage() const {
    return GetPage(m_selected);
}

CWnd* CPageTabCtrl::GetPage(int index) const {
    if (!m_pagesSet || index < 0 || index >= m_count)
        return nullptr;
    return (*m_pages)[static_cast<std::size_t>(index)]->page;
}

void CPageTabCtrl::ShowSelectedPage() {
    for (int i = 0; m_pagesSet && i < m_count; ++i)
        GetPage(i)->ShowWindow(i == m_selected ? SW_SHOW : SW_HIDE);
}

bool CPageTabCtrl::FollowFocusedTab() {
    const int focused = GetCurFocus();
    // The null test also covers a focus index of -1, when no tab has the focus.
    if (focused == m_selected || GetPage(focused) == nullptr)
        return false;
    if (CWnd* shown = GetPage(m_selected); shown != nullptr)
        shown->ShowWindow(SW_HIDE);
    GetPage(focused)->ShowWindow(SW_SHOW);
    m_selected = focused;
    return true;
}

BOOL CPageTabCtrl::OnSelChanging(NMHDR*, LRESULT* result) {
    // Kept so that OnSelChange can return to this page if the new one is disabled. The zero result
    // lets the change go ahead.
    m_previous = m_selected;
    *result = 0;
    return FALSE;
}

BOOL CPageTabCtrl::OnSelChange(NMHDR*, LRESULT*) {
    if (m_pagesSet) {
        // A disabled page locks its tab: back to the one before.
        if (CWnd* page = GetPage(GetCurFocus()); page != nullptr && !page->IsWindowEnabled())
            SelectPage(m_previous);
        FollowFocusedTab();
    }
    return FALSE; // the owner hears of it too
}

void CPageTabCtrl::OnLButtonDown(UINT flags, CPoint point) {
    if (!m_pagesSet)
        return;
    // The base class handles the click first, as that is what moves the focused tab.
    CTabCtrl::OnLButtonDown(flags, point);
    if (FollowFocusedTab())
        GetPage(m_selected)->SetFocus();
}

BOOL CPageTabCtrl::PreTranslateMessage(MSG* msg) {
    // Only a Tab key sent to the control itself is taken, to move the focus into the shown page.
    // It is swallowed even when there is no page.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && msg->hwnd == GetSafeHwnd()) {
        if (CWnd* page = GetSelectedPage(); page != nullptr)
            page->SetFocus();
        return TRUE;
    }
    return CTabCtrl::PreTranslateMessage(msg);
}

void CPageTabCtrl::DrawItem(LPDRAWITEMSTRUCT item) {
    if (!m_pagesSet || item->CtlType != ODT_TAB)
        return;
    CDC* dc = CDC::FromHandle(item->hDC);
    dc->FillRect(&item->rcItem, item->itemState == ODS_SELECTED ? &m_selectedTab : &m_otherTab);
    dc->SetBkMode(TRANSPARENT);
    char16_t text[kMaxTabText + 1] = {};
    TCITEM info;
    info.mask = TCIF_TEXT;
    info.pszText = text;
    // One less than the buffer, which starts zeroed, so the text always ends in a null.
    info.cchTextMax = kMaxTabText;
    GetItem(static_cast<int>(item->itemID), &info);
    const CWnd* page = GetPage(static_cast<int>(item->itemID));
    // The pale text marks the tabs that OnSelChange refuses to select.
    dc->SetTextColor(page != nullptr && page->IsWindowEnabled() ? kEnabledText : kDisabledText);
    CRect place(item->rcItem);
    dc->DrawText(CString(text), &place, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

BOOL CPageTabCtrl::OnEraseBkgnd(CDC* dc) {
    // Until SetPages has made the brush, the base class erases.
    if (m_background.GetSafeHandle() == nullptr)
        return CTabCtrl::OnEraseBkgnd(dc);
    CRect client;
    GetClientRect(&client);
    dc->FillRect(&client, &m_background);
    return TRUE;
}

HBRUSH CPageTabCtrl::OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
    if (m_background.GetSafeHandle() == nullptr)
        return CTabCtrl::OnCtlColor(dc, window, kind);
    return m_background;
}
