/*
 * Switches pages by showing the one whose index equals the control's current selection and hiding
 * the rest. A call to SelectPage and a click on a tab both end in ShowSelected, which reads the
 * selection back from the control. A page pointer may be null, and such a tab simply has nothing
 * to show.
 */
#include "operator_panel/widgets/page_tab_ctrl.h"

#include "operator_panel/widgets/stand_in_calls.h"

BEGIN_MESSAGE_MAP(CPageTabCtrl, CTabCtrl)
ON_NOTIFY_REFLECT_EX(TCN_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()

void CPageTabCtrl::SetPages(const std::vector<TabPageEntry>& pages, COLORREF, COLORREF, COLORREF) {
    stand_in::Record("CPageTabCtrl::SetPages " + std::to_string(pages.size()));
    m_pages = pages;
    DeleteAllItems();
    CRect area;
    GetClientRect(&area);
    AdjustRect(FALSE, &area);
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        InsertItem(static_cast<int>(i), m_pages[i].title);
        if (m_pages[i].page != nullptr) {
            m_pages[i].page->MoveWindow(area);
        }
    }
    SelectPage(0);
}

void CPageTabCtrl::SelectPage(int index) {
    stand_in::Record("CPageTabCtrl::SelectPage " + std::to_string(index));
    SetCurSel(index);
    // Setting the selection in code sends no TCN_SELCHANGE, so the pages must be switched here.
    ShowSelected();
}

CWnd* CPageTabCtrl::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)].page : nullptr;
}

BOOL CPageTabCtrl::OnSelChange(NMHDR*, LRESULT*) {
    ShowSelected();
    return FALSE; // the parent hears of it too
}

void CPageTabCtrl::ShowSelected() {
    const int selected = GetCurSel();
    for (int i = 0; i < GetPageCount(); ++i) {
        if (CWnd* page = GetPage(i); page != nullptr) {
            page->ShowWindow(i == selected ? SW_SHOW : SW_HIDE);
        }
    }
}
