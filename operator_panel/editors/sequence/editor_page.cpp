/*
 * Paints the page and its static texts with one shared brush, so labels blend into the background,
 * and takes Enter and Escape out of the messages before the base page sees them.
 */
#include "operator_panel/editors/sequence/editor_page.h"

#include "platform/ui/draw/dc.h"

BEGIN_MESSAGE_MAP(CEditorPage, CStandInPage)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BOOL CEditorPage::PreTranslateMessage(MSG* msg) {
    // Left to the base, these keys could act as OK or Cancel.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        return TRUE;
    }
    return CStandInPage::PreTranslateMessage(msg);
}

BOOL CEditorPage::OnEraseBkgnd(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillRect(&client, &m_brBackground);
    return TRUE;
}

HBRUSH CEditorPage::OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
    if (kind == CTLCOLOR_EDIT) {
        dc->SetTextColor(RGB(0, 0, 0));
    } else if (kind == CTLCOLOR_STATIC) {
        dc->SetTextColor(RGB(0, 0, 0));
        dc->SetBkMode(TRANSPARENT);
        // The brush is a member because it must outlive this call; edits keep the base's brush.
        return m_brBackground;
    }
    return CStandInPage::OnCtlColor(dc, window, kind);
}
