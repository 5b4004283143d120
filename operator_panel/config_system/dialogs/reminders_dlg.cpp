/*
 * Edits two reminders, each a switch with an interval, and shows the last reagent renewal beside
 * them. DoDataExchange carries the switches and interval codes between record and controls; while
 * the dialog is open, the handlers read the controls, since the record still holds the loaded
 * values. A change is marked through the base class, and AfterStore gives the notice and closes
 * the dialog.
 */
#include "operator_panel/config_system/dialogs/reminders_dlg.h"

#include "operator_panel/config_system/dialogs/ddx_code.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/message_box.h"
#include "shared_types/util/toc_gen_util.h"

using panel_text::Text;

namespace {

constexpr int kPayloadType = 44;
constexpr DWORD kSystemRight = 0x200000;
constexpr UINT kSystemVerb = 2107;
constexpr int kActivity = 22;
constexpr UINT kLoading = 2218;
constexpr UINT kDisplayName = 2029;
constexpr UINT kRemindersSet = 2407;
// The intervals' texts, by their codes.
constexpr UINT kIntervals[] = {1607, 1593, 1594, 1659};

ConfigDialogProfile Profile() {
    ConfigDialogProfile profile;
    profile.fetchCommand = _T("GetRemindersCnfg");
    profile.storeCommand = _T("SetRemindersCnfg");
    profile.payloadType = kPayloadType;
    profile.displayName = kDisplayName;
    profile.right = kSystemRight;
    profile.verb = kSystemVerb;
    profile.activity = kActivity;
    profile.loadingText = kLoading;
    profile.helpPage = _T("Cnfg-Sys-reminders.html");
    // The notice follows a store that succeeded.
    profile.closesOnStore = false;
    return profile;
}

// Goes through a local so that any non-zero BOOL shows as checked: a 2 handed straight to
// DDX_Check would mean the indeterminate state. Saving writes back plain TRUE or FALSE; loading
// leaves the record alone.
void DDX_Switch(CDataExchange* dx, int id, BOOL& on) {
    int check = on ? BST_CHECKED : BST_UNCHECKED;
    DDX_Check(dx, id, check);
    if (dx->m_bSaveAndValidate)
        on = check == BST_CHECKED ? TRUE : FALSE;
}

} // namespace

BEGIN_MESSAGE_MAP(CCnfgSysRemindersDlg, CConfigDialog)
ON_BN_CLICKED(CCnfgSysRemindersDlg::kRecalibId, OnReminderChecked)
ON_BN_CLICKED(CCnfgSysRemindersDlg::kReagentsId, OnReminderChecked)
ON_CBN_SELCHANGE(CCnfgSysRemindersDlg::kRecalibIntervalId, OnIntervalChanged)
ON_CBN_SELCHANGE(CCnfgSysRemindersDlg::kReagentIntervalId, OnIntervalChanged)
END_MESSAGE_MAP()

CCnfgSysRemindersDlg::CCnfgSysRemindersDlg(UINT templateId, CWnd* parent)
    : CConfigDialog(templateId, parent, ::Profile()) {}

void CCnfgSysRemindersDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    DDX_Control(dx, kRecalibIntervalId, m_cbRecalibInterval);
    DDX_Control(dx, kReagentIntervalId, m_cbReagentInterval);
    COleDateTime& renewal = m_cnfgReminders.oleLastReagentRenewal;
    // The text is rebuilt from the record in both directions. On saving, DDX_Text fills only this
    // string, which is never turned back into a date, so the dialog cannot alter the renewal time.
    m_strLastRenewal =
        TOCGenUtil::FormatDateTime(renewal.GetYear(), renewal.GetMonth(), renewal.GetDay(), renewal.GetHour(),
                                   renewal.GetMinute(), renewal.GetSecond());
    DDX_Text(dx, kLastRenewalId, m_strLastRenewal);
    DDX_Switch(dx, kRecalibId, m_cnfgReminders.bRecalibrationReminder);
    DDX_Code(dx, m_cbRecalibInterval, m_cnfgReminders.recalibrationFrequency);
    DDX_Switch(dx, kReagentsId, m_cnfgReminders.bFreshReagentReminder);
    DDX_Code(dx, m_cbReagentInterval, m_cnfgReminders.reagentFrequency);
}

void CCnfgSysRemindersDlg::SetUpFields() {
    for (CComboBox* list : {&m_cbRecalibInterval, &m_cbReagentInterval}) {
        list->ResetContent();
        // The stored code is the index into kIntervals: code 3 shows text 1659. Reordering the
        // table would give stored codes another meaning.
        for (DWORD code = 0; code < std::size(kIntervals); ++code)
            ComboAddItemById(*list, kIntervals[code], code);
    }
}

void CCnfgSysRemindersDlg::ResetRecord() {
    CTOCCnfgReminders::Initialize(m_cnfgReminders);
}

// Asks the buttons, not the record, because a click does not reach the record before OK. The
// checks must therefore be on screen before this runs.
void CCnfgSysRemindersDlg::EnableFields() {
    GetDlgItem(kRecalibIntervalId)->EnableWindow(IsDlgButtonChecked(kRecalibId) == BST_CHECKED);
    GetDlgItem(kReagentIntervalId)->EnableWindow(IsDlgButtonChecked(kReagentsId) == BST_CHECKED);
}

void CCnfgSysRemindersDlg::OnReminderChecked() {
    MarkChanged();
    EnableFields();
}

// Picking the loaded interval marks nothing, but a mark once set is not taken back: with code 1
// loaded, picking 2 and then 1 again still counts as a change.
void CCnfgSysRemindersDlg::OnIntervalChanged() {
    // The record holds the loaded intervals until OK.
    if (ComboGetSelectedData(m_cbRecalibInterval) !=
            static_cast<DWORD>(m_cnfgReminders.recalibrationFrequency) ||
        ComboGetSelectedData(m_cbReagentInterval) != static_cast<DWORD>(m_cnfgReminders.reagentFrequency))
        MarkChanged();
}

void CCnfgSysRemindersDlg::AfterStore() {
    if (IsUserNoticeEnabled())
        AfxMessageBox(Text(kRemindersSet), MB_ICONINFORMATION | MB_TOPMOST);
    // Stands outside the condition: switched-off notices silence the message, but the dialog must
    // close either way.
    EndDialog(IDOK);
}
