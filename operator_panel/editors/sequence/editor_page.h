#pragma once

// A page of the Editor tab on the panel's light grey: the background filled
// with it, edits in black, static texts black over the grey; Enter and
// Escape never end the page.
#include "operator_panel/widgets/stand_in_page.h"
#include "platform/ui/draw/gdi_object.h"

class CEditorPage : public CStandInPage {
public:
    CEditorPage(const char* className, UINT templateId)
        : CStandInPage(className, templateId), m_brBackground(RGB(230, 230, 230)) {}

protected:
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnEraseBkgnd(CDC* dc);
    HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
    DECLARE_MESSAGE_MAP()

    CBrush m_brBackground;
};
