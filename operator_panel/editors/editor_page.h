#pragma once

// A page of the Editor tab on the panel's light grey: the background filled
// with it, edits in black, static texts black over the grey; Enter and
// Escape never end the page. Its requests keep the device's last result and
// error text for the page's messages.
#include "operator_panel/widgets/tabs/tab_page.h"
#include "platform/core/object.h"
#include "platform/ui/draw/gdi_object.h"

class CEditorPage : public CTabPage {
public:
    explicit CEditorPage(UINT templateId) : CTabPage(templateId), m_brBackground(RGB(230, 230, 230)) {}

protected:
    // A request to the device; 0 when it was sent and the device answered 0.
    int SendRequest(LPCTSTR service, LPCTSTR command, int payloadType, const CString& arg1,
                    const CString& arg2, const CString& arg5, CObject* payloadIn, CObject* payloadOut,
                    CString* out1 = nullptr);
    // The last request's reason: 1696 and its error text (or 1587).
    CString LastReason() const;

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnEraseBkgnd(CDC* dc);
    HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
    DECLARE_MESSAGE_MAP()

    CBrush m_brBackground;
    int m_nLastResult = 0;
    CString m_strLastError;
};

// The page's template of the oxidation mode: wet chemistry, combustion, solids.
UINT TemplateByMode(UINT wet, UINT combustion, UINT solids);
