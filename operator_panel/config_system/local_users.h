#pragma once

// The local users of the instrument: their list (add, edit, delete, print)
// and the dialog that adds or changes one. DeviceHost stores users and
// decides rights; the panel's own checks only spare requests it would
// refuse. Passwords never come from the device: an edited user's password
// edits start empty, and left empty they keep the stored password.
#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "platform/ui/controls.h"
#include "shared_types/records/users.h"

class CSALocalUserEditDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 199;
    static constexpr UINT kUserId = 1094;
    static constexpr UINT kPassword = 1001;
    static constexpr UINT kConfirm = 1106;
    static constexpr UINT kGroup = 1109;
    static constexpr UINT kMustChange = 1107;
    static constexpr UINT kDisabled = 1108;
    enum Mode { kAdd = 0, kEdit = 1 };

    // The caller's record: the dialog edits a copy and writes it back (with
    // the password field empty) only once the device has stored the user.
    CSALocalUserEditDlg(CTOCLocalUser* user, int mode);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    // FALSE (after 1618) when the groups cannot be had.
    BOOL LoadGroups();
    void UpdateControls();
    // 0 when the device stored the user; else -1 with the reason.
    int SaveUser(CString& reason);
    DECLARE_MESSAGE_MAP()

private:
    CTOCLocalUser* m_pUser;
    CTOCLocalUser m_edited;
    int m_nMode;
    CComboBox m_cbGroup;
    CTextEdit m_editUserID{25};
    CTextEdit m_editPassword{10};
    CTextEdit m_editConfirm{10};
};

class CSALocalUserDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 295;
    static constexpr UINT kUsers = 1102;
    static constexpr UINT kAddUser = 1103;
    static constexpr UINT kEditUser = 1104;
    static constexpr UINT kDeleteUser = 1105;
    static constexpr UINT kPrint = 1185;
    static constexpr UINT kHelp = 1186;
    explicit CSALocalUserDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void LoadUsers();
    void FillList();
    void UpdateButtons();
    void OnAddUser();
    void OnEditUser();
    void OnDeleteUser();
    void DeleteUser(const CString& userId);
    void OnPrint();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    // The right and the activity of every change; FALSE after the refusal.
    BOOL MayModify();
    // The record of the selected row; null when none.
    CTOCLocalUser* SelectedUser();
    CListBox m_listUsers;
    CTOCLocalUsersHeader m_users;
};
