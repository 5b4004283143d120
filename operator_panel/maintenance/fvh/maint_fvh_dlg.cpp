/*
 * Sets the heater set points, switches the valves of banks A and B, and runs a timed drain and
 * rinse. Set points are loaded once on opening and sent back as a whole record, while valve states
 * and present temperatures follow the life line and are redrawn only when they differ from the
 * last values shown. Drain and rinse each run on a thread of their own that sends requests and
 * sleeps between steps, and passes its window work to the GUI thread. The active flags cover the
 * life of a thread and the running flags the operation on the device; the threads must be joined
 * before the window or the object goes.
 */
#include "operator_panel/maintenance/fvh/maint_fvh_dlg.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/os/clock.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/gui_thread.h"
#include "shared_types/records/enums.h"

namespace {

using panel_text::Text;

enum : UINT {
    kSetNow = 1092,
    kDrainC1 = 1383,
    kDrainC2 = 1384,
    kDrainBar = 1385,
    kDrainStatus = 1386,
    kRinseC1 = 1387,
    kRinseC2 = 1388,
    kRinseBar = 1389,
    kRinseStatus = 1390,
    kHelp = 1186,
    // Valve radios: bank A Off 1117-1124 and On 1125-1132, bank B On
    // 1203-1210 and Off 1211-1218, row 1 first.
    kFirstAOff = 1117,
    kFirstAOn = 1125,
    kLastA = 1132,
    kFirstBOn = 1203,
    kFirstBOff = 1211,
    kLastB = 1218,
};

enum : UINT {
    kBusyGetSetpoints = 2078,
    kGetSetpointsFailed = 2079,
    kCouldNotSetHeater = 2074,
    kBusySetTemperatures = 2076,
    kSetTemperaturesFailed = 2077,
    kBusyValve = 1736,
    kValveFailed = 1735,
    kDrainFailed = 2335,
    kRinseFailed = 7,
    kBusyDrain = 2336,
    kDraining = 57401,
    kBusyEndDrain = 57402,
    kDrainIdle = 57750,
    kBusyRinse = 120,
    kRinsing = 8,
    kRinseIdle = 119,
    kTicName = 1459,
    kTcName = 1461,
    kChamber1Name = 2513,
    kChamber2Name = 2514,
    kC1Name = 2578,
    kC2Name = 2579,
};

constexpr int kHeaterActivity = 38, kValveActivity = 39, kDrainActivity = 40, kRinseActivity = 45;
constexpr int kTemperatureTypeCode = 50;
// Starting values for the last-shown temperatures and masks. They differ from ordinary readings,
// so the first status record draws everything.
constexpr WORD kNothingShown = 0xFFFF;
constexpr DWORD kNoMask = 0xFFFFFFFF;
// Polls of the rinse before its status is believed.
constexpr int kRinseMinimumPasses = 5;
// A rinse whose flag never clears still ends this long after its duration.
constexpr DWORD kRinseMargin = 30000;
// The longest drain or rinse an answer may announce: one hour.
constexpr long long kLongestRun = 3600000;
// Focus-loss checks of the set points: messages and focus back when empty or invalid.
constexpr DWORD kRangeFlags = 0xF0;

// The set points in the record's order with their edits and defaults.
struct SetpointEdit {
    UINT id;
    WORD CTOCHeaterTemp::*value;
    WORD defaultValue;
};
constexpr SetpointEdit kSetpointEdits[] = {
    {1073, &CTOCHeaterTemp::wChamber1Temp, 98},   {1079, &CTOCHeaterTemp::wChamber2Temp, 98},
    {1080, &CTOCHeaterTemp::wTCFurnaceTemp, 680}, {1081, &CTOCHeaterTemp::wPOCFurnaceTemp, 180},
    {1082, &CTOCHeaterTemp::wReserved1, 40},      {1083, &CTOCHeaterTemp::wReserved2, 40},
};
// Indexes into kSetpointEdits and m_setpointEdits, so the order must match the table above. By
// that order wReserved1 carries the kTnbEdit value and wReserved2 the kIrEdit value.
enum { kChamber1Edit, kChamber2Edit, kTcEdit, kPocEdit, kTnbEdit, kIrEdit };

// Present temperature boxes, in the order of the last-shown values.
constexpr UINT kCurrentBoxes[] = {1072, 1074, 1075, 1076, 1077, 1078};

// Moves one set point between its edit and the record. An edit that the template does not have is
// skipped, and its field keeps its value.
void DdxHeaterTemp(CDataExchange* dx, UINT id, WORD& value) {
    CWnd* edit = dx->m_pDlgWnd->GetDlgItem(id);
    if (edit == nullptr)
        return;
    if (dx->m_bSaveAndValidate) {
        CString text;
        edit->GetWindowText(text);
        int number = -274;
        ParseAnswerNumber(text, INT_MIN, INT_MAX, number);
        // Keeps the low 16 bits, so a negative number wraps: -274 is stored as 65262.
        value = static_cast<WORD>(number & 0xFFFF);
    } else if (value == CTOCHeaterTemp::ms_wINVALID_TEMP) {
        edit->SetWindowText(_T("---"));
    } else {
        CString text;
        text.Format(_T("%d"), static_cast<int>(value));
        edit->SetWindowText(text);
    }
}

} // namespace

BEGIN_MESSAGE_MAP(CMaintFVHDlg, CGreyDialog)
ON_BN_CLICKED(kSetNow, OnSetNow)
ON_CONTROL_RANGE(BN_CLICKED, kFirstAOff, kLastA, OnValve)
ON_CONTROL_RANGE(BN_CLICKED, kFirstBOn, kLastB, OnValve)
ON_BN_CLICKED(kDrainC1, OnDrainC1)
ON_BN_CLICKED(kDrainC2, OnDrainC2)
ON_BN_CLICKED(kRinseC1, OnRinseC1)
ON_BN_CLICKED(kRinseC2, OnRinseC2)
ON_STN_CLICKED(kHelp, OnHelp)
ON_WM_CTLCOLOR()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CMaintFVHDlg::CMaintFVHDlg(UINT templateId, CWnd* parent) : CGreyDialog(templateId, parent) {
    // Done here and again in OnInitDialog, so the record and the last-shown values start afresh
    // each time the dialog is opened.
    ApplyDefaults();
}

CMaintFVHDlg::~CMaintFVHDlg() {
    // The workers hold a plain pointer to this object, and destroying a std::thread that is still
    // joinable ends the program.
    JoinWorkers();
}

// Decides whether the page has more than the TC heater: valves, drain, rinse and the other
// temperatures are handled in these two modes only.
bool CMaintFVHDlg::WetOrCombustion() const {
    return m_mode == OXIDATION_MODE_WET_CHEMISTRY || m_mode == OXIDATION_MODE_COMBUSTION;
}

void CMaintFVHDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    for (std::size_t i = 0; i < m_setpointEdits.size(); ++i)
        if (GetDlgItem(kSetpointEdits[i].id) != nullptr) {
            // Binding happens once, on the first exchange towards the screen; later exchanges only
            // move the values.
            if (!dx->m_bSaveAndValidate && m_setpointEdits[i].GetSafeHwnd() == nullptr)
                DDX_Control(dx, static_cast<int>(kSetpointEdits[i].id), m_setpointEdits[i]);
            DdxHeaterTemp(dx, kSetpointEdits[i].id, m_HeaterTemp.*kSetpointEdits[i].value);
        }
    if (WetOrCombustion() && m_drainBar.GetSafeHwnd() == nullptr) {
        DDX_Control(dx, kDrainBar, m_drainBar);
        DDX_Control(dx, kRinseBar, m_rinseBar);
    }
}

void CMaintFVHDlg::ApplyDefaults() {
    for (const SetpointEdit& edit : kSetpointEdits)
        m_HeaterTemp.*edit.value = edit.defaultValue;
    m_lastMaskA = m_lastMaskB = kNoMask;
    m_lastTemps.fill(kNothingShown);
}

BOOL CMaintFVHDlg::OnInitDialog() {
    // Must be known before the base call below, whose data exchange asks WetOrCombustion whether
    // to bind the two bars.
    m_mode = static_cast<UINT>(GetDeviceOxidationMode());
    JoinWorkers();
    ApplyDefaults();
    // The controls are bound by the first exchange, after the defaults.
    CGreyDialog::OnInitDialog();
    if (WetOrCombustion())
        for (UINT id = kFirstAOff; id <= kLastB; ++id)
            if (auto* radio = dynamic_cast<CButton*>(GetDlgItem(id)); radio != nullptr)
                radio->SetCheck(BST_UNCHECKED);
    SetUpEdits();
    LoadSetpoints();
    // Writes the set points into the edits: the loaded ones, or the defaults if loading failed.
    UpdateData(FALSE);
    return TRUE;
}

void CMaintFVHDlg::SetUpEdits() {
    struct Setup {
        int edit;
        LPCTSTR prompt;
        int digits;
        int maximum;
    };
    // Only the TC edit is set up in every mode. The limit of the second chamber's edit depends on
    // the mode: 200 for wet chemistry and 300 for combustion.
    std::vector<Setup> setups = {{kTcEdit, _T("Set TC"), 3, 950}};
    if (WetOrCombustion()) {
        setups.push_back({kIrEdit, _T("Set IR"), 2, 60});
        setups.push_back({kPocEdit, _T("Set POC"), 3, 950});
        setups.push_back(m_mode == OXIDATION_MODE_WET_CHEMISTRY
                             ? Setup{kChamber2Edit, _T("Set TOC"), 3, 200}
                             : Setup{kChamber2Edit, _T("Set NOx"), 3, 300});
        setups.push_back({kChamber1Edit, _T("Set TIC"), 3, 200});
    }
    if (m_mode == OXIDATION_MODE_COMBUSTION)
        setups.push_back({kTnbEdit, _T("Set TNb"), 3, 100});
    for (const Setup& setup : setups) {
        CIntegerEdit& edit = m_setpointEdits[setup.edit];
        // A template without this edit leaves it unbound, and an unbound control cannot take these
        // settings.
        if (edit.GetSafeHwnd() == nullptr)
            continue;
        edit.SetKeypadPrompt(setup.prompt);
        edit.SetMaxWholeDigits(setup.digits);
        edit.SetRange(0, setup.maximum);
        edit.ModifyFlags(kRangeFlags, 0);
    }
}

void CMaintFVHDlg::LoadSetpoints() {
    ShowMaintBusy(Text(kBusyGetSetpoints));
    // Received into a record of its own, so that a failed request leaves the defaults in
    // m_HeaterTemp untouched.
    CTOCHeaterTemp received;
    const MaintAnswer answer = SendMaintRequest(_T("GetSetpoints"), {}, 0, nullptr, &received);
    HideMaintBusy(this);
    if (answer.sent < 0 || answer.result < 0) {
        CString text;
        text.Format(Text(kGetSetpointsFailed), MaintReason(answer.error).GetString());
        ShowMaintError(text);
        return;
    }
    m_HeaterTemp = received;
}

LRESULT CMaintFVHDlg::OnLifeLineUpdate() {
    if (GetSafeHwnd() == nullptr || !IsWindowVisible())
        return 0;
    const CTOCStatusStruct& status = GetGlobalStatus();
    if (WetOrCombustion()) {
        const DWORD maskB = status.GetBitMaskForVlvB(), maskA = status.GetBitMaskForVlvA();
        // A change in either mask redraws both banks. Both values are stored first because
        // RedrawBanks reads them from the members.
        if (maskB != m_lastMaskB || maskA != m_lastMaskA) {
            m_lastMaskB = maskB;
            m_lastMaskA = maskA;
            RedrawBanks();
        }
    }
    ShowTemperature(status.GetTmpForTC(), m_lastTemps[2], kCurrentBoxes[2]);
    if (WetOrCombustion()) {
        ShowTemperature(status.GetTmpForChamber1(), m_lastTemps[0], kCurrentBoxes[0]);
        ShowTemperature(status.GetTmpForChamber2(), m_lastTemps[1], kCurrentBoxes[1]);
        ShowTemperature(status.GetTmpForPOC(), m_lastTemps[3], kCurrentBoxes[3]);
        ShowTemperature(status.GetTmpForTNb(), m_lastTemps[4], kCurrentBoxes[4]);
        ShowTemperature(status.GetTmpForIR(), m_lastTemps[5], kCurrentBoxes[5]);
    }
    return 0;
}

void CMaintFVHDlg::RedrawBanks() {
    // Row 1 is bit 0: a mask of 5 shows rows 1 and 3 on and the other six off.
    for (int row = 1; row <= 8; ++row) {
        SetRow('A', row, (m_lastMaskA >> (row - 1) & 1) != 0);
        SetRow('B', row, (m_lastMaskB >> (row - 1) & 1) != 0);
    }
}

void CMaintFVHDlg::ShowTemperature(WORD now, WORD& shown, UINT id) {
    if (now == shown)
        return;
    shown = now;
    CString text;
    text.Format(_T("%u"), static_cast<unsigned>(now));
    SetDlgItemText(id, text);
}

void CMaintFVHDlg::OnSetNow() {
    if (!CheckMaintenanceRight())
        return;
    CString reasons;
    if (CanPerformActivity(kHeaterActivity, reasons) != 0) {
        reasons = MaintReason(reasons);
    } else {
        // Also the order in which the complaints appear. All edits are checked before anything is
        // sent, so the user sees every wrong value in one message.
        std::vector<int> order = {kTcEdit};
        if (WetOrCombustion())
            order.insert(order.end(), {kChamber1Edit, kChamber2Edit, kPocEdit, kIrEdit});
        if (m_mode == OXIDATION_MODE_COMBUSTION)
            order.push_back(kTnbEdit);
        for (const int index : order) {
            CString message;
            if (m_setpointEdits[index].GetSafeHwnd() != nullptr &&
                !m_setpointEdits[index].CheckValue(message))
                reasons += MaintReason(message);
        }
        if (reasons.IsEmpty()) {
            SendSetTemperatures();
            return;
        }
    }
    ShowMaintError(Text(kCouldNotSetHeater) + reasons);
}

void CMaintFVHDlg::SendSetTemperatures() {
    // Fetches the typed values into the record only now, after OnSetNow has checked them. The
    // whole record is sent, so fields without an edit go out with the value loaded or their
    // default.
    UpdateData(TRUE);
    ShowMaintBusy(Text(kBusySetTemperatures));
    const MaintAnswer answer =
        SendMaintRequest(_T("SetTemperatures"), {}, kTemperatureTypeCode, &m_HeaterTemp);
    HideMaintBusy(this);
    if (answer.Failed()) {
        CString text;
        text.Format(Text(kSetTemperaturesFailed), MaintReason(answer.error).GetString());
        ShowMaintError(text);
    }
}

// Turns the radio's id into bank, row and wanted state. Id 1127 is bank A, row 3, On; id 1213
// reaches the last branch as bank B, row 3, Off.
void CMaintFVHDlg::OnValve(UINT id) {
    char bank = 'A';
    int row = 0;
    bool on = false;
    if (id >= kFirstAOff && id < kFirstAOn) {
        row = static_cast<int>(id - kFirstAOff) + 1;
    } else if (id >= kFirstAOn && id <= kLastA) {
        row = static_cast<int>(id - kFirstAOn) + 1;
        on = true;
    } else if (id >= kFirstBOn && id < kFirstBOff) {
        bank = 'B';
        row = static_cast<int>(id - kFirstBOn) + 1;
        on = true;
    } else {
        bank = 'B';
        row = static_cast<int>(id - kFirstBOff) + 1;
    }
    // The partner radio still shows the row's state before the click.
    const UINT onId = bank == 'A' ? kFirstAOn + row - 1 : kFirstBOn + row - 1;
    const UINT offId = bank == 'A' ? kFirstAOff + row - 1 : kFirstBOff + row - 1;
    // If On was clicked for a closed row, Off is still checked and wasOn becomes false; should the
    // request fail, SetRow then shows Off again.
    const bool wasOn =
        on ? IsDlgButtonChecked(offId) == BST_UNCHECKED : IsDlgButtonChecked(onId) == BST_CHECKED;
    const int result = SetValve(bank, row, on);
    // A change not made puts the row back at once; either way the next
    // status record redraws the banks from the device.
    SetRow(bank, row, result == 0 ? on : wasOn);
}

// Returns 0 if the device took the change and 1 otherwise. Once the maintenance right is given,
// the bank's last mask is set to kNoMask on every path, so OnLifeLineUpdate finds a difference and
// redraws even if the device's mask has not changed.
int CMaintFVHDlg::SetValve(char bank, int row, bool on) {
    if (!CheckMaintenanceRight())
        return 1;
    CString refusal;
    if (CanPerformActivity(kValveActivity, refusal) != 0) {
        ShowMaintError(refusal);
        (bank == 'A' ? m_lastMaskA : m_lastMaskB) = kNoMask;
        return 1;
    }
    ShowMaintBusy(Text(kBusyValve));
    CString rowText;
    rowText.Format(_T("%d"), row);
    const MaintAnswer answer = SendMaintRequest(
        _T("SetValve"), {CString(bank), rowText, on ? _T("1") : _T("0"), CString(), CString()});
    HideMaintBusy(this);
    (bank == 'A' ? m_lastMaskA : m_lastMaskB) = kNoMask;
    if (answer.Failed()) {
        CString text;
        text.Format(Text(kValveFailed), MaintReason(answer.error).GetString());
        ShowMaintError(text);
        return 1;
    }
    return 0;
}

// Both radios of a row are set together, so they show opposite states.
void CMaintFVHDlg::SetRow(char bank, int row, bool on) {
    const UINT onId = bank == 'A' ? kFirstAOn + row - 1 : kFirstBOn + row - 1;
    const UINT offId = bank == 'A' ? kFirstAOff + row - 1 : kFirstBOff + row - 1;
    CheckDlgButton(onId, on ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(offId, on ? BST_UNCHECKED : BST_CHECKED);
}

void CMaintFVHDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Maint-HFV.html"), caption);
}

void CMaintFVHDlg::OnCancel() {
    // Close is disabled while a drain or rinse runs; the keys follow it.
    if (m_drainActive || m_rinseActive)
        return;
    CGreyDialog::OnCancel();
}

void CMaintFVHDlg::OnDestroy() {
    // Joined ahead of the base call, while the window still exists for what the workers have left
    // to draw.
    JoinWorkers();
    CGreyDialog::OnDestroy();
}

HBRUSH CMaintFVHDlg::OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
    const HBRUSH brush = CGreyDialog::OnCtlColor(dc, window, kind);
    if (window == nullptr)
        return brush;
    for (const UINT id : kCurrentBoxes)
        if (window->GetDlgCtrlID() == static_cast<int>(id)) {
            // The colour set here lies behind the characters and the returned brush fills the rest
            // of the box, so both must be white. The brush is a member because it has to outlive
            // this call.
            dc->SetTextColor(RGB(0, 0, 0));
            dc->SetBkColor(RGB(255, 255, 255));
            return m_whiteBrush;
        }
    return brush;
}

CString CMaintFVHDlg::ChamberName(int chamber) const {
    if (m_mode == OXIDATION_MODE_COMBUSTION)
        return Text(chamber == 1 ? kTicName : kTcName);
    return Text(chamber == 1 ? kChamber1Name : kChamber2Name);
}

CString CMaintFVHDlg::ShortChamberName(int chamber) {
    return Text(chamber == 1 ? kC1Name : kC2Name);
}

// Manual drain and rinse: each on a worker of its own that sends its
// requests, shows the busy window and its messages and drives its bar.

void CMaintFVHDlg::StartDrain(int chamber) {
    if (!CheckMaintenanceRight())
        return;
    CString refusal;
    if (CanPerformActivity(kDrainActivity, refusal) != 0) {
        CString text;
        text.Format(Text(kDrainFailed), ChamberName(chamber).GetString(), refusal.GetString());
        ShowMaintError(text);
        return;
    }
    // Tests and sets the flag in one step, so a second click while a drain is under way ends here
    // without starting another worker.
    if (m_drainActive.exchange(true))
        return;
    // The previous worker has finished its window work by the time the flag is clear, so this wait
    // is short. It is needed because assigning to a std::thread that is still joinable ends the
    // program.
    if (m_drainThread.joinable())
        m_drainThread.join();
    // Set before the thread is created, as the worker reads it at its start.
    m_nDrainChamber = chamber;
    m_drainThread = std::thread(DrainProc, this);
}

void CMaintFVHDlg::StartRinse(int chamber) {
    if (!CheckMaintenanceRight())
        return;
    CString refusal;
    if (CanPerformActivity(kRinseActivity, refusal) != 0) {
        CString text;
        text.Format(Text(kRinseFailed), ChamberName(chamber).GetString(), refusal.GetString());
        ShowMaintError(text);
        return;
    }
    // Separate from the drain's flag, so a drain and a rinse may run side by side.
    if (m_rinseActive.exchange(true))
        return;
    if (m_rinseThread.joinable())
        m_rinseThread.join();
    m_nRinseChamber = chamber;
    m_rinseThread = std::thread(RinseProc, this);
}

// The workers have no stop signal, so this waits until a running operation has reached its end. A
// bare join on the GUI thread would block for good, because a worker waits there for its own
// window calls to be served.
void CMaintFVHDlg::JoinWorkers() {
    if (!m_drainThread.joinable() && !m_rinseThread.joinable())
        return;
    // The workers' window work is served meanwhile.
    platform::ui::RunBlocking([this] {
        for (std::thread* worker : {&m_drainThread, &m_rinseThread})
            if (worker->joinable())
                worker->join();
    });
}

DWORD CMaintFVHDlg::DrainProc(void* dialog) {
    auto* self = static_cast<CMaintFVHDlg*>(dialog);
    // An exception that left the thread function would end the program, so it is logged here
    // instead. The active flag is cleared last on both paths, and only then do OnCancel and
    // StartDrain go ahead again.
    try {
        self->ManualDrainWorker();
    } catch (...) {
        WriteExceptionLog(_T("CMaintFVHDlg::DrainProc"), _T("DrainProcThreadException"));
        self->m_drainRunning = false;
    }
    self->m_drainActive = false;
    return 0;
}

DWORD CMaintFVHDlg::RinseProc(void* dialog) {
    auto* self = static_cast<CMaintFVHDlg*>(dialog);
    try {
        self->ManualRinseWorker();
    } catch (...) {
        WriteExceptionLog(_T("CMaintFVHDlg::RinseProc"), _T("RinseProcThreadException"));
        self->m_rinseRunning = false;
    }
    self->m_rinseActive = false;
    return 0;
}

// The panel does the timing of a drain: it sends the start, waits out the duration the device
// answered and sends the stop.
void CMaintFVHDlg::ManualDrainWorker() {
    const int chamber = m_nDrainChamber;
    int duration = 0;
    const int status = SendManualDrain(chamber, true, duration);
    const DWORD start = platform::Clock::GetTickCount();
    // A start that failed leaves nothing running to stop.
    if (status < 0)
        return;
    SetRunning(true, true, duration, chamber);
    // With a duration of 2500 ms the bar is set at about 0, 1000 and 2000, and the loop ends near
    // 3000. A duration of 0 still makes one pass. The unsigned subtraction stays right when the
    // tick count wraps round to 0.
    for (DWORD elapsed = 0; elapsed <= static_cast<DWORD>(duration);
         elapsed = platform::Clock::GetTickCount() - start) {
        SetBar(true, static_cast<int>(elapsed));
        platform::Clock::Sleep(1000);
    }
    SetBar(true, duration);
    int ignored = 0;
    // The result is not looked at: a failed stop has already shown its message, and the page goes
    // back to idle either way.
    SendManualDrain(chamber, false, ignored);
    SetRunning(true, false, 0, chamber);
}

// Unlike the drain, a rinse gets no stop request. The device ends it, and the loop polls for that
// and uses the duration only for the bar and the time limit.
void CMaintFVHDlg::ManualRinseWorker() {
    const int chamber = m_nRinseChamber;
    int duration = 0;
    const int status = SendManualRinse(chamber, duration);
    const DWORD start = platform::Clock::GetTickCount();
    if (status < 0)
        return;
    SetRunning(false, true, duration, chamber);
    for (int pass = 0;; ++pass) {
        const DWORD elapsed = platform::Clock::GetTickCount() - start;
        int rinsing = 1;
        // The status is read on the GUI thread, and the loop waits for the answer, since the
        // lambda writes to a local variable.
        platform::ui::RunOnGui([&rinsing] { rinsing = GetGlobalStatus().GetManualRinseStatus(); });
        // The device's flag is believed from the sixth pass on; a flag that
        // never clears does not keep the rinse shown for ever.
        if ((pass >= kRinseMinimumPasses && rinsing == 0) ||
            elapsed > static_cast<DWORD>(duration) + kRinseMargin)
            break;
        // Held at the duration because the rinse may overrun it: with 10000 ms the loop can go on
        // until 40000 ms have passed.
        SetBar(false, static_cast<int>(std::min<DWORD>(elapsed, static_cast<DWORD>(duration))));
        platform::Clock::Sleep(1000);
    }
    SetBar(false, duration);
    // Leaves the full bar on view for a second, as SetRunning puts it back to 0.
    platform::Clock::Sleep(1000);
    SetRunning(false, false, 0, chamber);
}

int CMaintFVHDlg::SendManualDrain(int chamber, bool start, int& duration) {
    return SendDrainOrRinse(_T("ManualDrain"), chamber, start ? _T("1") : _T("0"),
                            start ? kBusyDrain : kBusyEndDrain, kDrainFailed, duration);
}

int CMaintFVHDlg::SendManualRinse(int chamber, int& duration) {
    // Combustion mode has no rinse for chamber 2: nothing is sent, and the worker takes the -1 as
    // a start that failed.
    if (m_mode == OXIDATION_MODE_COMBUSTION && chamber == 2)
        return -1;
    return SendDrainOrRinse(_T("ManualRinse"), chamber, _T(""), kBusyRinse, kRinseFailed, duration);
}

// Shared by drain and rinse. Returns the status number from the first answer field, or -1 if the
// request failed or that number cannot be read; the workers treat any negative value as not
// started. The second field gives the duration in milliseconds and is accepted from 0 to one hour.
int CMaintFVHDlg::SendDrainOrRinse(LPCTSTR command, int chamber, LPCTSTR second, UINT busyText,
                                   UINT failureText, int& duration) {
    const CString shortName = ShortChamberName(chamber);
    CString busy;
    busy.Format(Text(busyText), shortName.GetString());
    ShowMaintBusy(busy);
    CString chamberText;
    chamberText.Format(_T("%d"), chamber);
    const MaintAnswer answer =
        SendMaintRequest(command, {chamberText, second, CString(), CString(), CString()});
    HideMaintBusy(this);
    if (answer.Failed()) {
        CString text;
        text.Format(Text(failureText), shortName.GetString(), MaintReason(answer.error, true).GetString());
        ShowMaintError(text);
        return -1;
    }
    int status = -1;
    if (!ParseAnswerNumber(answer.out[0], INT_MIN, INT_MAX, status))
        return -1;
    // A duration that cannot be read runs as none: the stop still follows.
    duration = 0;
    ParseAnswerNumber(answer.out[1], 0, kLongestRun, duration);
    return status;
}

// Switches the page between idle and running for one operation. The flag changes before the window
// work, because the lambda reads both flags to decide on the shared controls. It captures by
// reference, so it relies on RunOnGui returning only after it has run.
void CMaintFVHDlg::SetRunning(bool drain, bool on, int duration, int chamber) {
    (drain ? m_drainRunning : m_rinseRunning) = on;
    platform::ui::RunOnGui([&] {
        if (GetSafeHwnd() == nullptr)
            return;
        const UINT drainButtons[] = {kDrainC1, kDrainC2}, rinseButtons[] = {kRinseC1, kRinseC2};
        for (const UINT id : drain ? drainButtons : rinseButtons)
            if (CWnd* button = GetDlgItem(id); button != nullptr)
                button->EnableWindow(on ? FALSE : TRUE);
        // Close and the valves wait for both operations.
        const BOOL enableShared = m_drainRunning || m_rinseRunning ? FALSE : TRUE;
        // If a drain ends while a rinse still runs, the drain buttons come back but Close and the
        // valves stay disabled until the rinse ends too.
        if (CWnd* close = GetDlgItem(IDCANCEL); close != nullptr)
            close->EnableWindow(enableShared);
        // The ids between 1132 and 1203 belong to neither bank and are left alone.
        for (UINT id = kFirstAOff; id <= kLastB; ++id)
            if (id <= kLastA || id >= kFirstBOn)
                if (CWnd* radio = GetDlgItem(id); radio != nullptr)
                    radio->EnableWindow(enableShared);
        CAnimatedProgressCtrl& bar = drain ? m_drainBar : m_rinseBar;
        if (bar.GetSafeHwnd() != nullptr) {
            // The range is in milliseconds, so the workers can pass the elapsed time as the
            // position. On the way to idle the old range stays and only the position is reset.
            if (on)
                bar.SetRange32(0, duration);
            bar.SetPos(0);
        }
        const UINT statusId = drain ? kDrainStatus : kRinseStatus;
        if (!on) {
            SetDlgItemText(statusId, Text(drain ? kDrainIdle : kRinseIdle));
            return;
        }
        CString text;
        text.Format(Text(drain ? kDraining : kRinsing), ShortChamberName(chamber).GetString());
        SetDlgItemText(statusId, text);
    });
}

void CMaintFVHDlg::SetBar(bool drain, int position) {
    platform::ui::RunOnGui([&] {
        CAnimatedProgressCtrl& bar = drain ? m_drainBar : m_rinseBar;
        // Checked inside the lambda, on the GUI thread that owns the window, and for the bar too,
        // since it is bound in two modes only.
        if (GetSafeHwnd() != nullptr && bar.GetSafeHwnd() != nullptr)
            bar.SetPos(position);
    });
}
