#include "operator_panel/config_system/login_dialogs.h"

#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/operator_panel_app.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/widgets/stand_in_calls.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/enums.h"

namespace {

using panel_text::Text;

constexpr UINT kInstrumentId = 1116;
constexpr UINT kUserId = 1000;
constexpr UINT kPassword = 1001;
constexpr UINT kUserType = 1002;
constexpr UINT kCurrentUser = 1184;
constexpr UINT kCurrentPassword = 1095;
constexpr UINT kCurrentType = 1185;
constexpr UINT kNewUser = 1096;
constexpr UINT kNewPassword = 1097;
constexpr UINT kNewType = 1144;
constexpr UINT kAccessCode = 6019;

constexpr UINT kLocalUser = 1656;
constexpr UINT kGlobalUser = 1657;
constexpr UINT kGlobalUserType = 1915;
constexpr UINT kLocalUserType = 1916;
constexpr UINT kCannotChangeUser = 1919;
constexpr UINT kCurrentNotValid = 1920;
constexpr UINT kNewNotValid = 1921;
constexpr UINT kLogonFailed = 1926;
constexpr UINT kSolidsMode = 2189;
constexpr UINT kUserSwitched = 2414;

int SelectedType(const CComboBox& list) {
    const int selected = list.GetCurSel();
    return selected < 0 ? 1 : static_cast<int>(list.GetItemData(selected));
}

void StopBox(const CString& text) {
    AfxMessageBox(text, MB_ICONSTOP | MB_TOPMOST);
}

} // namespace

void FillUserTypes(CComboBox& list) {
    list.ResetContent();
    list.SetItemData(list.AddString(Text(kGlobalUser)), 2);
    const int local = list.AddString(Text(kLocalUser));
    list.SetItemData(local, 1);
    list.SetCurSel(local);
}

BOOL CUserLoginDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    stand_in::Record("CUserLoginDlg::OnInitDialog");
    if (GetDeviceOxidationMode() == OXIDATION_MODE_SOLIDS) {
        StopBox(Text(kSolidsMode));
        EndDialog(IDCANCEL);
        return TRUE;
    }
    SetDlgItemText(kInstrumentId, GetAuthenticatedInstrumentId());
    m_type.SubclassDlgItem(kUserType, this);
    FillUserTypes(m_type);
    return TRUE;
}

void CUserLoginDlg::OnOK() {
    GetDlgItemText(kUserId, m_userId);
    GetDlgItemText(kPassword, m_password);
    m_userType = SelectedType(m_type);
    int rights = 0, flagA = 0, flagB = 0;
    CString error;
    if (ValidateUser(m_userType, m_userId, m_password, rights, flagA, flagB, error) != 0) {
        CString text;
        text.Format(Text(kLogonFailed).GetString(), Text(panel_text::kSeparator) + error);
        StopBox(text);
        return;
    }
    m_rights = static_cast<DWORD>(rights);
    COperatorPanelApp::SetUserValidationFlag(1);
    EndDialog(IDOK);
}

BOOL CSwitchUserDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    stand_in::Record("CSwitchUserDlg::OnInitDialog");
    SetDlgItemText(kCurrentUser, GetCurrentUserId());
    SetDlgItemText(kCurrentType, Text(GetCurrentUserType() == 2 ? kGlobalUserType : kLocalUserType));
    m_type.SubclassDlgItem(kNewType, this);
    FillUserTypes(m_type);
    return TRUE;
}

void CSwitchUserDlg::Refuse(const CString& first, const CString& second) {
    CString text;
    text.Format(Text(kCannotChangeUser).GetString(), first, second);
    StopBox(text);
}

void CSwitchUserDlg::OnOK() {
    const CString separator = Text(panel_text::kSeparator);
    CString reason;
    if (CanPerformActivity(54, reason) != 0) {
        Refuse(CString(), reason);
        return;
    }
    CString currentUser, currentPassword, newUser, newPassword;
    GetDlgItemText(kCurrentUser, currentUser);
    GetDlgItemText(kCurrentPassword, currentPassword);
    GetDlgItemText(kNewUser, newUser);
    GetDlgItemText(kNewPassword, newPassword);
    int rights = 0, flagA = 0, flagB = 0;
    if (ValidateUser(GetCurrentUserType(), currentUser, currentPassword, rights, flagA, flagB, reason) != 0) {
        Refuse(separator + Text(kCurrentNotValid), separator + reason);
        return;
    }
    const int newType = SelectedType(m_type);
    if (ValidateUser(newType, newUser, newPassword, rights, flagA, flagB, reason) != 0) {
        Refuse(separator + Text(kNewNotValid), separator + reason);
        return;
    }
    ShowBusyDialog(panel_text::kValidatingUser, FALSE);
    int result = 0;
    CString typeText, error, out1, out2, out3, out4, out5;
    typeText.Format(_T("%d"), newType);
    const int sent = CUICommunication::SendRequest(_T("CORE"), _T("SwitchUser"), 0, newUser, typeText, CString(),
                                                   CString(), CString(), nullptr, nullptr, result, error, out1,
                                                   out2, out3, out4, out5);
    HideBusyDialog();
    if (sent != 0 || result != 0) {
        Refuse(separator + Text(kNewNotValid), separator + error);
        return;
    }
    SetCurrentUserType(newType);
    SetCurrentUserId(newUser);
    SetCurrentUserRights(static_cast<DWORD>(rights));
    AfxMessageBox(Text(kUserSwitched), MB_ICONINFORMATION | MB_TOPMOST);
    EndDialog(IDOK);
}

CCnfgSysQXAdminLoginDlg::CCnfgSysQXAdminLoginDlg(int accessMode, CWnd* parent) : CGreyDialog(IDD, parent) {
    stand_in::Record("CCnfgSysQXAdminLoginDlg " + std::to_string(accessMode));
}

void CCnfgSysQXAdminLoginDlg::OnOK() {
    CString code;
    GetDlgItemText(kAccessCode, code);
    if (!code.Trim().IsEmpty()) {
        EndDialog(IDOK);
    }
}
