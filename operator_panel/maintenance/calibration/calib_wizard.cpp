/*
 * Runs the part of a calibration wizard that does not depend on the kind of device. Operator
 * decisions leave through ExecuteStep, and pages change when OnLifeLineUpdate copies a moved
 * status record into m_mirror and calls the derived UpdateStepDisplay. An accepted step therefore
 * does not turn the page itself. The ids, texts and step numbers come from m_kind, and the derived
 * class registers for updates once its page is ready.
 */
#include "operator_panel/maintenance/calibration/calib_wizard.h"

#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/message_box.h"

namespace {

using panel_text::Text;

constexpr UINT kStepFailed = 57383, kBusyError = 57446, kStepCounter = 57566;

} // namespace

BEGIN_MESSAGE_MAP(CMaintCalibWizard, CGreyDialog)
ON_BN_CLICKED(kBack, OnBack)
ON_WM_DESTROY()
END_MESSAGE_MAP()

void CMaintCalibWizard::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kEntry, m_entry);
    DDX_Control(dx, static_cast<int>(m_kind.progress), m_progressBar);
}

BOOL CMaintCalibWizard::OpenWizard() {
    if (RefuseOpening(*this, m_kind.activity, m_kind.cannotStart))
        return FALSE;
    // A failed first step is reported; the wizard opens all the same.
    ExecuteStep(1, 0);
    return TRUE;
}

void CMaintCalibWizard::Close() {
    // Updates run on this thread: a close asked during one ends the dialog
    // after it.
    m_registration.reset();
    EndDialog(IDCANCEL);
}

void CMaintCalibWizard::OnDestroy() {
    // Covers a window destroyed without Close; after Close the optional is already empty and the
    // reset does nothing.
    m_registration.reset();
    CGreyDialog::OnDestroy();
}

int CMaintCalibWizard::ExecuteStep(int step, int back, CString value) {
    // Locked against a second click while the step is out. After success the buttons stay locked,
    // and the derived page frees them when the record shows no step running; the failure path
    // below frees them at once.
    EnableButtons(FALSE, {m_kind.nextButton, kBack});
    CString reason;
    int result = -1;
    if (StepTakesEntry(step) && !m_entry.CheckValue(reason)) {
        reason = MaintReason(reason);
    } else {
        // For an entry step the field replaces whatever value the caller passed, with two
        // decimals: 12.5 is sent as "12.50".
        if (StepTakesEntry(step))
            value.Format(_T("%0.2f"), m_entry.GetDouble());
        CString stepText, backText;
        stepText.Format(_T("%d"), step);
        backText.Format(_T("%d"), back);
        int type = 0;
        CObject* payload = StepPayload(type);
        ShowMaintBusy(Text(m_kind.busyStep));
        const MaintAnswer answer =
            SendMaintRequest(m_kind.executeCommand, {stepText, backText, value, {}, {}}, type, payload);
        HideMaintBusy(this);
        if (!answer.Failed())
            return 0;
        // A sender's code other than 0 wins over the device's result: sent 0 with result -3
        // returns -3.
        result = answer.sent != 0 ? answer.sent : answer.result;
        reason = MaintReason(answer.error);
    }
    EnableButtons(TRUE, {m_kind.nextButton, kBack});
    CString text;
    text.Format(Text(kStepFailed), reason.GetString());
    ShowMaintError(text);
    return result;
}

LRESULT CMaintCalibWizard::OnLifeLineUpdate() {
    // A message box of an update runs its own loop: later packets wait.
    if (GetSafeHwnd() == nullptr || Finished() || m_updating)
        return 0;
    const EpcEfcCalibStatusData record = GetGlobalStatus().GetEpcEfcCalibInfo();
    // A change in the readings alone draws nothing; they are shown with the next move of the
    // counter, busy state or step.
    if (record.nUpdateCounter == m_mirror.nUpdateCounter && record.nStepRunning == m_mirror.nStepRunning &&
        record.nCalibStep == m_mirror.nCalibStep)
        return 0;
    m_updating = true;
    // Copied before drawing, as UpdateStepDisplay and the button handlers read m_mirror. A record
    // turned away during m_updating is not copied, so the next one still differs and is drawn.
    m_mirror = record;
    UpdateStepDisplay();
    if (m_mirror.nError != 0)
        ShowDeviceError();
    m_updating = false;
    return 0;
}

void CMaintCalibWizard::ShowDeviceError() {
    ShowMaintBusy(Text(kBusyError));
    const MaintAnswer answer = SendMaintRequest(m_kind.errorCommand, {});
    HideMaintBusy(this);
    CString text;
    if (!answer.Failed())
        text.Format(Text(m_kind.continueFailed), answer.out[0].GetString());
    else
        text.Format(Text(m_kind.errorUnknown), MaintReason(answer.error).GetString());
    m_failure = text;
    ShowMaintError(text);
}

CString CMaintCalibWizard::TextOf(UINT textId) {
    return Text(textId);
}

void CMaintCalibWizard::OnBack() {
    // The validation step is sent again under its own number with the back flag at 1, which tells
    // it from the same step confirmed with Next.
    if (m_mirror.nCalibStep == m_kind.validationStep)
        ExecuteStep(m_kind.validationStep, 1);
    else
        CancelWizard();
}

void CMaintCalibWizard::CancelWizard() {
    const int step = m_mirror.nCalibStep;
    // Tested first because the completed step is greater than lastQuietStep and would otherwise
    // reach the question. With the EFC numbers, step 1 ends with 0, step 205 asks and ends with
    // 213, and step 212 ends with 212.
    if (step == m_kind.completedStep) {
        EndWith(m_kind.completedStep);
    } else if (step <= m_kind.lastQuietStep) {
        EndWith(0);
    } else if (Ask(m_kind.askEnd)) {
        BeforeCancel();
        EndWith(m_kind.cancelStep);
    }
}

bool CMaintCalibWizard::Ask(UINT textId) {
    return AfxMessageBox(Text(textId), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDYES;
}

// The control must exist in the template, as in Hide; EnableButtons alone skips ids that are
// missing.
void CMaintCalibWizard::ShowLine(UINT id, const CString& text) {
    SetDlgItemText(static_cast<int>(id), text);
    GetDlgItem(static_cast<int>(id))->ShowWindow(SW_SHOW);
}

void CMaintCalibWizard::Hide(UINT id) {
    GetDlgItem(static_cast<int>(id))->ShowWindow(SW_HIDE);
}

void CMaintCalibWizard::SetButton(UINT id, UINT caption) {
    if (caption == 0) {
        Hide(id);
        return;
    }
    ShowLine(id, Text(caption));
}

void CMaintCalibWizard::EnableButtons(BOOL enable, std::initializer_list<UINT> ids) {
    for (const UINT id : ids)
        if (CWnd* button = GetDlgItem(static_cast<int>(id)); button != nullptr)
            button->EnableWindow(enable);
}

CString CMaintCalibWizard::StepCounter(int offset, int count) const {
    CString text;
    text.Format(Text(kStepCounter), offset, count);
    return text;
}
