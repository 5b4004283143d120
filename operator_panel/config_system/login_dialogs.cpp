/*
 * Handles the login at start-up and the later change of user. Both collect an ID, a password and a
 * user type and pass them through Validate, which gets the rights from the device and empties the
 * password. The login leaves ID, type and rights in its members for the caller to read. The switch
 * validates the current user, then the new one, then tells the device, and only after that changes
 * the session. The login also makes a keypad of its own, which OnOK and OnCancel drop before they
 * close the dialog.
 */
#include "operator_panel/config_system/login_dialogs.h"

#include "local_records/credentials/builtin_ids.h"
#include "operator_panel/config_system/security_requests.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/operator_panel_app.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/widgets/keypad/keypad.h"
#include "operator_panel/widgets/keypad/keypad_instance.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/enums.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

using panel_text::Text;

constexpr UINT kWetChemistry = 105;
constexpr UINT kCombustion = 106;
constexpr UINT kSolids = 107;
constexpr UINT kInvalidMode = 1923;
constexpr UINT kUserIdPrompt = 1924;
constexpr UINT kPasswordPrompt = 1689;
constexpr UINT kCurrentUserPrompt = 1724;
constexpr UINT kCurrentPasswordPrompt = 1725;
constexpr UINT kNewUserPrompt = 1726;
constexpr UINT kNewPasswordPrompt = 1727;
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
constexpr int kLocal = 1;
constexpr int kGlobal = 2;
constexpr LPCTSTR kAutoLoginMarker = _T("\\NAND_FLASH\\QXCTOC\\auto-login.txt");

CString OxidationModeText(int mode) {
    switch (mode) {
    case OXIDATION_MODE_WET_CHEMISTRY:
        return Text(kWetChemistry);
    case OXIDATION_MODE_COMBUSTION:
        return Text(kCombustion);
    case OXIDATION_MODE_SOLIDS:
        return Text(kSolids);
    default:
        return Text(kInvalidMode);
    }
}

// Takes its own copy, because Trim changes the string it is called on: an ID of two spaces counts
// as blank, and the caller's text keeps its spaces.
bool Blank(CString text) {
    return text.Trim().IsEmpty();
}

// The login's own keypad goes once the login is over: the start-up makes
// the panel's keypad afterwards.
void DropLoginKeypad() {
    CKeyPadDlg* keypad = GetKeypadWindow();
    if (keypad == nullptr) {
        return;
    }
    // WM_CLOSE goes only to a keypad that reports ready; SendMessage returns once it has been
    // handled, so the object is not deleted in the middle of closing.
    if (KeypadIfReady() != nullptr) {
        keypad->SendMessage(WM_CLOSE);
    }
    // The shared pointer is cleared before the delete, so GetKeypadWindow cannot hand out a dead
    // window and a second call returns early.
    SetKeypadWindow(nullptr);
    delete keypad;
}

// Validates a user, forgetting the password as soon as the request is out.
int Validate(int type, const CString& userId, CString& password, DWORD& rights, CString& reason) {
    int granted = 0, flagA = 0, flagB = 0;
    const int result = ValidateUser(type, userId, password, granted, flagA, flagB, reason);
    password.Empty();
    // Rights are written only on success; on failure the caller's value stays as it was, which is
    // why the login sets its own to 0.
    if (result == 0) {
        rights = static_cast<DWORD>(granted);
    }
    return result;
}

} // namespace

void FillUserTypes(CComboBox& list) {
    list.ResetContent();
    ComboAddItemById(list, kGlobalUser, kGlobal);
    ComboAddItemById(list, kLocalUser, kLocal);
    ComboSelectByData(list, kLocal);
}

BEGIN_MESSAGE_MAP(CUserLoginDlg, CGreyDialog)
ON_EN_CHANGE(CUserLoginDlg::kUserId, OnChangeCredentials)
ON_EN_CHANGE(CUserLoginDlg::kPassword, OnChangeCredentials)
END_MESSAGE_MAP()

void CUserLoginDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kUserId, m_edtUserID);
    DDX_Control(dx, kPassword, m_edtPassword);
    DDX_Control(dx, kUserType, m_cbUserType);
    DDX_Text(dx, kInstrumentId, m_strInstrumentID);
    DDX_Text(dx, kOxidationMode, m_strOxidationMode);
}

BOOL CUserLoginDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    const int mode = GetDeviceOxidationMode();
    m_strOxidationMode = OxidationModeText(mode);
    // A solids instrument ends the login here, before the keypad is made, so there is none to
    // drop. EndDialog does not go through OnCancel, so no admin login is asked for.
    if (mode == OXIDATION_MODE_SOLIDS) {
        AfxMessageBox(Text(kSolidsMode), MB_ICONSTOP);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    m_strInstrumentID = GetAuthenticatedInstrumentId();
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    UpdateData(FALSE);
    m_edtUserID.SetKeypadPrompt(Text(kUserIdPrompt));
    m_edtPassword.SetKeypadPrompt(Text(kPasswordPrompt));
    FillUserTypes(m_cbUserType);
    RECT rect;
    GetWindowRect(&rect);
    // Only the position changes, the size stays: with top 120 and bottom 480 the dialog goes to
    // top 195 and is still 360 high.
    MoveWindow(rect.left, rect.top + kDownShift, rect.right - rect.left, rect.bottom - rect.top);
    SetKeypadEnabled(TRUE);
    // Held through the shared keypad pointer from here on; DropLoginKeypad deletes it.
    auto* keypad = new CKeyPadDlg();
    SetKeypadWindow(keypad);
    keypad->CreateKeyPad(nullptr);
    if (TOCGenUtil::ValidateFileExistence(kAutoLoginMarker) == 0) {
        // The built-in user logs in through the normal validation.
        const CString builtIn = builtin_ids::UserId();
        m_edtUserID.SetWindowText(builtIn);
        m_edtPassword.SetWindowText(builtIn);
        OnOK();
    }
    return TRUE;
}

void CUserLoginDlg::OnChangeCredentials() {
    CString user, password;
    m_edtUserID.GetWindowText(user);
    m_edtPassword.GetWindowText(password);
    const bool ready = !Blank(user) && !Blank(password);
    password.Empty();
    GetDlgItem(IDOK)->EnableWindow(ready ? TRUE : FALSE);
}

// Validates what was typed and closes only on success. After a refusal the ID stays, the password
// edit is empty and the rights are 0, so no rights from an earlier try are left.
void CUserLoginDlg::OnOK() {
    m_edtUserID.GetWindowText(m_strUserID);
    m_edtPassword.GetWindowText(m_strPassword);
    m_nUserType = static_cast<int>(ComboGetSelectedData(m_cbUserType));
    CString reason;
    const int result = Validate(m_nUserType, m_strUserID, m_strPassword, m_dwUserRights, reason);
    m_edtPassword.SetWindowText(CString());
    if (result != 0) {
        m_dwUserRights = 0;
        ShowStop(FormatText(kLogonFailed, ReasonLine(reason)));
        return;
    }
    COperatorPanelApp::SetUserValidationFlag(1);
    DropLoginKeypad();
    EndDialog(IDOK);
}

// Leaving the login takes an admin login; any result but IDOK returns to it with the keypad still
// there. After that, ShutDownDevice is called before the connection is dropped.
void CUserLoginDlg::OnCancel() {
    CCnfgSysQXAdminLoginDlg access(ADMIN_ACCESS_DESKTOP);
    if (access.DoModal() != IDOK) {
        return;
    }
    DropLoginKeypad();
    ShutDownDevice();
    CUICommunication::Disconnect();
    EndDialog(IDCANCEL);
}

BEGIN_MESSAGE_MAP(CSwitchUserDlg, CGreyDialog)
ON_CONTROL(STN_CLICKED, CSwitchUserDlg::kHelp, OnHelp)
END_MESSAGE_MAP()

void CSwitchUserDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kCurrentUser, m_edtCurrentUser);
    DDX_Control(dx, kCurrentPassword, m_edtCurrentPassword);
    DDX_Control(dx, kCurrentType, m_edtCurrentType);
    DDX_Control(dx, kNewUser, m_edtNewUser);
    DDX_Control(dx, kNewPassword, m_edtNewPassword);
    DDX_Control(dx, kNewType, m_cbNewType);
}

BOOL CSwitchUserDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    m_edtCurrentUser.SetKeypadPrompt(Text(kCurrentUserPrompt));
    m_edtCurrentPassword.SetKeypadPrompt(Text(kCurrentPasswordPrompt));
    m_edtNewUser.SetKeypadPrompt(Text(kNewUserPrompt));
    m_edtNewPassword.SetKeypadPrompt(Text(kNewPasswordPrompt));
    m_edtCurrentType.SetWindowText(Text(GetCurrentUserType() == kGlobal ? kGlobalUserType : kLocalUserType));
    m_edtCurrentUser.SetWindowText(GetCurrentUserId());
    FillUserTypes(m_cbNewType);
    return TRUE;
}

void CSwitchUserDlg::Refuse(const CString& first, const CString& second) {
    ShowStop(FormatText(kCannotChangeUser, first, second));
}

// The request carries the ID and the type but no password, since OnOK has validated both users by
// then. The type travels as text: a global user goes out as "2".
int CSwitchUserDlg::SendSwitchUser(const CString& userId, int userType, CString& error) {
    DeviceRequest request;
    request.command = _T("SwitchUser");
    request.args[0] = userId;
    request.args[1].Format(_T("%d"), userType);
    const DeviceAnswer answer = SendBehindBusy(panel_text::kValidatingUser, request);
    SetForegroundWindow();
    error = answer.error;
    return answer.sent && answer.result == 0 ? 0 : -1;
}

// Takes four steps in order: the activity, the current user, the new user and the device's own
// switch. A failure at one of them shows its reason and leaves the dialog open and the session as
// it was.
void CSwitchUserDlg::OnOK() {
    const CString separator = Text(panel_text::kSeparator);
    CString reason;
    if (CanPerformActivity(54, reason) != 0) {
        Refuse(CString(), reason);
        return;
    }
    CString currentUser, currentPassword, newUser, newPassword;
    m_edtCurrentUser.GetWindowText(currentUser);
    m_edtCurrentPassword.GetWindowText(currentPassword);
    m_edtNewUser.GetWindowText(newUser);
    m_edtNewPassword.GetWindowText(newPassword);
    // Both passwords leave the screen once OK has taken them.
    m_edtCurrentPassword.SetWindowText(CString());
    m_edtNewPassword.SetWindowText(CString());
    DWORD currentRights = 0, newRights = 0;
    // The current user's type comes from the session, not from an edit. The rights granted here
    // are not used; the validation only has to succeed.
    if (Validate(GetCurrentUserType(), currentUser, currentPassword, currentRights, reason) != 0) {
        // The new password does not reach Validate on this path, so it is emptied here.
        newPassword.Empty();
        Refuse(separator + Text(kCurrentNotValid), ReasonLine(reason));
        return;
    }
    const int newType = static_cast<int>(ComboGetSelectedData(m_cbNewType));
    if (Validate(newType, newUser, newPassword, newRights, reason) != 0) {
        Refuse(separator + Text(kNewNotValid), ReasonLine(reason));
        return;
    }
    if (SendSwitchUser(newUser, newType, reason) != 0) {
        Refuse(separator + Text(kNewNotValid), ReasonLine(reason));
        return;
    }
    // The panel's session changes only once the device has switched, and the rights are those the
    // new user's validation granted.
    SetCurrentUserType(newType);
    SetCurrentUserId(newUser);
    SetCurrentUserRights(newRights);
    ShowNotice(Text(kUserSwitched));
    EndDialog(IDOK);
}

void CSwitchUserDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("SwitchUser.html"), caption);
}
