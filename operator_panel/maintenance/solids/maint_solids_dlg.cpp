/*
 * Shows the solids module's state from the life line, moves its loader, switches its outputs and
 * runs its macros. Loader and output commands are sent directly from the button handlers, but a
 * macro can take many minutes, so OnGo starts a worker thread that sends the command and waits for
 * the activity to end. The worker touches the status record and the Go button only through
 * RunOnGui. It shares m_stopping with the GUI thread under m_stopLock, and every way of closing
 * the screen stops and joins it first.
 */
#include "operator_panel/maintenance/solids/maint_solids_dlg.h"

#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/os/clock.h"
#include "platform/os/hosting_settings.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/gui_thread.h"
#include "shared_types/status/activity_controller.h"

namespace {

using panel_text::Text;

enum : UINT {
    kFirmware = 1173,
    kMacroList = 1195,
    kGo = 1196,
    kFirstLoader = 1174,
    kLastLoader = 1181,
    kLoaderBusy = 1205,
    kMacroBusy = 1206,
    kPosition = 1199,
    kFurnace = 1192,
    kAux = 1193,
    kErrorWord = 1204,
    kHelp = 1201,
};

enum : UINT {
    kFirmwareFailed = 57833,
    kLoaderRefused = 57830,
    kSettingLoader = 57831,
    kLoaderFailed = 57832,
    kMacroRefused = 57912,
    kRunningMacro = 57834,
    kMacroFailed = 57835,
    kBusyValve = 1736,
    kValveFailed = 1735,
    kHomeText = 58764,
    kReactorText = 58765,
    kTicText = 58766,
    kUnknownText = 58767,
};

struct Output {
    UINT on;
    UINT off;
    WORD bit;
};
// The position in this table is the output number sent to the device, 0 to 5, so reordering the
// rows would switch a different output. The bit is the output's place in the status word.
constexpr Output kOutputs[] = {{1187, 1182, 0x0100}, {1188, 1183, 0x0200}, {1189, 1184, 0x0400},
                               {1190, 1185, 0x0800}, {1191, 1186, 0x1000}, {1233, 1234, 0x2000}};

struct Macro {
    UINT text;
    int number;
};
// The number is what the device is sent, and it is independent of the row: the first entry runs
// macro 6.
constexpr Macro kMacros[] = {{57851, 6}, {57827, 2}, {57828, 3}, {57829, 4}};

constexpr int kSolidsActivity = 46;
constexpr WORD kErrorPresent = 0x0001, kLoaderBusyBit = 0x0002, kMacroBusyBit = 0x0004;
constexpr WORD kHomeBit = 0x0010, kTicBit = 0x0020;
// The first wait gives the activity time to be reported as running; a poll made too early would
// find nothing running and take the macro for ended.
constexpr DWORD kFirstWaitMs = 2000, kPollMs = 1000;
// Longer than the longest macro of the module.
constexpr const char* kMacroWaitLimitSetting = "SolidsMacroWaitLimitMs";
// 30 * 60 * 1000 is 1,800,000 ms, half an hour, used when the hosting setting gives no other
// value.
constexpr DWORD kDefaultMacroWaitLimitMs = 30 * 60 * 1000;

CString Decimal(int value) {
    CString text;
    text.Format(_T("%d"), value);
    return text;
}

bool MacroActivityRuns() {
    return CActivityController::GetInstance()->IsExecutingActivity(
               static_cast<CActivityController::ACTIVITY_MASK>(kSolidsActivity)) != 0;
}

} // namespace

BEGIN_MESSAGE_MAP(CMaintSolidsDlg, CGreyDialog)
ON_CONTROL_RANGE(BN_CLICKED, kFirstLoader, kLastLoader, OnLoaderButton)
ON_CONTROL_RANGE(BN_CLICKED, 1182, 1191, OnOutput)
ON_CONTROL_RANGE(BN_CLICKED, 1233, 1234, OnOutput)
ON_BN_CLICKED(kGo, OnGo)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

CMaintSolidsDlg::~CMaintSolidsDlg() {
    // Covers an end that passed through neither OnOK nor OnCancel. Destroying a std::thread that
    // is still joinable would terminate the program; after an earlier stop this call finds nothing
    // left to join.
    StopWorker();
}

void CMaintSolidsDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kMacroList, m_cbMacro);
}

BOOL CMaintSolidsDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    // A start value of 0xFFFF makes a first word of 0 count as a change, so the fields are filled
    // even when the module reports all bits clear.
    m_status = m_error = m_furnace = m_aux = 0xFFFF;
    m_cbMacro.ResetContent();
    for (const Macro& macro : kMacros)
        ComboAddItemById(m_cbMacro, macro.text, static_cast<DWORD>(macro.number));
    m_cbMacro.SetCurSel(0);
    const MaintAnswer answer = SendMaintRequest(_T("GetSolidsFirmwareVer"), {});
    if (answer.Failed())
        ShowMaintError(Text(kFirmwareFailed));
    else
        m_firmware = ShownAsData(answer.out[0], 32);
    SetDlgItemText(kFirmware, m_firmware);
    return TRUE;
}

// The worker uses this window, so it has to be finished before the base class ends the dialog.
void CMaintSolidsDlg::OnOK() {
    StopWorker();
    CGreyDialog::OnOK();
}

void CMaintSolidsDlg::OnCancel() {
    StopWorker();
    CGreyDialog::OnCancel();
}

LRESULT CMaintSolidsDlg::OnLifeLineUpdate() {
    if (GetSafeHwnd() == nullptr || !IsWindowVisible())
        return 0;
    const CTOCStatusStruct& status = GetGlobalStatus();
    // The error word is taken over together with a changed status word. A status of 0x0121, for
    // example, has the error bit, the kTicBit position and the first output on; both busy boxes
    // are cleared.
    if (const WORD word = status.GetSolidsModuleStatusMAsk(); word != m_status) {
        m_status = word;
        m_error = status.GetSolidsModuleErrorMask();
        ShowOutputStates(word);
        CheckDlgButton(kLoaderBusy, (word & kLoaderBusyBit) != 0 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(kMacroBusy, (word & kMacroBusyBit) != 0 ? BST_CHECKED : BST_UNCHECKED);
        const bool home = (word & kHomeBit) != 0, tic = (word & kTicBit) != 0;
        // Two bits give four positions: both set select kReactorText, one alone selects kHomeText
        // or kTicText, and neither selects kUnknownText.
        SetDlgItemText(kPosition, Text(home && tic ? kReactorText
                                       : home      ? kHomeText
                                       : tic       ? kTicText
                                                   : kUnknownText));
        CString error;
        // The error word counts only while the status word has its error bit; otherwise "0x00" is
        // shown, whatever the word holds.
        error.Format(_T("0x%02x"), (word & kErrorPresent) != 0 ? static_cast<unsigned>(m_error) : 0U);
        SetDlgItemText(kErrorWord, error);
    }
    const std::pair<WORD*, std::pair<int, UINT>> temperatures[] = {
        {&m_furnace, {status.GetSolidsModuleTCTemp(), kFurnace}},
        {&m_aux, {status.GetSolidsModuleAuxTemp(), kAux}}};
    for (const auto& [last, now] : temperatures) {
        const auto value = static_cast<WORD>(now.first);
        if (value == *last)
            continue;
        *last = value;
        // The value is compared as an unsigned word but shown as a signed one, so 0xFFF6 appears
        // as -10 and not as 65526.
        SetDlgItemText(static_cast<int>(now.second), Decimal(static_cast<short>(value)));
    }
    return 0;
}

void CMaintSolidsDlg::ShowOutputStates(WORD status) {
    for (std::size_t output = 0; output < std::size(kOutputs); ++output)
        SetOutputPair(static_cast<int>(output), (status & kOutputs[output].bit) != 0);
}

void CMaintSolidsDlg::SetOutputPair(int output, bool on) {
    ShowOutputPair(*this, kOutputs[output].on, kOutputs[output].off, on);
}

void CMaintSolidsDlg::OnLoaderButton(UINT id) {
    if (!CheckMaintenanceRight())
        return;
    CString refusal;
    if (CanPerformActivity(kSolidsActivity, refusal) != 0) {
        ShowMaintError(Text(kLoaderRefused) + refusal);
        return;
    }
    ShowMaintBusy(Text(kSettingLoader));
    // The eight button ids are consecutive and the positions start at 1: button 1174 sends 1 and
    // button 1181 sends 8.
    const MaintAnswer answer = SendMaintRequest(
        _T("SetLoaderPosition"), {Decimal(static_cast<int>(id - kFirstLoader) + 1), {}, {}, {}, {}});
    HideMaintBusy(this);
    if (answer.Failed()) {
        CString text;
        text.Format(Text(kLoaderFailed), MaintReason(answer.error).GetString());
        ShowMaintError(text);
    }
}

// Button 1184, for example, is the off side of row 2, so the request carries "2" and "0".
void CMaintSolidsDlg::OnOutput(UINT id) {
    const auto* found = std::find_if(std::begin(kOutputs), std::end(kOutputs),
                                     [id](const Output& pair) { return pair.on == id || pair.off == id; });
    if (found == std::end(kOutputs))
        return;
    const int output = static_cast<int>(found - std::begin(kOutputs));
    const bool on = found->on == id;
    // Has to be read before anything redraws the pair, because it is worked out from the partner
    // button's old state.
    const bool wasOn = OutputPairWasOn(*this, found->on, found->off, on);
    CString reason;
    bool done = false;
    if (CanPerformActivity(kSolidsActivity, reason) == 0) {
        ShowMaintBusy(Text(kBusyValve));
        const MaintAnswer answer =
            SendMaintRequest(_T("SetSolidsValve"), {Decimal(output), on ? _T("1") : _T("0"), {}, {}, {}});
        HideMaintBusy(this);
        done = !answer.Failed();
        reason = answer.error;
    }
    if (!done) {
        CString text;
        text.Format(Text(kValveFailed), MaintReason(reason).GetString());
        ShowMaintError(text);
    }
    // Both buttons are written in either case: the new state after success, the one from before
    // the touch after a refusal or failure.
    SetOutputPair(output, done ? on : wasOn);
}

void CMaintSolidsDlg::OnGo() {
    if (!CheckMaintenanceRight())
        return;
    CString refusal;
    if (CanPerformActivity(kSolidsActivity, refusal) != 0) {
        CString text;
        text.Format(Text(kMacroRefused), refusal.GetString());
        ShowMaintError(text);
        return;
    }
    // A second press while a macro is under way is ignored, as there is one thread object and one
    // m_macro.
    if (m_workerActive)
        return;
    const int macro = static_cast<int>(ComboGetSelectedData(m_cbMacro));
    // A worker that has ended by itself is still joinable, and assigning a new thread over it
    // would terminate the program.
    if (m_worker.joinable())
        m_worker.join();
    ShowMaintBusy(Text(kRunningMacro));
    GetDlgItem(kGo)->EnableWindow(FALSE);
    {
        // Clears a stop left by an earlier StopWorker, which would make the first Pause of the new
        // run return false at once.
        const std::lock_guard<std::mutex> hold(m_stopLock);
        m_stopping = false;
    }
    // Both members are set before the thread starts. Were the flag set afterwards, a quick worker
    // could clear it first and it would then stay true, blocking every later run.
    m_macro = macro;
    m_workerActive = true;
    m_worker = std::thread(ThreadProcSolidsRunMacro, this);
}

DWORD CMaintSolidsDlg::ThreadProcSolidsRunMacro(void* page) {
    auto* self = static_cast<CMaintSolidsDlg*>(page);
    // An exception leaving a thread function would terminate the whole program, so it is caught
    // and logged here.
    try {
        self->RunMacro(self->m_macro);
    } catch (...) {
        WriteExceptionLog(_T("CMaintSolidsDlg::ThreadProcSolidsRunMacro"),
                          _T("SolidsRunMacroThreadException"));
    }
    self->m_workerActive = false;
    return 0;
}

// Runs on the worker thread. A failed request reports its own error; an accepted one is waited
// for, and the macro's error text in the status record then decides between success (empty) and
// the same failure message.
void CMaintSolidsDlg::RunMacro(int macro) {
    const MaintAnswer answer = SendMaintRequest(_T("SolidsRunMacro"), {Decimal(macro), {}, {}, {}, {}});
    CString failure;
    if (answer.Failed()) {
        HideMaintBusy(this);
        failure = answer.error;
    } else {
        const bool ended = WaitForMacroEnd();
        // False means that the screen is closing, so the busy window goes without bringing the
        // screen to the front, and the return below leaves out the message and the Go button.
        HideMaintBusy(ended ? this : nullptr);
        if (!ended)
            return;
        // The lambda writes to a local variable that the next line reads, so the call must have
        // completed when RunOnGui returns.
        platform::ui::RunOnGui([&failure] { failure = GetGlobalStatus().GetSolidMacroErrMsg(); });
        if (failure.IsEmpty()) {
            platform::ui::RunOnGui([this] { EnableGo(); });
            return;
        }
        failure = ShownAsData(failure);
    }
    CString text;
    text.Format(Text(kMacroFailed), MaintReason(failure).GetString());
    ShowMaintError(text);
    platform::ui::RunOnGui([this] { EnableGo(); });
}

// True when the time has run out, false when a stop was asked for. The condition is tested before
// waiting as well, so a stop set earlier ends the pause at once.
bool CMaintSolidsDlg::Pause(DWORD ms) {
    std::unique_lock<std::mutex> hold(m_stopLock);
    return !m_stopSignal.wait_until(hold, platform::Clock::HostDeadline(ms), [this] { return m_stopping; });
}

// True means that the waiting is over, because the activity ended or the limit passed; false means
// that a stop came during a pause. A stop is noticed within the pause, not after the full second.
bool CMaintSolidsDlg::WaitForMacroEnd() {
    const DWORD limit = platform::ReadHostingDword(kMacroWaitLimitSetting, kDefaultMacroWaitLimitMs);
    const DWORD start = platform::Clock::GetTickCount();
    if (!Pause(kFirstWaitMs))
        return false;
    while (MacroActivityRuns() && platform::Clock::GetTickCount() - start < limit)
        if (!Pause(kPollMs))
            return false;
    return true;
}

// Called through RunOnGui, possibly when the window is already hidden or gone, hence the checks
// before the button is touched.
void CMaintSolidsDlg::EnableGo() {
    if (GetSafeHwnd() == nullptr || !IsWindowVisible())
        return;
    if (CWnd* go = GetDlgItem(kGo); go != nullptr) {
        go->EnableWindow(TRUE);
        go->SetFocus();
    }
}

void CMaintSolidsDlg::StopWorker() {
    {
        // Setting the flag under the lock keeps it from falling between the worker's test and its
        // wait, where the notification would be lost.
        const std::lock_guard<std::mutex> hold(m_stopLock);
        m_stopping = true;
    }
    m_stopSignal.notify_all();
    // A worker inside its request does not see the flag until the request returns, so this can
    // wait that long. On its way out it may still call RunOnGui, which is why the join goes
    // through RunBlocking.
    if (m_worker.joinable())
        platform::ui::RunBlocking([this] { m_worker.join(); });
}

void CMaintSolidsDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Maint-Solids.html"), caption);
}
