#pragma once

// The panel's tab control that owns one child page per tab: the page of the
// selected tab is shown and the others hidden, and the tabs are drawn in the
// panel's greys. A page whose window is disabled locks its tab: the user
// cannot select it. The owner keeps the list and the pages; the control
// neither copies nor frees them.
#include <vector>

#include "platform/ui/draw/gdi_object.h"
#include "platform/ui/draw/gdi_types.h"
#include "platform/ui/tab_control.h"

struct TabPageInfo {
    CWnd* page = nullptr; // a child window of the tab control
    CString title;        // the tab's text and the key of SelectPageByTitle
    int data = 0;         // kept for the owner
};

class CPageTabCtrl : public CTabCtrl {
public:
    // Takes the owner's list once its pages exist: one tab per entry, the
    // pages laid out under the tabs and the first one shown. 0, or -1 without
    // a list, -2 for an empty one, -3 when a page has no window (the control
    // then stays inert).
    int SetPages(const std::vector<TabPageInfo*>* pages, COLORREF background, COLORREF selectedTab,
                 COLORREF otherTab);
    // Out of range, or a title no page has: nothing changes.
    void SelectPage(int index);
    void SelectPageByTitle(const CString& title);
    // Null while the pages are not set or nothing is selected.
    CWnd* GetSelectedPage() const;
    CWnd* GetPage(int index) const;
    int GetPageCount() const { return m_pagesSet ? m_count : 0; }

protected:
    void DrawItem(LPDRAWITEMSTRUCT item) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnSelChanging(NMHDR* header, LRESULT* result);
    BOOL OnSelChange(NMHDR* header, LRESULT* result);
    void OnLButtonDown(UINT flags, CPoint point);
    BOOL OnEraseBkgnd(CDC* dc);
    HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    void ShowSelectedPage();
    // Hides the recorded page and shows the focused tab's, when they differ.
    bool FollowFocusedTab();

    const std::vector<TabPageInfo*>* m_pages = nullptr;
    int m_count = 0;
    CBrush m_background;
    CBrush m_selectedTab;
    CBrush m_otherTab;
    int m_selected = -1;
    int m_previous = -1;
    bool m_pagesSet = false;
};
