/*
 * Fills the client area with m_colour on WM_ERASEBKGND and returns TRUE to report the background
 * as erased.
 */
#include "platform/ui/testing/filled_window.h"

#include "platform/ui/draw/dc.h"

namespace ui_testing {

BEGIN_MESSAGE_MAP(FilledWindow, CWnd)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL FilledWindow::OnEraseBkgnd(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, m_colour);
    return TRUE;
}

} // namespace ui_testing
