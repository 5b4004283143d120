#pragma once

// A dialog on the panel's light grey (0xE6E6E6): the background is filled
// with it, edits get black text, static texts black text on a transparent
// background over the grey.
#include "platform/ui/dialog.h"
#include "platform/ui/draw/gdi_object.h"

class CGreyDialog : public CDialog {
public:
    static constexpr COLORREF kBackground = RGB(230, 230, 230);
    CGreyDialog() = default;
    explicit CGreyDialog(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}

protected:
    BOOL OnEraseBkgnd(CDC* dc);
    HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
    DECLARE_MESSAGE_MAP()

    CBrush m_brush{kBackground};
};
