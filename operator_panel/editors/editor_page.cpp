/*
 * Gives editor pages their shared painting, key handling and device requests. SendRequest leaves
 * the device's result and error text in the page's members, and LastReason turns that text into
 * the tail of a message, so it must be read before the next request replaces it.
 */
#include "operator_panel/editors/editor_page.h"

#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "platform/ui/draw/dc.h"
#include "shared_types/records/by_mode.h"

BEGIN_MESSAGE_MAP(CEditorPage, CTabPage)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BOOL CEditorPage::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        // TRUE ends the message here, before the base class can treat the key as the dialog's OK
        // or Cancel.
        return TRUE;
    }
    return CTabPage::PreTranslateMessage(msg);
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
        // The page's own brush fills behind the transparent text, so labels blend into the
        // background.
        return m_brBackground;
    }
    return CTabPage::OnCtlColor(dc, window, kind);
}

int CEditorPage::SendRequest(LPCTSTR service, LPCTSTR command, int payloadType, const CString& arg1,
                             const CString& arg2, const CString& arg5, CObject* payloadIn,
                             CObject* payloadOut, CString* out1) {
    CString first, out2, out3, out4, out5;
    // Emptied first, so an earlier request's text cannot be shown as this one's reason.
    m_strLastError.Empty();
    const int sent = CUICommunication::SendRequest(service, command, payloadType, arg1, arg2, CString(),
                                                   CString(), arg5, payloadIn, payloadOut, m_nLastResult,
                                                   m_strLastError, first, out2, out3, out4, out5);
    if (out1 != nullptr) {
        *out1 = first;
    }
    // A failed send and a nonzero device result both become -1; m_nLastResult keeps the device's
    // own value.
    return sent != 0 || m_nLastResult != 0 ? -1 : 0;
}

CString CEditorPage::LastReason() const {
    return panel_text::Text(panel_text::kSeparator) +
           (m_strLastError.IsEmpty() ? panel_text::Text(panel_text::kUnexpectedError) : m_strLastError);
}

UINT TemplateByMode(UINT wet, UINT combustion, UINT solids) {
    return ByMode(GetDeviceOxidationMode(), wet, combustion, solids);
}
