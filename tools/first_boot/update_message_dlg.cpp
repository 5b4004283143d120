/*
 * Shows a text in a modal box whose buttons depend on the mode, and can close itself when the
 * stick is pulled. The caller sets the public fields before DoModal, because the caption, text,
 * layout and timer are set up from them once, when the dialog opens.
 */
#include "tools/first_boot/update_message_dlg.h"

#include "tools/first_boot/update_files.h"

CUpdateMessageDlg::CUpdateMessageDlg() : CDialog(IDD) {}

BOOL CUpdateMessageDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_caption);
    SetDlgItemText(1007, m_message);
    CWnd* ok = GetDlgItem(IDOK);
    CWnd* cancel = GetDlgItem(IDCANCEL);
    CWnd* text = GetDlgItem(1007);
    if (ok != nullptr && cancel != nullptr && text != nullptr) {
        // OK centred across the client area; the text ends above it.
        RECT client{};
        GetClientRect(&client);
        RECT button{};
        ok->GetWindowRect(&button);
        // GetWindowRect gives screen coordinates, while MoveWindow expects those of the client
        // area.
        ScreenToClient(&button);
        const int width = button.right - button.left;
        // With a client area from 0 to 240 and a button 60 wide, this gives 120 - 30 = 90.
        const int left = (client.left + client.right) / 2 - width / 2;
        RECT message{};
        text->GetWindowRect(&message);
        ScreenToClient(&message);
        if (message.bottom > button.top) {
            message.bottom = button.top;
        }
        if (m_mode == 0) {
            ok->MoveWindow(left, button.top, width, button.bottom - button.top, TRUE);
            text->MoveWindow(message, TRUE);
            cancel->ShowWindow(SW_HIDE);
        } else if (m_mode == 2) {
            ok->ShowWindow(SW_HIDE);
            cancel->ShowWindow(SW_HIDE);
        }
    }
    if (m_poll) {
        SetTimer(kPollTimer, kPollMs, nullptr);
    }
    return TRUE;
}

void CUpdateMessageDlg::OnOK() {
    // Without buttons, neither Enter nor Escape closes the dialog.
    if (m_mode == 0 || m_mode == 1) {
        CDialog::OnOK();
    }
}

void CUpdateMessageDlg::OnCancel() {
    if (m_mode == 0 || m_mode == 1) {
        CDialog::OnCancel();
    }
}

void CUpdateMessageDlg::OnTimer(UINT_PTR) {
    if (!IsUsbStoreMounted()) {
        // Calls the base class directly, because this class's own OnCancel does nothing in mode 2
        // and the box would stay open.
        CDialog::OnCancel();
    }
}

BEGIN_MESSAGE_MAP(CUpdateMessageDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()
