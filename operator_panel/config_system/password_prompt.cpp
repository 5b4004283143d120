/*
 * Asks for the service password and ends with IDOK only when CheckServiceCode accepts it. OK is
 * enabled while the edit holds text; a wrong or locked-out try shows a stop box and leaves the
 * prompt open for another one.
 */
#include "operator_panel/config_system/password_prompt.h"

#include "operator_panel/config_system/security_requests.h"
#include "operator_panel/config_system/service_code_check.h"
#include "operator_panel/shell/panel_texts.h"
#include "platform/ui/message_box.h"

namespace {

using panel_text::Text;

constexpr UINT kPrompt = 1689;
constexpr UINT kIncorrect = 1666;
constexpr UINT kTooManyTries = 58101;

} // namespace

BEGIN_MESSAGE_MAP(CPasswordAuthenticationDlg, CGreyDialog)
ON_EN_CHANGE(CPasswordAuthenticationDlg::kPassword, OnChangePassword)
END_MESSAGE_MAP()

void CPasswordAuthenticationDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kPassword, m_edtPassword);
}

BOOL CPasswordAuthenticationDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    m_edtPassword.SetKeypadPrompt(Text(kPrompt));
    // The edit starts empty, and OnChangePassword runs only on a change, so the first state has to
    // be set here.
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    return TRUE;
}

void CPasswordAuthenticationDlg::OnChangePassword() {
    GetDlgItem(IDOK)->EnableWindow(m_edtPassword.GetWindowTextLength() > 0 ? TRUE : FALSE);
}

void CPasswordAuthenticationDlg::OnOK() {
    // Exactly as typed: blanks belong to the password.
    CString typed;
    m_edtPassword.GetWindowText(typed);
    int seconds = 0;
    // An empty text is wrong straight away, without the busy window or the hash check.
    const CodeCheck check = typed.IsEmpty()
                                ? CodeCheck::Wrong
                                : CheckServiceCode(service_codes::Code::ServicePassword, typed, seconds);
    // The local copy is emptied right after the check, before a branch can return or open a box.
    typed.Empty();
    if (check == CodeCheck::Accepted) {
        EndDialog(IDOK);
        return;
    }
    if (check == CodeCheck::LockedOut) {
        CString text;
        text.Format(Text(kTooManyTries).GetString(), seconds);
        ShowStop(text);
        return;
    }
    AfxMessageBox(Text(kIncorrect), MB_ICONSTOP);
}
