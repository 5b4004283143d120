#pragma once

// The login, switch-user and administrative access-code dialogs (stand-ins)
// on their templates and edit ids: 129 (user 1000, password 1001, type 1002),
// 296 (current password 1095, new user 1096, new password 1097, type 1144)
// and 6001 (access code 6019). They validate through the shell as the real
// dialogs do; the access-code stand-in takes any code that is not blank.
#include "operator_panel/shell/grey_dialog.h"
#include "platform/ui/controls.h"

class CUserLoginDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 129;
    explicit CUserLoginDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}
    CString GetUserID() const { return m_userId; }
    CString GetPassword() const { return m_password; }
    DWORD GetUserRights() const { return m_rights; }
    int GetUserType() const { return m_userType; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CComboBox m_type;
    CString m_userId;
    CString m_password;
    DWORD m_rights = 0;
    int m_userType = 1;
};

class CSwitchUserDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 296;
    explicit CSwitchUserDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    // Shows 1919 with the two reasons; the dialog stays open.
    void Refuse(const CString& first, const CString& second);
    CComboBox m_type;
};

class CCnfgSysQXAdminLoginDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 6001;
    CCnfgSysQXAdminLoginDlg(int accessMode, CWnd* parent = nullptr);

protected:
    void OnOK() override;
};

// Fills a user-type list with "Global User" (2) and "Local User" (1) and
// selects the local user.
void FillUserTypes(CComboBox& list);
