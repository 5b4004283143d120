/*
 * Runs six device requests one after another on a worker thread and shows the state of each on its
 * own label. OnStart both begins a run and asks a running one to abort: it flips m_running, which
 * the worker reads before the early steps. m_workerActive stays set until the thread function is
 * about to return, so a run can be over for the operator while its thread still finishes a
 * request. Label and button changes go through RunOnGui, so the GUI thread must join the worker
 * through RunBlocking. m_progress decides how long the abort button stays enabled.
 */
#include "operator_panel/maintenance/syringe/maint_syringe_change_dlg.h"

#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/message_box.h"

namespace {

using panel_text::Text;

constexpr UINT kFirstLabel = 1218, kStart = 1224, kHelp = 1186;
enum : UINT {
    kProcessing = 1778,
    kCompleted = 1777,
    kFailed = 1779,
    kAborted = 1780,
    kAbortText = 1489,
    kStartText = 1786,
    kValveFailed = 1782,
    kPositionFailed = 1783,
    kInitializeFailed = 1785,
    kPrimeFailed = 1784,
    kDone = 1791,
};

} // namespace

BEGIN_MESSAGE_MAP(CMaintSyringePumpChangeDlg, CGreyDialog)
ON_BN_CLICKED(kStart, OnStart)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

CMaintSyringePumpChangeDlg::~CMaintSyringePumpChangeDlg() {
    // Destroying a std::thread that is still joinable ends the process, and the worker uses this
    // object's members, so it must be gone before they are.
    JoinWorker();
}

void CMaintSyringePumpChangeDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    // The labels have consecutive ids, 1218 to 1223, in the order of the steps, so label i belongs
    // to step i.
    for (std::size_t i = 0; i < m_labels.size(); ++i)
        DDX_Control(dx, static_cast<int>(kFirstLabel + i), m_labels[i]);
}

BOOL CMaintSyringePumpChangeDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    for (int i = 0; i < 6; ++i)
        SetStepStatus(i, StepState::idle);
    return TRUE;
}

BOOL CMaintSyringePumpChangeDlg::PreTranslateMessage(MSG* msg) {
    // Reporting the keys as handled keeps Enter and Escape from pressing a button or closing the
    // dialog, whichever control has the focus.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return TRUE;
    return CGreyDialog::PreTranslateMessage(msg);
}

void CMaintSyringePumpChangeDlg::JoinWorker() {
    // A thread that never started or was already joined is not joinable, and join would throw, so
    // repeated calls are harmless.
    if (!m_worker.joinable())
        return;
    // The worker's window work is served meanwhile.
    platform::ui::RunBlocking([this] { m_worker.join(); });
}

void CMaintSyringePumpChangeDlg::OnCancel() {
    if (m_running)
        return;
    // After an abort m_running is already false while the worker may still be inside a request, so
    // closing waits for it here.
    JoinWorker();
    CGreyDialog::OnCancel();
}

void CMaintSyringePumpChangeDlg::SetStepStatus(int label, StepState state) {
    struct Look {
        UINT text;
        COLORREF colour;
    };
    // Indexed by the StepState value, so the entries must keep the order of that enum. Text 0
    // stands for an empty label.
    static constexpr Look kLooks[] = {{0, RGB(0, 0, 128)},
                                      {kProcessing, RGB(0, 0, 255)},
                                      {kCompleted, RGB(0, 127, 0)},
                                      {kFailed, RGB(255, 0, 0)},
                                      {kAborted, RGB(255, 0, 0)}};
    const Look& look = kLooks[static_cast<int>(state)];
    platform::ui::RunOnGui([&] {
        CBlinkLabel& control = m_labels[static_cast<std::size_t>(label)];
        if (control.GetSafeHwnd() == nullptr)
            return;
        control.SetSteadyBkColor(RGB(255, 255, 255));
        control.SetSteadyTextColor(look.colour);
        control.SetWindowText(look.text == 0 ? CString() : Text(look.text));
        control.SetMode(CBlinkLabel::kSteady);
    });
}

void CMaintSyringePumpChangeDlg::UpdateButtons() {
    platform::ui::RunOnGui([this] {
        if (GetSafeHwnd() == nullptr)
            return;
        // Read once, so that both buttons show the same state even if the worker changes the flag
        // meanwhile.
        const bool running = m_running;
        GetDlgItem(IDCANCEL)->EnableWindow(running ? FALSE : TRUE);
        GetDlgItem(kStart)->SetWindowText(Text(running ? kAbortText : kStartText));
        // A run can be aborted only up to the replacement prompt.
        GetDlgItem(kStart)->EnableWindow(!running || m_progress < 2 ? TRUE : FALSE);
    });
}

void CMaintSyringePumpChangeDlg::SetProgress(int progress) {
    m_progress = progress;
    UpdateButtons();
}

void CMaintSyringePumpChangeDlg::OnStart() {
    if (!CheckMaintenanceRight())
        return;
    // An aborted worker is still finishing its request. Setting m_running again now would make it
    // carry on with the aborted run, so the click is ignored.
    if (!m_running && m_workerActive)
        return;
    m_running = !m_running;
    UpdateButtons();
    // Abort only clears the flag; the worker ends the run when it next checks, not in the middle
    // of a request.
    if (!m_running)
        return;
    // The previous thread has finished but may not be joined yet, and assigning to a joinable
    // std::thread would end the process.
    JoinWorker();
    for (int i = 0; i < 6; ++i)
        SetStepStatus(i, StepState::idle);
    // A completed run leaves 7 here, for which the UpdateButtons above disabled the abort button;
    // with 0 the call at the end enables it again.
    m_progress = 0;
    // Set before the thread exists, so that the worker's own reset at its end cannot be
    // overwritten.
    m_workerActive = true;
    try {
        m_worker = std::thread(ThreadProcChangeSyringe, this);
    } catch (...) {
        // std::thread throws when no thread can be created; no worker will then clear the flags,
        // so they are reset here.
        m_workerActive = false;
        m_running = false;
    }
    UpdateButtons();
}

DWORD CMaintSyringePumpChangeDlg::ThreadProcChangeSyringe(void* dialog) {
    auto* self = static_cast<CMaintSyringePumpChangeDlg*>(dialog);
    try {
        self->RunChangeSequence();
    } catch (...) {
        WriteExceptionLog(_T("CMaintSyringePumpChangeDlg::ThreadProcChangeSyringe"),
                          _T("ChangeSyringeThreadException"));
        // The wizard returns to its idle buttons.
        self->m_running = false;
        self->m_progress = -1;
        self->UpdateButtons();
    }
    // Cleared last, after the window updates, so OnStart cannot begin another run while this one
    // still works on the dialog.
    self->m_workerActive = false;
    return 0;
}

void CMaintSyringePumpChangeDlg::EndAt(int label, StepState state) {
    // Must come before SetProgress, whose UpdateButtons reads the flag to enable Close and bring
    // back the Start text.
    m_running = false;
    SetStepStatus(label, state);
    SetProgress(-1);
}

int CMaintSyringePumpChangeDlg::SendStep(LPCTSTR command, LPCTSTR argument, UINT failure) {
    const MaintAnswer answer = SendMaintRequest(command, {argument, {}, {}, _T("36"), {}});
    if (answer.sent >= 0 && answer.result >= 0)
        return 0;
    CString text;
    text.Format(Text(failure), MaintReason(answer.error).GetString());
    ShowMaintError(text);
    return -1;
}

bool CMaintSyringePumpChangeDlg::ShowReplacePrompt() {
    // Only IDOK lets the run continue, so a prompt that is cancelled or cannot be created counts
    // as an abort.
    INT_PTR result = IDCANCEL;
    platform::ui::RunOnGui([&result] { result = CMaintSyringeReplacePrompt().DoModal(); });
    return result == IDOK;
}

void CMaintSyringePumpChangeDlg::RunChangeSequence() {
    struct Step {
        LPCTSTR command;
        LPCTSTR argument;
        UINT failure;
    };
    // One entry per label, in the order of sending. The first two run before the replacement
    // prompt, the other four after it.
    static constexpr Step kSteps[] = {
        {_T("SetSyringeValveState"), _T("8"), kValveFailed},
        {_T("SetSyringePumpPosition"), _T("10000"), kPositionFailed},
        {_T("SetSyringeValveState"), _T("7"), kValveFailed},
        {_T("SetSyringePumpPosition"), _T("0"), kPositionFailed},
        {_T("InitializeSyringePump"), _T(""), kInitializeFailed},
        {_T("ManualPrime"), _T("3"), kPrimeFailed},
    };
    for (int label = 0; label < 6; ++label) {
        // Abort is heard up to the replacement prompt, which has its own.
        if (label <= 2 && !m_running) {
            // The mark goes on the step that was about to start: an abort during step 1 shows on
            // label 2, and the prompt does not appear.
            EndAt(label, StepState::aborted);
            return;
        }
        if (label == 2) {
            if (!ShowReplacePrompt()) {
                EndAt(label, StepState::aborted);
                return;
            }
            SetProgress(3);
        }
        SetStepStatus(label, StepState::processing);
        const Step& step = kSteps[label];
        if (SendStep(step.command, step.argument, step.failure) != 0) {
            EndAt(label, StepState::failed);
            return;
        }
        // The accepted prompt takes a progress value of its own, 3. Steps 0 and 1 therefore end at
        // 1 and 2, and steps 2 to 5 at 4 to 7. From 2 on the abort button is disabled.
        SetProgress(label < 2 ? label + 1 : label + 2);
        SetStepStatus(label, StepState::completed);
    }
    AfxMessageBox(Text(kDone), MB_ICONINFORMATION | MB_TOPMOST);
    // Cleared only after the message is dismissed, so Close stays disabled until then.
    m_running = false;
    UpdateButtons();
}

void CMaintSyringePumpChangeDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Maint-SyringePump-ChangeSyringe.html"), caption);
}
