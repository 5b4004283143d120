/*
 * Paints the dialog and its static texts with one shared member brush, so labels blend into the
 * background, while edits keep the brush the base class picks.
 */
#include "operator_panel/shell/grey_dialog.h"

#include "platform/ui/draw/dc.h"

BEGIN_MESSAGE_MAP(CGreyDialog, CDialog)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BOOL CGreyDialog::OnEraseBkgnd(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillRect(&client, &m_brush);
    // TRUE reports the background as erased, so no default fill follows.
    return TRUE;
}

HBRUSH CGreyDialog::OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
    const HBRUSH standard = CDialog::OnCtlColor(dc, window, kind);
    if (kind == CTLCOLOR_EDIT) {
        dc->SetTextColor(RGB(0, 0, 0));
        return standard;
    }
    if (kind == CTLCOLOR_STATIC) {
        dc->SetTextColor(RGB(0, 0, 0));
        dc->SetBkMode(TRANSPARENT);
        return m_brush;
    }
    return standard;
}
