/*
 * Lets the operator add, edit, delete or activate a named configuration picked from a list. The
 * commands check a right before they open the editor or send a request, work on a copy of the
 * selected name, and reload the list after success. A reload drops the selection, so the buttons
 * are worked out again after it, as they are after a change of selection. A new active name in the
 * device status reloads the list too, even while a command waits for the operator.
 */
#include "operator_panel/config_system/named/config_general_page.h"

#include "operator_panel/config_system/named/active_sequence_guard.h"
#include "operator_panel/config_system/named/cnfg_named_dlg.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/message_box.h"

using panel_text::Text;

namespace {

constexpr DWORD kConfigRight = 0x10000;
constexpr UINT kConfigVerb = 2104;
constexpr DWORD kDeleteRight = 0x20000;
constexpr UINT kDeleteVerb = 2103;
constexpr int kActivateActivity = 7;
constexpr UINT kDeleteQuestion = 2388;
constexpr UINT kDeleting = 1977;
constexpr UINT kDeleteFailed = 1978;
constexpr UINT kActivating = 2012;
constexpr UINT kActivateFailed = 1979;
constexpr UINT kActivated = 2389;
constexpr UINT kGeneralHelpTitle = 2506;
const TCHAR* const kDefaultConfig = _T("DefaultConfig");

} // namespace

BEGIN_MESSAGE_MAP(CConfigGeneralPage, CConfigBoardPage)
ON_BN_CLICKED(CConfigGeneralPage::kAddId, OnAdd)
ON_BN_CLICKED(CConfigGeneralPage::kViewModifyId, OnViewModify)
ON_BN_CLICKED(CConfigGeneralPage::kDeleteId, OnDelete)
ON_BN_CLICKED(CConfigGeneralPage::kMakeActiveId, OnMakeActive)
ON_STN_CLICKED(CConfigGeneralPage::kHelpId, OnHelp)
ON_NOTIFY(LVN_ITEMCHANGED, CConfigGeneralPage::kListId, OnItemChanged)
ON_NOTIFY(NM_DBLCLK, CConfigGeneralPage::kListId, OnDblClk)
END_MESSAGE_MAP()

CConfigGeneralPage::CConfigGeneralPage() : CConfigBoardPage(IDD, kConfigRight, kConfigVerb, nullptr) {}

void CConfigGeneralPage::DoDataExchange(CDataExchange* dx) {
    CConfigBoardPage::DoDataExchange(dx);
    DDX_Control(dx, kListId, m_listConfigs);
}

BOOL CConfigGeneralPage::OnInitDialog() {
    CConfigBoardPage::OnInitDialog();
    m_listConfigs.RefreshList();
    UpdateButtons();
    return TRUE;
}

LRESULT CConfigGeneralPage::OnLifeLineUpdate(WPARAM, LPARAM) {
    // m_strActiveConfigName is not set by OnInitDialog, so the first update that carries a name
    // reloads the list once more.
    const CString active = GetGlobalStatus().GetActvCnfgNm();
    if (active.CompareNoCase(m_strActiveConfigName) == 0)
        return 0;
    // Kept before Refresh, so an update arriving during the reload finds the name unchanged and
    // does not start another.
    m_strActiveConfigName = active;
    Refresh();
    return 0;
}

void CConfigGeneralPage::Refresh() {
    // The result needs no check: after a failed read no entry is kept, so UpdateButtons finds no
    // selection and disables View / Modify, Delete and Make Active.
    m_listConfigs.RefreshList();
    UpdateButtons();
}

// Gives an empty name and FALSE when nothing is selected, so callers test the name before using
// it.
CString CConfigGeneralPage::SelectedName(BOOL* active) const {
    const ConfigListEntry* entry = m_listConfigs.GetSelectedEntry();
    if (active != nullptr)
        *active = entry != nullptr && entry->m_bActive;
    return entry == nullptr ? CString() : entry->m_strName;
}

void CConfigGeneralPage::UpdateButtons() {
    const ConfigListEntry* entry = m_listConfigs.GetSelectedEntry();
    const bool selected = entry != nullptr;
    // Also false without a selection; testing selected first keeps a null entry from being read.
    // With an inactive DefaultConfig selected, View / Modify and Make Active are enabled and
    // Delete is not.
    const bool active = selected && entry->m_bActive;
    GetDlgItem(kViewModifyId)->EnableWindow(selected);
    GetDlgItem(kMakeActiveId)->EnableWindow(selected && !active);
    GetDlgItem(kDeleteId)->EnableWindow(selected && !active &&
                                        entry->m_strName.CompareNoCase(kDefaultConfig) != 0);
}

void CConfigGeneralPage::OnAdd() {
    if (!CheckUserRight(kConfigRight, TRUE, kConfigVerb))
        return;
    CCnfgNamedDlg dialog(CString(), nullptr);
    if (dialog.DoModal() == IDOK)
        Refresh();
    UpdateButtons();
}

void CConfigGeneralPage::OnViewModify() {
    if (!CheckUserRight(kConfigRight, TRUE, kConfigVerb))
        return;
    const CString name = SelectedName();
    // A double click comes here without passing the button, so there may be no selection.
    if (!name.IsEmpty()) {
        CCnfgNamedDlg dialog(name, nullptr);
        if (dialog.DoModal() == IDOK)
            Refresh();
    }
    UpdateButtons();
}

void CConfigGeneralPage::OnDelete() {
    if (!CheckUserRight(kDeleteRight, TRUE, kDeleteVerb))
        return;
    const CString name = SelectedName();
    if (!name.IsEmpty() &&
        AfxMessageBox(Text(kDeleteQuestion), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDYES) {
        DeviceRequest request;
        request.command = _T("DeleteConfig");
        request.args[0] = name;
        const DeviceAnswer answer = SendBehindBusy(kDeleting, request);
        SetForegroundWindow();
        if (named_config::Failed(answer))
            ShowStop(FormatText(kDeleteFailed, ReasonLine(answer.error)));
        else
            Refresh();
    }
    UpdateButtons();
}

void CConfigGeneralPage::OnMakeActive() {
    BOOL active = FALSE;
    const CString name = SelectedName(&active);
    if (name.IsEmpty() || active)
        return;
    if (!CheckUserRight(kConfigRight, TRUE, kConfigVerb))
        return;
    CString reason;
    DeviceAnswer answer;
    if (CanPerformActivity(kActivateActivity, reason) != 0) {
        // The request is skipped and only the reason is filled in, so the shared failure branch
        // below reports it. This rests on a fresh DeviceAnswer counting as failed.
        answer.error = reason;
    } else {
        // Asked only once the right and the activity are granted, because unloading is not undone:
        // if the activation then fails, the sequence stays unloaded. The guard has already shown
        // the reason for a stop, so no message follows here.
        if (named_config::ConfirmUnloadActiveSequence() == 0) {
            UpdateButtons();
            return;
        }
        DeviceRequest request;
        request.command = _T("SetActiveConfig");
        request.args[0] = name;
        answer = SendBehindBusy(kActivating, request);
        SetForegroundWindow();
    }
    if (named_config::Failed(answer)) {
        ShowStop(FormatText(kActivateFailed, ReasonLine(answer.error)));
    } else {
        if (IsUserNoticeEnabled())
            ShowNotice(Text(kActivated));
        // The mark comes from the global status. If that still holds the old name,
        // OnLifeLineUpdate reloads the list when the new one arrives.
        Refresh();
    }
    UpdateButtons();
}

void CConfigGeneralPage::OnHelp() {
    ShowHelp(_T("Cnfg-General.html"), Text(kGeneralHelpTitle));
}

void CConfigGeneralPage::OnItemChanged(NMHDR*, LRESULT* result) {
    // Moving the selection notifies for the item left and for the item entered; the buttons follow
    // the current state, so the order does not matter.
    UpdateButtons();
    *result = 0;
}

void CConfigGeneralPage::OnDblClk(NMHDR*, LRESULT* result) {
    OnViewModify();
    *result = 0;
}
