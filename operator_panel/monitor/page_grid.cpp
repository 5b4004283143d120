/*
 * Creates the grid as a visible child at the placeholder's rectangle, converted from screen to the
 * page's client coordinates.
 */
#include "operator_panel/monitor/page_grid.h"

BOOL CreateGridOver(CGrid& grid, CWnd& page, UINT placeholderId, UINT gridId, LPCTSTR windowName) {
    CRect place;
    if (CWnd* placeholder = page.GetDlgItem(placeholderId)) {
        placeholder->GetWindowRect(&place);
        page.ScreenToClient(&place);
    }
    return grid.Create(windowName, WS_CHILD | WS_VISIBLE, place, &page, gridId);
}
