#pragma once

// The local audit policies: their list, and the choice of the active one.
// DeviceHost stores only the chosen name; the policy in force changes at
// its next start.
#include "operator_panel/shell/grey_dialog.h"
#include "platform/ui/controls.h"
#include "shared_types/records/users.h"

class CSALocalAuditDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 294;
    static constexpr UINT kPolicies = 1111;
    static constexpr UINT kMakeActive = 1112;
    static constexpr UINT kPrint = 1185;
    static constexpr UINT kHelp = 1186;
    // The mark of the active policy's row, in place of its picture.
    static constexpr LPCTSTR kActiveMark = _T("\u25CF ");
    explicit CSALocalAuditDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

protected:
    BOOL OnInitDialog() override;
    // FALSE (after 1618) when the policies cannot be had.
    BOOL LoadPolicies();
    void LoadActivePolicy();
    void FillList();
    void OnSelectionChange();
    void OnMakeActive();
    void SetActivePolicy(const CString& name);
    void OnPrint();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    CListBox* List();
    CTOCLocalAuditPolicyHeader m_policies;
    CString m_strActivePolicy;
};
