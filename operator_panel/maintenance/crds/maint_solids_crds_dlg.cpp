/*
 * Sends set points, output switches, analyser commands and macros to the device, and shows the
 * state that the life line brings back. Opening the page starts the device's polling, and the
 * destructor stops it. Each request handler asks CanPerformActivity first and shows a busy message
 * while SendMaintRequest runs. OnLifeLineUpdate redraws only when the global status differs from
 * the copies in m_shownUI and m_shownCRDS, so these are overwritten after the comparison.
 */
#include "operator_panel/maintenance/crds/maint_solids_crds_dlg.h"

#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/shell/operator_panel_app.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"
#include "shared_types/protocol/data_type.h"
#include "shared_types/records/sample_intro_settings.h"

namespace {

using panel_text::Text;

enum : UINT {
    kFirmware = 1173,
    kValveOff = 1277,
    kValveOn = 1278,
    kEfcOff = 1279,
    kEfcOn = 1280,
    kSplitSet = 1281,
    kSplitNow = 1282,
    kFlowSet = 1283,
    kFlowNow = 1284,
    kSetNow = 1276,
    kEfc0Cal = 1286,
    kEfc1Cal = 1287,
    kPressureCal = 1288,
    kErrorWord = 1290,
    kCommandList = 1291,
    kCommandGo = 1292,
    kResponse = 1293,
    kMacroList = 1303,
    kMacroGo = 1304,
};

enum : UINT {
    kUpdateFailed = 1614,
    kValveFailed = 1735,
    kBusyValve = 1736,
    // The panel's own texts of this page.
    kBusyReading = 58770,
    kSolidsRingdown = 58771,
    kSendingSetPoints = 58772,
    kBusyEfcCtrl = 58773,
    kCommandFailed = 58774,
    kSendingCommand = 58775,
    kSendingMacro = 58776,
    kMacroFailed = 58777,
    kSplitPrompt = 58778,
    kFlowPrompt = 58779,
    kSniff = 58780,
    kPulse = 58781,
};

constexpr int kCrdsActivity = 60;
// The output number sent in the request for EFC control, where the valve sends 0. It is not the
// index of the status flag, which is kEfcCtrlFlag.
constexpr int kEfcCtrlOutput = 2;
constexpr int kAnswerLimit = 512;
constexpr DWORD kFocusLossChecks = 0xF0;
constexpr int kSetPointCharacters = 6;

// The number is what the device receives; the figure that opens the text is only shown. Choosing
// "10: _Meas_Readvalues" sends 1, and "2: _Meas_GetConcEx" sends 12.
struct Command {
    const TCHAR* text;
    int number;
};
constexpr Command kCommands[] = {
    {_T("1: _Meas_GetConc"), 0},      {_T("2: _Meas_GetConcEx"), 12},    {_T("10: _Meas_Readvalues"), 1},
    {_T("16: _Instr_GetStatus"), 2},  {_T("17: _Instr_GetError"), 3},    {_T("18: _Instr_ClearErrors"), 4},
    {_T("29: _Pulse_Trigger_ON"), 5}, {_T("30: _Pulse_Trigger_OFF"), 6}, {_T("31: _Pulse_GetBufferFirst"), 7},
    {_T("32: _Pulse_GetBuffer"), 8},  {_T("33: _Pulse_ClearBuffer"), 9}, {_T("34: _Pulse_GetStatus"), 10},
};

// Ties a check box to one bit of the analyser's status word. A status of 0x2001 checks boxes 1294
// and 1301 and clears the others.
struct Indicator {
    UINT id;
    int bit;
};
constexpr Indicator kIndicators[] = {{1294, 0x0001}, {1295, 0x0002}, {1296, 0x0004},
                                     {1297, 0x0010}, {1298, 0x0020}, {1299, 0x0040},
                                     {1300, 0x0080}, {1301, 0x2000}, {1302, 0x4000}};

// The module's flags the page shows: EFC control, the three calibrations, valve 0.
constexpr int kEfcCtrlFlag = 0, kEfc0CalFlag = 1, kEfc1CalFlag = 2, kPressureCalFlag = 3, kValveFlag = 5;
// IsUIStatusChanged compares just these flags. A flag that ShowUIStatus draws must be listed here
// too, or a change of that flag alone would not reach the screen.
constexpr int kShownFlags[] = {kEfcCtrlFlag, kEfc0CalFlag, kEfc1CalFlag, kPressureCalFlag, kValveFlag};

CString Reason(UINT format, const CString& reason) {
    CString text;
    text.Format(Text(format), MaintReason(reason).GetString());
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(CMaintSolidsCRDSDlg, CGreyDialog)
ON_BN_CLICKED(kSetNow, OnSetNow)
ON_CONTROL_RANGE(BN_CLICKED, kValveOff, kEfcOn, OnOutput)
ON_BN_CLICKED(kCommandGo, OnCommandGo)
ON_BN_CLICKED(kMacroGo, OnMacroGo)
END_MESSAGE_MAP()

CMaintSolidsCRDSDlg::~CMaintSolidsCRDSDlg() {
    // A dialog that was constructed but never opened has started nothing, and a stop from it would
    // upset the device's count.
    if (m_pollingStarted)
        COperatorPanelApp::StartStopMaintDataPolling(FALSE);
}

CString CMaintSolidsCRDSDlg::ShownAnswer(const CString& answer) {
    if (answer.IsEmpty())
        return CString();
    // The empty answer has returned already, so last is at least 0. For "OK" followed by a
    // carriage return, last is 2 and the result is the shown form of "OK" with "<CR>" after it.
    const int last = answer.GetLength() - 1;
    return ShownAsData(answer.Left(last), kAnswerLimit) + (answer[last] == _T('\r') ? _T("<CR>") : _T(""));
}

void CMaintSolidsCRDSDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kSplitSet, m_edtSplit);
    DDX_Control(dx, kFlowSet, m_edtFlow);
    DDX_Control(dx, kCommandList, m_cbCommand);
    DDX_Control(dx, kMacroList, m_cbMacro);
}

BOOL CMaintSolidsCRDSDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    ShowMaintBusy(Text(kBusyReading));
    // The device counts starts and stops: every start is matched by one stop.
    COperatorPanelApp::StartStopMaintDataPolling(TRUE);
    // From here on the destructor owes the device one stop, however the page is closed.
    m_pollingStarted = true;
    HideMaintBusy(this);
    SetupEdits();
    FillCommandList();
    FillMacroList();
    // Flags not read yet show Off.
    ShowOutputPair(*this, kValveOn, kValveOff, false);
    ShowOutputPair(*this, kEfcOn, kEfcOff, false);
    return TRUE;
}

void CMaintSolidsCRDSDlg::SetupEdits() {
    const std::pair<CNumberEdit*, UINT> edits[] = {{&m_edtSplit, kSplitPrompt}, {&m_edtFlow, kFlowPrompt}};
    for (const auto& [edit, prompt] : edits) {
        edit->SetKeypadPrompt(Text(prompt));
        edit->SetRange(0, 100);
        // Six characters are just enough for the upper limit written with two decimals, 100.00.
        edit->SetLimitText(kSetPointCharacters);
        edit->ModifyFlags(kFocusLossChecks, 0);
        edit->SetWindowText(_T("0"));
    }
}

void CMaintSolidsCRDSDlg::FillCommandList() {
    m_cbCommand.ResetContent();
    // The command number travels as the entry's item data, so OnCommandGo does not depend on the
    // order of the table.
    for (const Command& command : kCommands)
        ComboAddItem(m_cbCommand, command.text, static_cast<DWORD>(command.number));
    m_cbCommand.SetCurSel(0);
}

void CMaintSolidsCRDSDlg::FillMacroList() {
    m_cbMacro.ResetContent();
    ComboAddItemById(m_cbMacro, kSniff, 0);
    ComboAddItemById(m_cbMacro, kPulse, 1);
    m_cbMacro.SetCurSel(0);
}

void CMaintSolidsCRDSDlg::OnSetNow() {
    CString reason;
    // A refused activity and a failed request both end at the message below, with the reason taken
    // from whichever happened; success returns from inside the block.
    if (CanPerformActivity(kCrdsActivity, reason) == 0) {
        CString split, flow;
        m_edtSplit.GetWindowText(split);
        m_edtFlow.GetWindowText(flow);
        ShowMaintBusy(Text(kSendingSetPoints));
        // The set points go out as the texts in the edits, split first and flow second; the other
        // three arguments stay empty.
        const MaintAnswer answer = SendMaintRequest(_T("RingdownEFCSetPoints"), {split, flow, {}, {}, {}});
        HideMaintBusy(this);
        if (!answer.Failed())
            return;
        reason = answer.error;
    }
    CString text;
    text.Format(Text(kUpdateFailed), Text(kSolidsRingdown).GetString(), MaintReason(reason).GetString());
    ShowMaintError(text);
}

void CMaintSolidsCRDSDlg::OnOutput(UINT id) {
    // The message map sends all four buttons here, which needs their ids to stay consecutive from
    // 1277 to 1280. For 1279 both valve and on are false, so the request is SetRingdownEFCCtrl
    // with "2" and "0".
    const bool valve = id == kValveOff || id == kValveOn;
    const bool on = id == kValveOn || id == kEfcOn;
    const UINT onId = valve ? kValveOn : kEfcOn, offId = valve ? kValveOff : kEfcOff;
    // Read before the request, because a failure has to put the pair back to this state.
    const bool wasOn = OutputPairWasOn(*this, onId, offId, on);
    CString reason;
    bool done = false;
    if (CanPerformActivity(kCrdsActivity, reason) == 0) {
        CString which;
        which.Format(_T("%d"), valve ? 0 : kEfcCtrlOutput);
        ShowMaintBusy(Text(valve ? kBusyValve : kBusyEfcCtrl));
        const MaintAnswer answer = SendMaintRequest(valve ? _T("SetRingdownValve") : _T("SetRingdownEFCCtrl"),
                                                    {which, on ? _T("1") : _T("0"), {}, {}, {}});
        HideMaintBusy(this);
        done = !answer.Failed();
        reason = answer.error;
    }
    if (!done)
        ShowMaintError(Reason(kValveFailed, reason));
    // The pair must be restored here after a failure. The life line would not do it, since the
    // device's flag has not changed and IsUIStatusChanged sees no difference.
    ShowOutputPair(*this, onId, offId, done ? on : wasOn);
}

void CMaintSolidsCRDSDlg::OnCommandGo() {
    CString refusal;
    if (CanPerformActivity(kCrdsActivity, refusal) != 0) {
        ShowMaintError(Reason(kCommandFailed, refusal));
        return;
    }
    CRingdownCRDCommand command;
    // With nothing selected the command number is -1, and the request is still sent.
    command.eCommand = static_cast<RINGDOWN_COMMAND_REQUEST>(
        m_cbCommand.GetCurSel() < 0 ? -1 : static_cast<int>(ComboGetSelectedData(m_cbCommand)));
    command.lstArguments.AddTail(CString(_T("1")));
    ShowMaintBusy(Text(kSendingCommand));
    const MaintAnswer answer =
        SendMaintRequest(_T("RingdownRequestCommands"), {}, TOC_DT_RINGDOWN_CRD_COMMAND, &command);
    HideMaintBusy(this);
    // The response field takes the error text when the result is not 0, otherwise the analyser's
    // answer. The message box below depends on sent alone, so an error with sent equal to 0
    // appears only in this field.
    SetDlgItemText(kResponse,
                   answer.result != 0 ? ShownAsData(answer.error, kAnswerLimit) : ShownAnswer(answer.out[0]));
    if (answer.sent != 0)
        ShowMaintError(Reason(kCommandFailed, answer.error));
}

void CMaintSolidsCRDSDlg::OnMacroGo() {
    CString reason;
    if (CanPerformActivity(kCrdsActivity, reason) == 0) {
        CString macro;
        macro.Format(_T("%d"), static_cast<int>(ComboGetSelectedData(m_cbMacro)));
        ShowMaintBusy(Text(kSendingMacro));
        const MaintAnswer answer = SendMaintRequest(_T("RingdownCRDSMacros"), {macro, {}, {}, {}, {}});
        HideMaintBusy(this);
        if (!answer.Failed())
            return;
        // With a result other than 0 the macro's own output is shown first, and the failure
        // message follows once that box is closed.
        if (answer.result != 0)
            AfxMessageBox(ShownAsData(answer.out[0], kAnswerLimit));
        reason = answer.error;
    }
    ShowMaintError(Reason(kMacroFailed, reason));
}

LRESULT CMaintSolidsCRDSDlg::OnLifeLineUpdate() {
    // A hidden page leaves the stored copies as they are, so whatever changed meanwhile is drawn
    // by the first update after it becomes visible.
    if (GetSafeHwnd() == nullptr || !IsWindowVisible())
        return 0;
    const CTOCStatusStruct& status = GetGlobalStatus();
    RingdownUIStatusStruct ui;
    RingdownCRDSStatusStruct crds;
    status.GetRingdownUIStruct(ui);
    status.GetRingdownCRDSStruct(crds);
    if (crds.nCRDSStatus != m_shownCRDS.nCRDSStatus)
        ShowCRDSStatus(crds.nCRDSStatus);
    m_shownCRDS = crds;
    if (IsUIStatusChanged(ui, m_shownUI))
        ShowUIStatus(ui);
    m_shownUI = ui;
    return 0;
}

void CMaintSolidsCRDSDlg::ShowCRDSStatus(int status) {
    // A status of 0 or below clears all the boxes. Without the test for a positive value, -1 would
    // check every one of them, as all its bits are set.
    for (const Indicator& indicator : kIndicators)
        CheckDlgButton(static_cast<int>(indicator.id),
                       status > 0 && (status & indicator.bit) != 0 ? BST_CHECKED : BST_UNCHECKED);
}

// Decides whether ShowUIStatus has to run. The analogue values are compared exactly and all of
// them count, including those not drawn, so the smallest change in one redraws the readings.
bool CMaintSolidsCRDSDlg::IsUIStatusChanged(const RingdownUIStatusStruct& now,
                                            const RingdownUIStatusStruct& shown) {
    if (now.wRegister4 != shown.wRegister4 || now.strFirmwareVersion != shown.strFirmwareVersion)
        return true;
    for (int i = 0; i < RingdownUIStatusStruct::kAnalogCount; ++i)
        if (now.afAnalog[i] != shown.afAnalog[i])
            return true;
    // The pairs and the calibration flags follow their flags too.
    for (const int flag : kShownFlags)
        if (now.statusMask.anStatusBit[flag] != shown.statusMask.anStatusBit[flag])
            return true;
    return false;
}

void CMaintSolidsCRDSDlg::ShowUIStatus(const RingdownUIStatusStruct& status) {
    SetDlgItemText(kFirmware, ShownAsData(status.strFirmwareVersion, 32));
    CString text;
    // Two is the least number of digits, not the limit: 5 gives 0x05, and 0x1ff is shown whole.
    text.Format(_T("0x%02x"), static_cast<unsigned>(status.wRegister4));
    SetDlgItemText(kErrorWord, text);
    // Rounds to two decimals, so 7.456 becomes 7.46. The width of 3 adds no padding, as the
    // shortest such text already has four characters.
    text.Format(_T("%3.2f"), static_cast<double>(status.afAnalog[1]));
    SetDlgItemText(kSplitNow, text);
    text.Format(_T("%3.2f"), static_cast<double>(status.afAnalog[3]));
    SetDlgItemText(kFlowNow, text);
    const int* flags = status.statusMask.anStatusBit;
    // Only the value 1 counts as on; any other value of a flag shows Off or an empty box.
    ShowOutputPair(*this, kValveOn, kValveOff, flags[kValveFlag] == 1);
    ShowOutputPair(*this, kEfcOn, kEfcOff, flags[kEfcCtrlFlag] == 1);
    const std::pair<UINT, int> calibrations[] = {
        {kEfc0Cal, kEfc0CalFlag}, {kEfc1Cal, kEfc1CalFlag}, {kPressureCal, kPressureCalFlag}};
    for (const auto& [id, flag] : calibrations)
        CheckDlgButton(static_cast<int>(id), flags[flag] == 1 ? BST_CHECKED : BST_UNCHECKED);
}
