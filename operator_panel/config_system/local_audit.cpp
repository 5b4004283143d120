/*
 * Lists the audit policies, marks the active one and lets a user with the right choose another.
 * The policies come from the local database and the active name from a second request; FillList
 * joins the two and so runs after each. A choice is sent to the device and then read back, so the
 * mark follows the device's answer rather than the click.
 */
#include "operator_panel/config_system/local_audit.h"

#include "operator_panel/config_system/security_requests.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"

namespace {

using panel_text::Text;

constexpr UINT kLoadingPolicies = 2171;
constexpr UINT kPoliciesName = 2172;
constexpr UINT kSettingActive = 2173;
constexpr UINT kLoadingActive = 2174;
constexpr UINT kRetrieveFailed = 1618;
constexpr UINT kModifyLocalAudit = 2109;
constexpr LPCTSTR kPoliciesReport = _T("14");

CString PoliciesFailure(const CString& error) {
    return FormatText(kRetrieveFailed, Text(kPoliciesName), Text(panel_text::kSeparator) + error);
}

} // namespace

BEGIN_MESSAGE_MAP(CSALocalAuditDlg, CGreyDialog)
ON_LBN_SELCHANGE(CSALocalAuditDlg::kPolicies, OnSelectionChange)
ON_BN_CLICKED(CSALocalAuditDlg::kMakeActive, OnMakeActive)
ON_STN_CLICKED(CSALocalAuditDlg::kPrint, OnPrint)
ON_STN_CLICKED(CSALocalAuditDlg::kHelp, OnHelp)
END_MESSAGE_MAP()

CListBox* CSALocalAuditDlg::List() {
    return static_cast<CListBox*>(GetDlgItem(kPolicies));
}

BOOL CSALocalAuditDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    // Without policies there is nothing to choose, so the dialog ends before it is shown. A
    // failure to get the active name is milder: the list stays, with no row marked.
    if (!LoadPolicies()) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    LoadActivePolicy();
    GetDlgItem(kMakeActive)->EnableWindow(FALSE);
    return TRUE;
}

BOOL CSALocalAuditDlg::LoadPolicies() {
    m_policies.CleanUp();
    DeviceRequest request;
    request.service = _T("LOCALDB");
    request.command = _T("FindAllAuditPolicies");
    request.payloadOut = &m_policies;
    const DeviceAnswer answer = SendBehindBusy(kLoadingPolicies, request);
    if (!answer.sent || answer.result != 0) {
        // Drops whatever a failed answer may have left, so no partial list remains.
        m_policies.CleanUp();
        ShowStop(PoliciesFailure(answer.error));
        return FALSE;
    }
    FillList();
    return TRUE;
}

void CSALocalAuditDlg::LoadActivePolicy() {
    DeviceRequest request;
    request.command = _T("GetActiveAuditPolicy");
    const DeviceAnswer answer = SendBehindBusy(kLoadingActive, request);
    if (!answer.sent || answer.result != 0) {
        ShowStop(PoliciesFailure(answer.error));
        // Leaves before the name is replaced, so the last known mark stays in the list.
        return;
    }
    m_strActivePolicy = answer.out[0];
    FillList();
}

void CSALocalAuditDlg::FillList() {
    CListBox* list = List();
    list->ResetContent();
    int position = 0;
    // Each row goes on top: the list shows the policies last stored first.
    for (POSITION at = m_policies.m_list.GetHeadPosition(); at != nullptr; ++position) {
        const CTOCLocalAuditPolicy* policy = m_policies.m_list.GetNext(at);
        const bool active = policy->m_strPolicyName.CompareNoCase(m_strActivePolicy) == 0;
        CString row = active ? CString(kActiveMark) : CString();
        row += policy->m_strPolicyName;
        row += _T("  ");
        row += policy->m_strDescription;
        // The item data keeps the policy's place in m_policies, since rows run the other way: with
        // A, B, C stored, the rows read C, B, A and row 0 carries 2.
        list->SetItemData(list->InsertString(0, row), static_cast<DWORD_PTR>(position));
    }
    // Refilling drops the selection, so the button must wait for a new one.
    GetDlgItem(kMakeActive)->EnableWindow(FALSE);
}

void CSALocalAuditDlg::OnSelectionChange() {
    GetDlgItem(kMakeActive)->EnableWindow(List()->GetCurSel() >= 0 ? TRUE : FALSE);
}

void CSALocalAuditDlg::OnMakeActive() {
    if (!CheckUserRight(TOCQ750_AUDIT_SEC_AND_ADT_LOCAL_AUDIT_SETTINGS, TRUE, kModifyLocalAudit)) {
        return;
    }
    CString name;
    if (const int row = List()->GetCurSel(); row >= 0) {
        // Goes back from the row to the policy by its stored place; the row's text also holds mark
        // and description and cannot serve as the name.
        POSITION at = m_policies.m_list.FindIndex(static_cast<INT_PTR>(List()->GetItemData(row)));
        if (at != nullptr) {
            name = m_policies.m_list.GetAt(at)->m_strPolicyName;
        }
    }
    SetActivePolicy(name);
    // Runs after a refusal too, since SetActivePolicy only reports it.
    LoadActivePolicy();
}

void CSALocalAuditDlg::SetActivePolicy(const CString& name) {
    DeviceRequest request;
    request.command = _T("SetActiveAuditPolicy");
    request.args[0] = name;
    const DeviceAnswer answer = SendBehindBusy(kSettingActive, request);
    if (!answer.sent || answer.result != 0) {
        ShowStop(PoliciesFailure(answer.error));
    }
}

void CSALocalAuditDlg::OnPrint() {
    // The report is given the active policy, not the selected row.
    PrintContextReport(*this, kPoliciesReport, m_strActivePolicy);
}

void CSALocalAuditDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("SA-LocalAudit.html"), caption);
}
