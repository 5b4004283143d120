/*
 * Edits the automatic start-up and shutdown settings and can also wake up or shut down the
 * instrument at once. Two group check boxes, made in SetUpFields, govern which fields are enabled,
 * and the click handlers keep groups, options and edits consistent. DoDataExchange carries
 * everything between the controls and m_cnfgAutoStartup. An immediate action first stores pending
 * changes through the normal store path. During that store m_storingBeforeAction suppresses the
 * notice and keeps the dialog open.
 */
#include "operator_panel/config_system/dialogs/auto_startup_dlg.h"

#include "operator_panel/config_system/dialogs/ddx_code.h"
#include "operator_panel/config_system/security_requests.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/widgets/edits/ddx_optional.h"

using panel_text::Text;

namespace {

constexpr int kPayloadType = 47;
constexpr DWORD kSystemRight = 0x200000;
constexpr UINT kSystemVerb = 2107;
constexpr UINT kDisplayName = 2196, kChecksName = 2022;
constexpr UINT kLoading = 2195;
constexpr UINT kTimesNotice = 2406;
constexpr UINT kSaveFirst = 57720;
constexpr UINT kCleanupMethod = 57664;
constexpr int kWakeupActivity = 18, kShutdownActivity = 19;

ConfigDialogProfile Profile() {
    ConfigDialogProfile profile;
    profile.fetchCommand = _T("GetAutoStartupCnfg");
    profile.storeCommand = _T("SetAutoStartupCnfg");
    profile.payloadType = kPayloadType;
    profile.displayName = kDisplayName;
    profile.checksFailedName = kChecksName;
    profile.right = kSystemRight;
    profile.verb = kSystemVerb;
    // The profile names no activity; ActNow asks about the wake-up or shutdown activity itself
    // just before acting.
    profile.activity = ConfigDialogProfile::kNoActivity;
    profile.loadingText = kLoading;
    profile.helpPage = _T("Cnfg-Sys-autoStartupshutdown.html");
    // Storing before an immediate action keeps the dialog open.
    profile.closesOnStore = false;
    return profile;
}

// A 12-hour time of day and its PM flag, both ways: the span keeps the hour
// of the clock (1-12) and the minute.
void ExchangeClockTime(CDataExchange* dx, CClockTimeEdit& edit, CTimeSpanExt& span, INT& pm) {
    if (!dx->m_bSaveAndValidate) {
        // The remainder turns hour 0 or 12 into 0, which is then shown as 12, and 13 into 1. AM or
        // PM comes from the flag alone, not from the hour: 0 hours 5 minutes with pm 0 reads
        // "12:05 AM".
        int hour = static_cast<int>(span.GetHours()) % 12;
        if (hour == 0)
            hour = 12;
        CString text;
        text.Format(_T("%02d:%02d %s"), hour, static_cast<int>(span.GetMinutes()),
                    pm == 0 ? _T("AM") : _T("PM"));
        edit.SetWindowText(text);
        return;
    }
    span = CTimeSpanExt(edit.GetHour(), edit.GetMinute(), 0);
    // Any text other than "AM" is stored as PM.
    pm = edit.GetAMPM() == _T("AM") ? 0 : 1;
}

void Check(CWnd& dialog, UINT id, bool on) {
    dialog.CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED);
}

bool Checked(const CWnd& dialog, UINT id) {
    return dialog.IsDlgButtonChecked(id) == BST_CHECKED;
}

// The control is used without a null test, so the id must exist in this dialog's template.
void Enable(CWnd& dialog, UINT id, bool on) {
    dialog.GetDlgItem(static_cast<int>(id))->EnableWindow(on ? TRUE : FALSE);
}

} // namespace

BEGIN_MESSAGE_MAP(CCnfgSysAutoStartupShutdownDlg, CConfigDialog)
ON_CBN_SELENDOK(CCnfgSysAutoStartupShutdownDlg::kOccurrenceId, OnFieldChanged)
ON_CBN_SELENDOK(CCnfgSysAutoStartupShutdownDlg::kMethodId, OnFieldChanged)
ON_BN_CLICKED(CCnfgSysAutoStartupShutdownDlg::kStartupId, OnStartupOption)
ON_BN_CLICKED(CCnfgSysAutoStartupShutdownDlg::kRunCleanupId, OnStartupOption)
ON_BN_CLICKED(CCnfgSysAutoStartupShutdownDlg::kPrimeId, OnStartupOption)
ON_BN_CLICKED(CCnfgSysAutoStartupShutdownDlg::kShutdownId, OnShutdownSettings)
ON_BN_CLICKED(CCnfgSysAutoStartupShutdownDlg::kShutdownTimeOptionId, OnShutdownOption)
ON_BN_CLICKED(CCnfgSysAutoStartupShutdownDlg::kInactivityOptionId, OnShutdownOption)
ON_BN_CLICKED(CCnfgSysAutoStartupShutdownDlg::kWakeupNowId, OnWakeupNow)
ON_BN_CLICKED(CCnfgSysAutoStartupShutdownDlg::kShutdownNowId, OnShutdownNow)
END_MESSAGE_MAP()

CCnfgSysAutoStartupShutdownDlg::CCnfgSysAutoStartupShutdownDlg(CWnd* parent)
    : CConfigDialog(IDD, parent, ::Profile()) {}

void CCnfgSysAutoStartupShutdownDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    CTOCCnfgAutoStartup& r = m_cnfgAutoStartup;
    // MFC attaches a control only on the first pass, so these lines may run again in every later
    // exchange.
    DDX_Control(dx, kStartupFrameId, m_grpStartup);
    DDX_Control(dx, kShutdownFrameId, m_grpShutdown);
    DDX_Control(dx, kOccurrenceId, m_cbOccurrence);
    DDX_Control(dx, kMethodId, m_cbCleanupMethod);
    BindEdit(dx, kWakeupTimeId, m_edtWakeupTime);
    BindEdit(dx, kShutdownTimeId, m_edtShutdownTime);
    BindEdit(dx, kPurgeTimeId, m_edtPurgeTime);
    BindEdit(dx, kCleanupRepsId, m_edtCleanupReps);
    BindEdit(dx, kInactivityId, m_edtInactivityTimeout);
    BindEdit(dx, kPressureId, m_edtShutdownPressure);
    BindEdit(dx, kFlowId, m_edtShutdownFlow);
    // The group checks and lists exist once the opening made them.
    if (!m_grpStartup.HasCheckBox())
        return;
    // When saving, an entry that is not a number makes DDX_Text throw. The method, the occurrence
    // and the group checks are taken last, so they then keep their earlier values in the record.
    DDX_Text(dx, kPressureId, r.fShutdownPressure);
    ExchangeClockTime(dx, m_edtWakeupTime, r.ctspWakeupTime, r.nWakeupAMPM);
    ExchangeClockTime(dx, m_edtShutdownTime, r.ctspShutdownTime, r.nShutdownAMPM);
    DDX_TextShortOptional(dx, kPurgeTimeId, r.wReagentPurgeTime);
    DDX_TextShortOptional(dx, kInactivityId, r.wInactivityTimeout);
    DDX_Check(dx, kShutdownTimeOptionId, r.bShutdownAtTime);
    DDX_Check(dx, kInactivityOptionId, r.bShutdownOnInactivity);
    DDX_Text(dx, kFlowId, r.fShutdownFlowRate);
    DDX_TextShortOptional(dx, kCleanupRepsId, r.wRepsPerChamber);
    DDX_Check(dx, kRunCleanupId, r.bRunCleanUpReplicates);
    DDX_Check(dx, kPrimeId, r.bPrimeReagents);
    if (dx->m_bSaveAndValidate) {
        r.strMethodName = ComboGetSelectedText(m_cbCleanupMethod);
        // The entry's data is the occurrence code itself, as given to the list in SetUpFields.
        r.nWakeupOccurrence = static_cast<Occurrence>(static_cast<int>(ComboGetSelectedData(m_cbOccurrence)));
        r.bEnableShutdown = m_grpShutdown.GetCheck() == BST_CHECKED;
        r.bEnableStartup = m_grpStartup.GetCheck() == BST_CHECKED;
    } else {
        // SelectString looks for an entry that begins with the stored name, ignoring case. If
        // there is none, the selection stays as it was.
        m_cbCleanupMethod.SelectString(-1, r.strMethodName);
        SelectCode(m_cbOccurrence, r.nWakeupOccurrence);
        m_grpShutdown.SetCheck(r.bEnableShutdown ? BST_CHECKED : BST_UNCHECKED);
        m_grpStartup.SetCheck(r.bEnableStartup ? BST_CHECKED : BST_UNCHECKED);
        // These two lines read the option boxes, so they must come after the DDX_Check calls that
        // set them. They look at the option only; EnableShutdownEdits also asks for the group
        // check.
        Enable(*this, kShutdownTimeId, Checked(*this, kShutdownTimeOptionId));
        Enable(*this, kInactivityId, Checked(*this, kInactivityOptionId));
    }
}

void CCnfgSysAutoStartupShutdownDlg::SetUpFields() {
    // The check boxes come first: until they exist DoDataExchange only attaches controls and moves
    // no values.
    m_grpStartup.CreateCheckBox(kStartupId);
    m_grpShutdown.CreateCheckBox(kShutdownId);
    m_cbOccurrence.ResetContent();
    ComboAddItemById(m_cbOccurrence, 1606, 0);
    ComboAddItemById(m_cbOccurrence, 1607, 1);
    ComboAddItemById(m_cbOccurrence, 1608, 2);
    // The table holds references, so the loop below configures the member edits themselves. Each
    // row gives the prompt and the limits, for example 1 to 12 for the inactivity timeout and 0 to
    // 90 for the purge time.
    const struct {
        CNumberEdit& edit;
        UINT prompt;
        double minimum, maximum;
    } numbers[] = {{m_edtInactivityTimeout, 1732, 1, 12},
                   {m_edtPurgeTime, 2240, 0, 90},
                   {m_edtShutdownPressure, 57400, 0, 35},
                   {m_edtShutdownFlow, 57861, 0, 1000},
                   {m_edtCleanupReps, 2241, 0, 20}};
    for (const auto& number : numbers) {
        number.edit.SetKeypadPrompt(Text(number.prompt));
        number.edit.SetRange(number.minimum, number.maximum);
        number.edit.ModifyFlags(kFieldFlags, 0);
    }
    m_edtWakeupTime.SetKeypadPrompt(Text(1734));
    m_edtShutdownTime.SetKeypadPrompt(Text(1733));
    for (CClockTimeEdit* time : {&m_edtWakeupTime, &m_edtShutdownTime}) {
        // The 12-hour form is required because ExchangeClockTime writes and reads AM and PM.
        // Seconds are hidden because it stores them as 0.
        time->Set24HourFormat(FALSE);
        time->ShowSeconds(FALSE);
        time->ModifyFlags(kFieldFlags, 0);
    }
    m_cbCleanupMethod.ResetContent();
    // This is the list's only entry. The record keeps its text, not its data, so the stored name
    // follows the wording of text 57664.
    ComboAddItemById(m_cbCleanupMethod, kCleanupMethod, 0);
}

void CCnfgSysAutoStartupShutdownDlg::ResetRecord() {
    CTOCCnfgAutoStartup::Initialize(m_cnfgAutoStartup);
}

// After the fetch: the start-up rules, the shutdown options' rules, then
// the record once more for both group checks.
void CCnfgSysAutoStartupShutdownDlg::EnableFields() {
    UpdateStartupControls();
    EnableShutdownEdits();
    // With neither option ticked there is nothing to trigger a shutdown, so the whole section is
    // disabled. The edits are worked out again at the end because the group check has changed
    // since the first call.
    if (!Checked(*this, kShutdownTimeOptionId) && !Checked(*this, kInactivityOptionId)) {
        m_grpShutdown.SetCheck(BST_UNCHECKED);
        Check(*this, kShutdownTimeOptionId, false);
        Check(*this, kInactivityOptionId, false);
        Enable(*this, kShutdownTimeOptionId, false);
        Enable(*this, kInactivityOptionId, false);
        Enable(*this, kPressureId, false);
        Enable(*this, kFlowId, false);
        EnableShutdownEdits();
    }
    // This rewrites the check states from the record. Of the enabled states it touches only those
    // of the shutdown time and the inactivity timeout; the others stay as set above.
    UpdateData(FALSE);
}

void CCnfgSysAutoStartupShutdownDlg::UpdateStartupControls() {
    const bool startup = m_grpStartup.GetCheck() == BST_CHECKED;
    for (UINT id : {kWakeupTimeId, kOccurrenceId, kMethodId, kPurgeTimeId, kRunCleanupId, kPrimeId})
        Enable(*this, id, startup);
    // Switching start-up off also unticks cleanup and priming, so neither remains chosen behind a
    // disabled box.
    if (!startup) {
        Check(*this, kRunCleanupId, false);
        Check(*this, kPrimeId, false);
    }
    // The repetitions depend on two boxes, start-up and cleanup, which is why this field is not
    // part of the loop above.
    Enable(*this, kCleanupRepsId, startup && Checked(*this, kRunCleanupId));
}

// An edit is open only if the group and its own option are both ticked: with the group and the
// time option on and inactivity off, only the shutdown time can be edited.
void CCnfgSysAutoStartupShutdownDlg::EnableShutdownEdits() {
    const bool shutdown = m_grpShutdown.GetCheck() == BST_CHECKED;
    Enable(*this, kShutdownTimeId, shutdown && Checked(*this, kShutdownTimeOptionId));
    Enable(*this, kInactivityId, shutdown && Checked(*this, kInactivityOptionId));
}

void CCnfgSysAutoStartupShutdownDlg::OnFieldChanged() {
    MarkChanged();
}

void CCnfgSysAutoStartupShutdownDlg::OnStartupOption() {
    MarkChanged();
    UpdateStartupControls();
}

// A click on the group sets both options to the group's own state, so switching shutdown on starts
// with both triggers ticked. The options themselves stay enabled either way; pressure and flow
// follow the group.
void CCnfgSysAutoStartupShutdownDlg::OnShutdownSettings() {
    const bool shutdown = m_grpShutdown.GetCheck() == BST_CHECKED;
    for (UINT id : {kShutdownTimeOptionId, kInactivityOptionId}) {
        Enable(*this, id, true);
        Check(*this, id, shutdown);
    }
    EnableShutdownEdits();
    Enable(*this, kPressureId, shutdown);
    Enable(*this, kFlowId, shutdown);
    MarkChanged();
}

void CCnfgSysAutoStartupShutdownDlg::OnShutdownOption() {
    EnableShutdownEdits();
    if (!Checked(*this, kShutdownTimeOptionId) && !Checked(*this, kInactivityOptionId)) {
        // The group must be cleared before OnShutdownSettings, which copies the group's state to
        // the options; with the group still ticked it would tick both options again. Setting a
        // check from code raises no click, so the handlers do not call each other in a loop.
        m_grpShutdown.SetCheck(BST_UNCHECKED);
        OnShutdownSettings();
    }
    MarkChanged();
}

UINT CCnfgSysAutoStartupShutdownDlg::NoticeId() const {
    // The notice about the times belongs to an ordinary store and is left out when an immediate
    // action follows.
    return m_storingBeforeAction ? 0 : kTimesNotice;
}

void CCnfgSysAutoStartupShutdownDlg::CheckFields(CString& reasons) {
    // The lambda is generic because clock edits and number edits are different types. A disabled
    // field is skipped, so a value the operator cannot reach does not block the store.
    const auto check = [&](const auto& edit, UINT id) {
        CString message;
        if (Editable(id) && !edit.CheckValue(message))
            reasons += Text(panel_text::kSeparator) + message;
    };
    check(m_edtWakeupTime, kWakeupTimeId);
    check(m_edtPurgeTime, kPurgeTimeId);
    if (Checked(*this, kRunCleanupId))
        check(m_edtCleanupReps, kCleanupRepsId);
    check(m_edtShutdownTime, kShutdownTimeId);
    check(m_edtInactivityTimeout, kInactivityId);
    check(m_edtShutdownPressure, kPressureId);
    check(m_edtShutdownFlow, kFlowId);
}

// The profile leaves the dialog open after a store, so an ordinary store has to close it here.
// Before an action the cleared flag tells SaveIfModified that the store went through.
void CCnfgSysAutoStartupShutdownDlg::AfterStore() {
    if (m_storingBeforeAction)
        m_bModified = FALSE;
    else
        EndDialog(IDOK);
}

// TRUE means the action may go on: either nothing was changed or the changes are now stored.
// Cancelling the question returns FALSE and drops the action, not the edits.
BOOL CCnfgSysAutoStartupShutdownDlg::SaveIfModified() {
    if (!m_bModified)
        return TRUE;
    if (AfxMessageBox(Text(kSaveFirst), MB_OKCANCEL | MB_ICONQUESTION | MB_TOPMOST) != IDOK)
        return FALSE;
    // The flag must be raised only around Store and lowered even when the store fails; otherwise a
    // later OK would neither show the notice nor close the dialog.
    m_storingBeforeAction = true;
    const BOOL stored = Store();
    m_storingBeforeAction = false;
    return stored && !m_bModified;
}

// The order matters: pending changes are stored first, then the activity is checked, and only then
// is the operator asked. Nobody is therefore asked to confirm something the panel would refuse
// anyway.
void CCnfgSysAutoStartupShutdownDlg::ActNow(int activity, UINT question, UINT busy, const TCHAR* command,
                                            UINT failure) {
    if (!SaveIfModified())
        return;
    CString reason;
    // Zero means the activity is allowed. Any other answer skips the request and goes straight to
    // the message at the end.
    if (CanPerformActivity(activity, reason) == 0) {
        if (AfxMessageBox(Text(question), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES)
            return;
        DeviceRequest request;
        request.command = command;
        const DeviceAnswer answer = SendBehindBusy(busy, request);
        SetForegroundWindow();
        if (answer.sent && answer.result == 0)
            return;
        // A refusal by the activity check and a failure of the device share the message below,
        // each leaving its cause in reason.
        reason = answer.error;
    }
    ShowStop(FormatText(failure, ReasonLine(reason)));
}

void CCnfgSysAutoStartupShutdownDlg::OnWakeupNow() {
    // The numbers are the question, the busy text and the failure text, in the order of ActNow's
    // parameters.
    ActNow(kWakeupActivity, 2404, 2023, _T("SMStartup"), 2024);
}

void CCnfgSysAutoStartupShutdownDlg::OnShutdownNow() {
    // Takes the same path as the wake-up, with its own activity, texts and command; the dialog
    // stays open afterwards.
    ActNow(kShutdownActivity, 2405, 2025, _T("SMShutDown"), 2462);
}
