#pragma once

// The tab control of the main window's Editor and Config pages (stand-in):
// one tab per page, the selected page shown in the display area and the
// others hidden. A tab change is shown here and then told to the parent.
#include <vector>

#include "platform/ui/draw/gdi_types.h"
#include "platform/ui/tab_control.h"

struct TabPageEntry {
    CString title;
    CWnd* page = nullptr;
};

class CPageTabCtrl : public CTabCtrl {
public:
    // Inserts one tab per page, moves the pages into the display area and
    // shows the first.
    void SetPages(const std::vector<TabPageEntry>& pages, COLORREF background, COLORREF selected,
                  COLORREF border);
    void SelectPage(int index);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CWnd* GetPage(int index) const;

protected:
    BOOL OnSelChange(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void ShowSelected();
    std::vector<TabPageEntry> m_pages;
};
