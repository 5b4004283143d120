#pragma once

// The login at start-up and the switch to another user. Both validate users
// with the device (ValidateUser); the rights of a session come only from a
// validation. A typed password lives in the dialog from OK until its request
// has been sent, then member and edit are emptied; it is never handed out.
#include "operator_panel/config_system/admin_access.h"
#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/edits/edits.h"

class CUserLoginDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 129;
    static constexpr UINT kInstrumentId = 1116;
    static constexpr UINT kOxidationMode = 1117;
    static constexpr UINT kUserId = 1000;
    static constexpr UINT kPassword = 1001;
    static constexpr UINT kUserType = 1002;
    // Pixels the dialog sits below the centre, clear of the keypad.
    static constexpr int kDownShift = 75;

    explicit CUserLoginDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}
    CString GetUserID() const { return m_strUserID; }
    // The password is never handed out: always empty.
    CString GetPassword() const { return CString(); }
    DWORD GetUserRights() const { return m_dwUserRights; }
    int GetUserType() const { return m_nUserType; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnChangeCredentials();
    DECLARE_MESSAGE_MAP()

private:
    CString m_strUserID;
    CString m_strPassword;
    CString m_strInstrumentID;
    CString m_strOxidationMode;
    int m_nUserType = 1;
    DWORD m_dwUserRights = 0;
    CTextEdit m_edtUserID;
    CTextEdit m_edtPassword;
    CDataComboBox m_cbUserType;
};

class CSwitchUserDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 296;
    static constexpr UINT kCurrentUser = 1184;
    static constexpr UINT kCurrentPassword = 1095;
    static constexpr UINT kCurrentType = 1185;
    static constexpr UINT kNewUser = 1096;
    static constexpr UINT kNewPassword = 1097;
    static constexpr UINT kNewType = 1144;
    static constexpr UINT kHelp = 1186;
    explicit CSwitchUserDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnHelp();
    // "SwitchUser" behind the busy window: 0 when the device took it, else
    // -1 with its text.
    int SendSwitchUser(const CString& userId, int userType, CString& error);
    DECLARE_MESSAGE_MAP()

private:
    // Shows 1919 with the two reasons; the dialog stays open.
    void Refuse(const CString& first, const CString& second);
    CTextEdit m_edtCurrentUser;
    CTextEdit m_edtCurrentPassword;
    CTextEdit m_edtCurrentType;
    CTextEdit m_edtNewUser;
    CTextEdit m_edtNewPassword;
    CDataComboBox m_cbNewType;
};

// Fills a user-type list with "Global User" (2) and "Local User" (1) and
// selects the local user.
void FillUserTypes(CComboBox& list);
