// The monitor's run commands: start, pause and abort a sequence run and reset
// the external alarms, each one "CORE" request behind the busy window, with
// the rights, questions and messages of the operator's side.
#include "operator_panel/monitor/monitor_dlg.h"
#include "operator_panel/shell/audit_comment.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/main_window.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/reminders.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "platform/ui/message_box.h"

namespace {

using panel_text::Text;

constexpr DWORD kStartRight = 0x1, kPauseRight = 0x2, kAbortRight = 0x4, kResetRight = 0x8;
constexpr DWORD kStartRunOperation = 0x1;
constexpr int kResetAlarmsActivity = 1;

enum : UINT {
    kVerbStart = 2112,
    kVerbAbort = 2113,
    kVerbPause = 2114,
    kVerbReset = 2115,
    kBusyStart = 2117,
    kBusyContinue = 2118,
    kUnknownState = 2120,
    kAskAbort = 2248,
    kAskPauseAtReplicateEnd = 2355,
    kAskReset = 2356,
    kAskStart = 2442,
    kAskContinueChecks = 57463,
    kCannotContinue = 57464,
    kBusyAbort = 57471,
    kBusyPause = 57472,
    kBusyReset = 57473,
    kBusySchedulePause = 57474,
    kResetFailed = 57548,
    kAlarmsReset = 57549,
    kNotAudited = 57573,
    kAbortFailed = 57581,
    kPauseFailed = 57584,
    kStartFailed = 57587,
    kAskPause = 57752,
    kMethodNotSaved = 57876,
};

// Pre-run checks failed (the error text lists them); the run cannot go on.
constexpr int kChecksFailed = -1001;
constexpr int kCannotContinueRun = -15;
// The running state cannot be paused now.
constexpr int kNotPausable = 9999;

// Yes() uses this style when the caller gives none, so a plain question gets Yes and No buttons
// and stays above the other windows.
constexpr UINT kQuestion = MB_YESNO | MB_ICONQUESTION | MB_TOPMOST;

// One "CORE" request without payload: the sender's return value.
int SendCoreRequest(LPCTSTR command, LPCTSTR argument, int& result, CString& error) {
    // The five output strings are required by the sender but dropped here. The caller gets its
    // outcome from the return value, result and error, and has to look at both numbers.
    CString out1, out2, out3, out4, out5;
    return CUICommunication::SendRequest(_T("CORE"), command, 0, argument, CString(), CString(), CString(),
                                         CString(), nullptr, nullptr, result, error, out1, out2, out3, out4,
                                         out5);
}

bool Yes(const CString& text, UINT type = kQuestion) {
    return AfxMessageBox(text, type) == IDYES;
}

} // namespace

// The outcome lands in m_requestResult and m_requestError, which FinishStart and ShowFailure read
// afterwards. A second request overwrites the first one's outcome, so judge the first before
// sending another.
int CMonitorDlg::SendRunRequest(LPCTSTR command, LPCTSTR argument) {
    return SendCoreRequest(command, argument, m_requestResult, m_requestError);
}

void CMonitorDlg::ShowBusy(UINT textId) {
    ShowBusyDialogText(Text(textId), FALSE);
}

void CMonitorDlg::HideBusy() {
    HideBusyDialog();
    SetForegroundWindow();
}

// The format text takes one string: the error text of the last request, or the general text when
// that is empty. OnResetAlarms also has CanPerformActivity write its reason into m_requestError,
// so a refusal is shown the same way.
void CMonitorDlg::ShowFailure(UINT formatId, UINT type) const {
    CString text;
    text.Format(Text(formatId),
                m_requestError.IsEmpty() ? Text(panel_text::kUnexpectedError) : m_requestError);
    AfxMessageBox(text, type);
}

void CMonitorDlg::OnStartRun() {
    if (!CheckUserRight(kStartRight, TRUE, kVerbStart))
        return;
    UINT busyText = kBusyStart;
    switch (GetGlobalStatus().GetOperationalMode()) {
    case 0: {
        // With a parent of another type the cast gives null and the unsaved-method check is
        // skipped.
        const auto* main = dynamic_cast<const COperatorPanelDlg*>(GetParent());
        if (main != nullptr && main->IsMethodEditorModified()) {
            AfxMessageBox(Text(kMethodNotSaved), MB_OK | MB_ICONQUESTION | MB_TOPMOST);
            return;
        }
        if (!Yes(Text(kAskStart)))
            return;
        break;
    }
    // Modes 1 and 2 go on without a question and differ from a new start only in the busy text;
    // the request sent is the same.
    case 1:
    case 2:
        busyText = kBusyContinue;
        break;
    // Any other mode, such as 3, ends here before the busy window is up, so there is nothing to
    // hide.
    default:
        AfxMessageBox(Text(kUnknownState), MB_ICONSTOP | MB_TOPMOST);
        return;
    }
    ShowBusy(busyText);
    // This question concerns only a new start in mode 0. The busy window comes down while it is
    // asked and goes up again on Yes, and kBusyStart is the right text because mode 0 is part of
    // the condition.
    if (!IsOperationAudited(kStartRunOperation) && GetGlobalStatus().GetOperationalMode() == 0 &&
        GetAuditLevel() != 1) {
        HideBusy();
        if (!Yes(Text(kNotAudited), MB_YESNO | MB_ICONEXCLAMATION | MB_TOPMOST))
            return;
        ShowBusy(kBusyStart);
    }
    // The first attempt passes "1"; FinishStart sends "0" once the operator has accepted the
    // failed checks.
    const int sent = SendRunRequest(_T("StartRun"), _T("1"));
    HideBusy();
    FinishStart(sent);
}

void CMonitorDlg::FinishStart(int sent) {
    // The reminders follow every start request, whatever its outcome.
    CCalibReminderDlg().DoModal();
    CReagentReminderDlg().DoModal();
    // Both numbers must be non-negative. A positive result counts as a start, unlike pause and
    // abort, where anything but 0 is a failure.
    if (sent >= 0 && m_requestResult >= 0)
        return;
    if (m_requestResult == kChecksFailed) {
        const bool goOn = Yes(m_requestError + Text(kAskContinueChecks));
        // The device sounded its speaker for the failed checks.
        int speakerResult = 0;
        CString speakerError;
        // The speaker request goes out whether the operator continues or not. It has its own
        // result and error, so the members keep the start's outcome, and its failure is ignored.
        SendCoreRequest(_T("SpeakerOFF"), _T(""), speakerResult, speakerError);
        if (!goOn)
            return;
        ShowBusy(kBusyStart);
        const int resent = SendRunRequest(_T("StartRun"), _T("0"));
        HideBusy();
        if (resent < 0 || m_requestResult < 0)
            ShowFailure(kStartFailed, MB_ICONSTOP);
        return;
    }
    // Result -15 offers no way on: the device's error text is shown with the fixed explanation and
    // nothing is sent again.
    if (m_requestResult == kCannotContinueRun) {
        AfxMessageBox(m_requestError + Text(kCannotContinue), MB_ICONSTOP | MB_TOPMOST);
        return;
    }
    ShowFailure(kStartFailed, MB_ICONSTOP);
}

void CMonitorDlg::OnPauseRun() {
    if (!CheckUserRight(kPauseRight, TRUE, kVerbPause))
        return;
    // Only mode 1 asks first; in other modes the request goes out at once.
    if (GetGlobalStatus().GetOperationalMode() == 1 && !Yes(Text(kAskPause)))
        return;
    ShowBusy(kBusyPause);
    const int sent = SendRunRequest(_T("UserPause"), _T("0"));
    HideBusy();
    // Result 9999 is an offer rather than a plain failure: the question names the active state,
    // and Yes sends UserPause again with "1" in place of "0".
    if (m_requestResult == kNotPausable) {
        const CTOCStatusStruct& status = GetGlobalStatus();
        CString question;
        question.Format(Text(kAskPauseAtReplicateEnd), status.GetStateMsg(status.GetActiveStateMachineID()));
        if (Yes(question)) {
            ShowBusy(kBusySchedulePause);
            SendRunRequest(_T("UserPause"), _T("1"));
            HideBusy();
        }
    }
    if (sent != 0 || m_requestResult != 0)
        ShowFailure(kPauseFailed, MB_ICONSTOP);
}

void CMonitorDlg::OnAbortRun() {
    // The right is checked first, so an operator without it never sees the question.
    if (!CheckUserRight(kAbortRight, TRUE, kVerbAbort) || !Yes(Text(kAskAbort)))
        return;
    ShowBusy(kBusyAbort);
    const int sent = SendRunRequest(_T("AbortRun"), _T(""));
    HideBusy();
    if (sent != 0 || m_requestResult != 0)
        ShowFailure(kAbortFailed, MB_ICONSTOP | MB_TOPMOST);
}

void CMonitorDlg::OnResetAlarms() {
    if (!CheckUserRight(kResetRight, TRUE, kVerbReset))
        return;
    // Non-zero means refused. Asking this before the confirmation spares the operator a question
    // whose answer could not be carried out.
    if (CanPerformActivity(kResetAlarmsActivity, m_requestError) != 0) {
        ShowFailure(kResetFailed, MB_ICONSTOP);
        return;
    }
    if (!Yes(Text(kAskReset)))
        return;
    ShowBusy(kBusyReset);
    const int sent = SendRunRequest(_T("ResetAlarms"), _T(""));
    HideBusy();
    // Of the four commands this alone reports success in a box of its own, and only when both
    // numbers are 0.
    if (sent == 0 && m_requestResult == 0)
        AfxMessageBox(Text(kAlarmsReset), MB_ICONINFORMATION | MB_TOPMOST);
    else
        ShowFailure(kResetFailed, MB_ICONSTOP);
}
