/*
 * Runs the list of local users and the dialog that adds or changes one; each change goes to the
 * device as a named request behind the busy window. LoadUsers fills m_users from the device,
 * FillList turns it into rows, and SelectedUser leads from a row back to its record. Add, edit and
 * delete start with MayModify; the edit dialog then works on its own copy, which SaveUser sends.
 * An add or a delete loads the list again, while an edited user is written back into its record in
 * m_users and only the rows are rebuilt.
 */
#include "operator_panel/config_system/local_users.h"

#include "operator_panel/config_system/security_requests.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "platform/ui/message_box.h"

namespace {

using panel_text::Text;

constexpr UINT kUserIdPrompt = 1924;
constexpr UINT kPasswordPrompt = 1689;
constexpr UINT kConfirmPrompt = 2008;
constexpr UINT kAddCaption = 2009;
constexpr UINT kUpdateCaption = 2010;
constexpr UINT kLoadingGroups = 2004;
constexpr UINT kGroupName = 2005;
constexpr UINT kUpdatingUser = 2006;
constexpr UINT kUserName = 2007;
constexpr UINT kMismatch = 2003;
constexpr UINT kLoadingUsers = 2175;
constexpr UINT kDeletingUser = 2176;
constexpr UINT kUserDeleted = 2177;
constexpr UINT kConfirmDelete = 1661;
constexpr UINT kActiveUser = 57758;
constexpr UINT kAdminName = 122;
constexpr UINT kAdminUndeletable = 123;
constexpr UINT kCannotModify = 57432;
constexpr UINT kModifyLocalUsers = 2110;
constexpr UINT kRetrieveFailed = 1618;
constexpr UINT kUpdateFailed = 1614;
constexpr int kUserMaintenance = 49;
constexpr LPCTSTR kUsersReport = _T("11");
constexpr int kUserType = 10;

CString WindowText(const CWnd& window) {
    CString text;
    window.GetWindowText(text);
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(CSALocalUserEditDlg, CGreyDialog)
ON_EN_CHANGE(CSALocalUserEditDlg::kUserId, UpdateControls)
ON_EN_CHANGE(CSALocalUserEditDlg::kPassword, UpdateControls)
ON_EN_CHANGE(CSALocalUserEditDlg::kConfirm, UpdateControls)
ON_CBN_SELCHANGE(CSALocalUserEditDlg::kGroup, UpdateControls)
END_MESSAGE_MAP()

CSALocalUserEditDlg::CSALocalUserEditDlg(CTOCLocalUser* user, int mode)
    : CGreyDialog(IDD, nullptr), m_pUser(user), m_edited(*user), m_nMode(mode) {
    // The device hands out no password; an edit starts without one.
    m_edited.m_strPassword.Empty();
}

void CSALocalUserEditDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kGroup, m_cbGroup);
    DDX_Control(dx, kUserId, m_editUserID);
    DDX_Control(dx, kPassword, m_editPassword);
    DDX_Control(dx, kConfirm, m_editConfirm);
}

BOOL CSALocalUserEditDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    // Groups come first: the selection below looks the user's group up in this list, and without a
    // group UpdateControls would not enable OK.
    if (!LoadGroups()) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    m_editUserID.SetKeypadPrompt(Text(kUserIdPrompt));
    m_editPassword.SetKeypadPrompt(Text(kPasswordPrompt));
    m_editConfirm.SetKeypadPrompt(Text(kConfirmPrompt));
    m_editUserID.SetWindowText(m_edited.m_strUserID);
    // FindStringExact gives -1 when the user's group is not in the list; SetCurSel(-1) then leaves
    // nothing selected, and UpdateControls keeps OK disabled until a group is chosen.
    m_cbGroup.SetCurSel(m_cbGroup.FindStringExact(-1, m_edited.m_strGroupID));
    CheckDlgButton(kMustChange, m_edited.m_bMustChangePassword ? BST_CHECKED : BST_UNCHECKED);
    // The box says disabled while the record says enabled, so the state is turned round here and
    // turned back in OnOK: m_bEnabled TRUE shows an empty box.
    CheckDlgButton(kDisabled, m_edited.m_bEnabled ? BST_UNCHECKED : BST_CHECKED);
    // Setting the selection from code sends no CBN_SELCHANGE, so the controls are brought up to
    // date by hand once ID and group are in place.
    UpdateControls();
    SetWindowText(Text(m_nMode == kAdd ? kAddCaption : kUpdateCaption));
    return TRUE;
}

BOOL CSALocalUserEditDlg::LoadGroups() {
    m_cbGroup.ResetContent();
    CTOCLocalGroupHeader groups;
    DeviceRequest request;
    request.command = _T("FindAllLocalUserGrp");
    request.payloadOut = &groups;
    const DeviceAnswer answer = SendBehindBusy(kLoadingGroups, request);
    if (!answer.sent || answer.result != 0) {
        ShowStop(FormatText(kRetrieveFailed, Text(kGroupName), Text(panel_text::kSeparator) + answer.error));
        return FALSE;
    }
    for (POSITION at = groups.m_list.GetHeadPosition(); at != nullptr;) {
        m_cbGroup.AddString(groups.m_list.GetNext(at)->m_strGroupID);
    }
    return TRUE;
}

// Decides whether OK can be pressed: it takes an ID, a group and, for a new user, text in both
// password edits. Whether the two passwords agree is left to OnOK.
void CSALocalUserEditDlg::UpdateControls() {
    // An edited user's empty password edits keep the stored password; a new
    // user needs one.
    const bool passwords = m_nMode == kEdit || (m_editPassword.GetWindowTextLength() > 0 &&
                                                m_editConfirm.GetWindowTextLength() > 0);
    const bool ready = m_editUserID.GetWindowTextLength() > 0 && passwords && m_cbGroup.GetCurSel() >= 0;
    GetDlgItem(IDOK)->EnableWindow(ready ? TRUE : FALSE);
    // The ID is the key under which SaveUser updates a stored user, so it can be typed only for a
    // new one.
    m_editUserID.EnableWindow(m_nMode == kAdd ? TRUE : FALSE);
}

// Sends m_edited as the payload of a create or an update, by mode. Its password is gone afterwards
// whatever the answer, so a second try must take it from the edits again, as OnOK does.
int CSALocalUserEditDlg::SaveUser(CString& reason) {
    DeviceRequest request;
    request.command = m_nMode == kAdd ? _T("CreateLocalUser") : _T("UpdateLocalUser");
    request.payloadType = kUserType;
    if (m_nMode == kEdit) {
        request.args[0] = m_edited.m_strUserID;
    }
    request.payloadIn = &m_edited;
    const DeviceAnswer answer = SendBehindBusy(kUpdatingUser, request);
    // The password's work is done once it is sent.
    m_edited.m_strPassword.Empty();
    reason = answer.error;
    return answer.sent && answer.result == 0 ? 0 : -1;
}

// Takes both passwords off the screen before anything is decided, so they have to be typed again
// after a mismatch as well as after a refused save. Two empty edits match, which is how an edited
// user keeps the stored password; one filled and one empty do not.
void CSALocalUserEditDlg::OnOK() {
    CString password = WindowText(m_editPassword);
    CString confirm = WindowText(m_editConfirm);
    const bool matching = password == confirm;
    confirm.Empty();
    m_editPassword.SetWindowText(CString());
    m_editConfirm.SetWindowText(CString());
    if (!matching) {
        password.Empty();
        ShowStop(Text(kMismatch));
        m_editPassword.SetFocus();
        return;
    }
    m_edited.m_strUserID = WindowText(m_editUserID);
    m_edited.m_strPassword = password;
    password.Empty();
    m_edited.m_strGroupID = ComboGetSelectedText(m_cbGroup);
    m_edited.m_bMustChangePassword = IsDlgButtonChecked(kMustChange) == BST_CHECKED ? TRUE : FALSE;
    m_edited.m_bEnabled = IsDlgButtonChecked(kDisabled) == BST_CHECKED ? FALSE : TRUE;
    CString reason;
    // On a failed save the dialog stays open with the other entries, and the caller's record is
    // still untouched.
    if (SaveUser(reason) != 0) {
        ShowStop(FormatText(kUpdateFailed, Text(kUserName), Text(panel_text::kSeparator) + reason));
        return;
    }
    *m_pUser = m_edited;
    EndDialog(IDOK);
}

BEGIN_MESSAGE_MAP(CSALocalUserDlg, CGreyDialog)
ON_BN_CLICKED(CSALocalUserDlg::kAddUser, OnAddUser)
ON_BN_CLICKED(CSALocalUserDlg::kEditUser, OnEditUser)
ON_BN_CLICKED(CSALocalUserDlg::kDeleteUser, OnDeleteUser)
ON_LBN_SELCHANGE(CSALocalUserDlg::kUsers, UpdateButtons)
ON_LBN_DBLCLK(CSALocalUserDlg::kUsers, OnEditUser)
ON_STN_CLICKED(CSALocalUserDlg::kPrint, OnPrint)
ON_STN_CLICKED(CSALocalUserDlg::kHelp, OnHelp)
END_MESSAGE_MAP()

void CSALocalUserDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kUsers, m_listUsers);
}

BOOL CSALocalUserDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    LoadUsers();
    return TRUE;
}

// Empties rows and records together, because a row's item data is a position in m_users and could
// mean another user, or none, after a reload.
void CSALocalUserDlg::LoadUsers() {
    m_listUsers.ResetContent();
    m_users.CleanUp();
    DeviceRequest request;
    request.command = _T("FindAllLocalUsers");
    request.payloadOut = &m_users;
    const DeviceAnswer answer = SendBehindBusy(kLoadingUsers, request);
    if (!answer.sent || answer.result != 0) {
        m_users.CleanUp();
        ShowStop(FormatText(kRetrieveFailed, Text(kUserName), Text(panel_text::kSeparator) + answer.error));
        return;
    }
    FillList();
}

void CSALocalUserDlg::FillList() {
    m_listUsers.ResetContent();
    int position = 0;
    // Each row goes on top: the list shows the users last stored first.
    for (POSITION at = m_users.m_list.GetHeadPosition(); at != nullptr; ++position) {
        const CTOCLocalUser* user = m_users.m_list.GetNext(at);
        CString row = user->m_strUserID;
        row += _T("  (");
        row += user->m_strGroupID;
        row += _T(")");
        // InsertString puts the row at index 0 and returns that index, so the position is attached
        // to the new row and moves with it as later rows push it down. For stored users A, B, C
        // the rows read C, B, A and carry 2, 1, 0.
        m_listUsers.SetItemData(m_listUsers.InsertString(0, row), static_cast<DWORD_PTR>(position));
    }
    UpdateButtons();
}

void CSALocalUserDlg::UpdateButtons() {
    const BOOL selected = m_listUsers.GetCurSel() >= 0 ? TRUE : FALSE;
    GetDlgItem(kEditUser)->EnableWindow(selected);
    GetDlgItem(kDeleteUser)->EnableWindow(selected);
}

// Goes by the item data, not the row number, since the rows run opposite to the records: with
// three users, row 0 carries 2 and yields the third record. The pointer leads into m_users and
// must not be kept across LoadUsers, which cleans that list up.
CTOCLocalUser* CSALocalUserDlg::SelectedUser() {
    const int row = m_listUsers.GetCurSel();
    if (row < 0) {
        return nullptr;
    }
    POSITION at = m_users.m_list.FindIndex(static_cast<INT_PTR>(m_listUsers.GetItemData(row)));
    return at != nullptr ? m_users.m_list.GetAt(at) : nullptr;
}

// The right is asked before the activity, and either refusal stops the change. The reason against
// the activity is shown here, in its own message.
BOOL CSALocalUserDlg::MayModify() {
    if (!CheckUserRight(TOCQ750_AUDIT_SEC_AND_ADT_LOCAL_USER_SETTINGS, TRUE, kModifyLocalUsers)) {
        return FALSE;
    }
    CString refusal;
    if (CanPerformActivity(kUserMaintenance, refusal) != 0) {
        ShowStop(FormatText(kCannotModify, refusal));
        return FALSE;
    }
    return TRUE;
}

void CSALocalUserDlg::OnAddUser() {
    if (!MayModify()) {
        return;
    }
    CTOCLocalUser user;
    CSALocalUserEditDlg dialog(&user, CSALocalUserEditDlg::kAdd);
    if (dialog.DoModal() == IDOK) {
        LoadUsers();
    }
}

void CSALocalUserDlg::OnEditUser() {
    if (!MayModify()) {
        return;
    }
    CTOCLocalUser* user = SelectedUser();
    if (user == nullptr) {
        return;
    }
    CSALocalUserEditDlg dialog(user, CSALocalUserEditDlg::kEdit);
    if (dialog.DoModal() == IDOK) {
        // The dialog has already written the stored values into the record in m_users, so the rows
        // can be rebuilt without asking the device.
        FillList();
    }
}

void CSALocalUserDlg::OnDeleteUser() {
    if (!MayModify()) {
        return;
    }
    const CTOCLocalUser* user = SelectedUser();
    if (user == nullptr) {
        return;
    }
    const CString userId = user->m_strUserID;
    // The device names users ignoring letter case: so does this guard.
    if (userId.CompareNoCase(GetCurrentUserId()) == 0) {
        AfxMessageBox(Text(kActiveUser));
        return;
    }
    if (userId.CompareNoCase(Text(kAdminName)) == 0) {
        AfxMessageBox(Text(kAdminUndeletable));
        return;
    }
    if (AfxMessageBox(FormatText(kConfirmDelete, userId), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) {
        return;
    }
    DeleteUser(userId);
    // Loads after a failed delete too, since DeleteUser returns nothing: the list is meant to show
    // what the device holds.
    LoadUsers();
}

void CSALocalUserDlg::DeleteUser(const CString& userId) {
    DeviceRequest request;
    request.command = _T("DeleteLocalUser");
    request.args[0] = userId;
    const DeviceAnswer answer = SendBehindBusy(kDeletingUser, request);
    if (!answer.sent || answer.result != 0) {
        ShowStop(FormatText(kUpdateFailed, Text(kUserName), Text(panel_text::kSeparator) + answer.error));
        return;
    }
    ShowNotice(Text(kUserDeleted));
}

void CSALocalUserDlg::OnPrint() {
    PrintContextReport(*this, kUsersReport, CString());
}

void CSALocalUserDlg::OnHelp() {
    ShowHelp(_T("SA-LocalUser.html"), WindowText(*this));
}

void CSALocalUserDlg::OnOK() {
    m_users.CleanUp();
    EndDialog(IDOK);
}

void CSALocalUserDlg::OnCancel() {
    m_users.CleanUp();
    EndDialog(IDCANCEL);
}
