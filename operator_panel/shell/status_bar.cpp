// The main window's status bar, refreshed from each life-line packet: every
// part is redrawn only when its value changed since the last packet.
#include "operator_panel/monitor/monitor_dlg.h"
#include "operator_panel/shell/main_window.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/widgets/keypad/keypad_instance.h"
#include "platform/ui/message_box.h"
#include "shared_types/status/activity_controller.h"

namespace {

using panel_text::Text;

constexpr UINT kConfigName = 1023;
constexpr UINT kUsersIcon = 1036;
constexpr UINT kModeIcon = 1020;
constexpr UINT kTransferIcon = 1038;
constexpr UINT kRunning = 209, kPaused = 210, kIdle = 211, kUnknownMode = 212;
constexpr UINT kOneUser = 213, kSeveralUsers = 214;
constexpr UINT kRsxConnected = 203, kRsxDisabled = 204, kRsxNotConnected = 205;
// A COLORREF is laid out as 0x00BBGGRR, with red in the lowest byte: 0x4080FF is red 255, green
// 128, blue 64.
constexpr COLORREF kYellow = 0x00FFFF, kRed = 0x0000FF, kOrange = 0x4080FF, kBrown = 0x403C64;
constexpr COLORREF kBlack = 0x000000;
constexpr int kNormalPriority = 3;

// Unknown device numbers, 0 included, give "--". RefreshStatusBar appends the details directly to
// the name, with no separator of its own.
CString SampleIntroName(int device) {
    switch (device) {
    case 1:
        return Text(panel_text::kRotary);
    case 2:
        return Text(panel_text::kXyz);
    case 3:
        return Text(panel_text::kManualSyringe);
    case 4:
        return Text(panel_text::kSipper);
    case 5:
        return Text(panel_text::kAtLine);
    case 6:
        return Text(panel_text::kSolids);
    case 7:
        return _T("Solids/CRDS");
    default:
        return _T("--");
    }
}

// A mode outside 0 to 2 gets its own picture, so it is not mistaken for idle.
UINT ModeBitmap(int mode) {
    switch (mode) {
    case 0:
        return kIdle;
    case 1:
        return kRunning;
    case 2:
        return kPaused;
    default:
        return kUnknownMode;
    }
}

// The message the status bar shows, with its type and detailed text.
struct StatusMessage {
    CString text;
    int type = 0;
    CString detail;
};

// Picks one message by rank: the device's own status text, then a flash warning, then the first
// state machine with a message type other than 0, and last the text of the machine selected on
// screen.
StatusMessage PickMessage(const CTOCStatusStruct& status) {
    if (!status.GetStatusMsg().IsEmpty()) {
        return {status.GetStatusMsg(), status.GetStatusMsgType(), status.GetDtldStatusMsg()};
    }
    // Reached only when the status text is empty, so the result is an empty text of type 3. It
    // still keeps the state machines' messages from being chosen during a flash.
    if (status.GetFlashWarning() == 1) {
        return {status.GetStatusMsg(), 3, status.GetDtldStatusMsg()};
    }
    const StateMachineID active = status.GetActiveStateMachineID();
    const StateMachineID other = active == SM_FIRST ? SM_SECOND : SM_FIRST;
    // The active machine goes first: with SM_SECOND active, a typed message of SM_SECOND hides one
    // of SM_FIRST.
    for (const StateMachineID machine : {active, other}) {
        if (status.GetStateMsgType(machine) != 0) {
            return {status.GetStateMsg(machine), status.GetStateMsgType(machine),
                    status.GetDtldStateMessage(machine)};
        }
    }
    const auto selected = static_cast<StateMachineID>(GetSelectedStateMachineID());
    return {status.GetStateMsg(selected), status.GetStateMsgType(selected),
            status.GetDtldStateMessage(selected)};
}

} // namespace

// Needs the bitmap to be in m_bitmaps already, as the entry is used without a check; a control the
// dialog lacks is skipped.
void COperatorPanelDlg::ShowPicture(UINT controlId, UINT bitmapId) {
    if (auto* picture = static_cast<CStatic*>(GetDlgItem(controlId)); picture != nullptr) {
        picture->SetBitmap(static_cast<HBITMAP>(m_bitmaps[bitmapId]->GetSafeHandle()));
    }
}

// Type 0 is plain, 1 steady black on yellow, 2 steady yellow on red, and any other value blinks
// yellow on orange. The colours are set before the mode, so the label does not enter the new mode
// with the old ones.
void COperatorPanelDlg::ShowMessageType(int type) {
    switch (type) {
    case 0:
        m_statusLabel.SetMode(CBlinkLabel::kPlain);
        break;
    case 1:
        m_statusLabel.SetSteadyBkColor(kYellow);
        m_statusLabel.SetSteadyTextColor(kBlack);
        m_statusLabel.SetMode(CBlinkLabel::kSteady);
        break;
    case 2:
        m_statusLabel.SetSteadyBkColor(kRed);
        m_statusLabel.SetSteadyTextColor(kYellow);
        m_statusLabel.SetMode(CBlinkLabel::kSteady);
        break;
    default:
        m_statusLabel.SetSteadyBkColor(kOrange);
        m_statusLabel.SetSteadyTextColor(kYellow);
        m_statusLabel.SetMode(CBlinkLabel::kBlinking);
        break;
    }
}

// Compares with the text shown last and returns kMessagePart or 0. The flash warning has its own
// look, so it is followed separately through m_flashShown.
unsigned COperatorPanelDlg::RefreshStatusMessage(const CTOCStatusStruct& status) {
    const StatusMessage message = PickMessage(status);
    const bool flash = status.GetFlashWarning() == 1;
    unsigned changes = 0;
    if (message.text != m_shownMessage) {
        m_shownMessage = message.text;
        m_messageType = message.type;
        m_detailedMessage = message.detail;
        // During a flash the new message is only recorded; the label belongs to the branch below.
        if (!flash) {
            m_statusLabel.SetWindowText(message.text);
            ShowMessageType(message.type);
        }
        changes = kMessagePart;
    }
    // Acts only on the packet in which the flash begins. Later packets with the flash still on
    // leave the blinking label alone, and the first one without it clears m_flashShown so that the
    // next flash is shown again.
    if (flash && !m_flashShown) {
        m_flashShown = true;
        m_statusLabel.SetWindowText(message.text);
        m_detailedMessage = status.GetDtldStatusMsg();
        m_messageType = 3;
        m_statusLabel.SetSteadyBkColor(kYellow);
        m_statusLabel.SetSteadyTextColor(kBrown);
        m_statusLabel.SetMode(CBlinkLabel::kBlinking);
        changes = kMessagePart;
    } else if (!flash) {
        m_flashShown = false;
    }
    return changes;
}

// Each part compares the packet with the member holding the value shown last, stores the new
// value, redraws, and adds its bit to the result. The caller learns from the bits which parts
// changed; 0 means that none did.
unsigned COperatorPanelDlg::RefreshStatusBar(const CTOCStatusStruct& status) {
    unsigned changes = 0;
    if (const int users = status.GetLoggedInUserCount(); users != m_userCount) {
        m_userCount = users;
        // A count of 0 shows the one-user picture as well.
        ShowPicture(kUsersIcon, users < 2 ? kOneUser : kSeveralUsers);
        changes |= kUsersPart;
    }
    if (const int mode = status.GetOperationalMode(); mode != m_operationalMode) {
        m_operationalMode = mode;
        ShowPicture(kModeIcon, ModeBitmap(mode));
        changes |= kModePart;
    }
    if (const CString name = status.GetActvCnfgNm(); name != m_configName) {
        m_configName = name;
        SetDlgItemText(kConfigName, name);
        changes |= kConfigPart;
    }
    changes |= RefreshStatusMessage(status);
    if (const BOOL blinking = status.GetASStatusMessageBlinking(); blinking != m_sampleIntroBlinking) {
        m_sampleIntroBlinking = blinking;
        if (blinking) {
            m_sampleIntroLabel.SetSteadyBkColor(kYellow);
            m_sampleIntroLabel.SetSteadyTextColor(kOrange);
            m_sampleIntroLabel.SetMode(CBlinkLabel::kBlinking);
        } else {
            m_sampleIntroLabel.SetMode(CBlinkLabel::kPlain);
        }
        changes |= kSampleIntroBlinkPart;
    }
    // The audit policy is no visible part, so it is stored with every packet and sets no change
    // bit.
    SetAuditLevel(status.GetActvAuditLevel());
    SetAuditOperationMask(status.GetActvAuditBitMask());
    const int device = status.GetSampleIntroInUse();
    // Name and details share one label, so a change of either rewrites both.
    if (const CString details = status.GetSampleIntroAddlDetails();
        device != m_sampleIntro || details != m_sampleIntroDetails) {
        m_sampleIntro = device;
        m_sampleIntroDetails = details;
        m_sampleIntroLabel.SetWindowText(SampleIntroName(device) + details);
        changes |= kSampleIntroPart;
    }
    // The sense is inverted: while the device reports its keyboard in use, the on-screen keypad is
    // off.
    SetKeypadEnabled(status.GetKeyboardInUse() ? FALSE : TRUE);
    // A changed counter, not the error flag, marks a new error. Going from 4 to 5 opens a box,
    // another packet with 5 does nothing, and a return to 0 is stored silently.
    if (const int stamp = status.GetSysErrChangeCtr(); stamp != m_sysErrStamp) {
        m_sysErrStamp = stamp;
        if (stamp != 0) {
            StartSystemErrorThread(status.GetLastSysErrMsg());
        }
    }
    // The LED follows the error state, apart from the counter: a further error while it is lit
    // opens a box but leaves the LED as it is.
    if (const BOOL error = status.IsSystemError(); error != m_systemError) {
        m_systemError = error;
        m_errorLed.SetActive(error);
        changes |= kLedPart;
    }
    const int enabled = status.GetDTSEnableStatus();
    const int connected = status.GetRSXConnectStatus();
    if (enabled != m_transferEnabled || connected != m_transferConnected) {
        m_transferEnabled = enabled;
        m_transferConnected = connected;
        // Connected wins over the enable flag: connected gives 203 whatever the flag says, enabled
        // but not connected gives 205, and neither gives 204.
        ShowPicture(kTransferIcon, connected ? kRsxConnected : enabled ? kRsxNotConnected : kRsxDisabled);
        changes |= kTransferPart;
    }
    CActivityController* activities = CActivityController::GetInstance();
    // Passed on with every packet, changed or not, because CanPerformActivity decides from the
    // controller's copy and not from the status record.
    activities->SetActivityMask(status.GetOngoingActivityMask());
    activities->SetActiveAutoSampler(status.GetSampleIntroInUse());
    activities->SetAttachPrinterFlag(status.GetUseAttachedPrinterFlag());
    activities->SetWithCRDSModule(status.GetWithCRDSModule());
    return changes;
}

// The error box waits for the operator, so it gets a thread of its own and packets go on being
// handled meanwhile. Handle and text are captured by value, so the thread does not touch the
// dialog object. The thread is kept in m_errorThreads only if it started.
void COperatorPanelDlg::StartSystemErrorThread(const CString& text) {
    const HWND owner = GetSafeHwnd();
    platform::Thread thread(
        "COperatorPanelDlg::SystemErrorHandlerThreadProc",
        [owner, text] { return SystemErrorHandlerThreadProc(owner, text); }, platform::ThreadStart::Running,
        kNormalPriority);
    if (thread.IsValid()) {
        m_errorThreads.push_back(thread);
    }
}

DWORD COperatorPanelDlg::SystemErrorHandlerThreadProc(HWND owner, CString text) {
    try {
        ::MessageBox(owner, text, _T("TOC Q750 - ERROR"), MB_ICONSTOP | MB_TOPMOST);
        // Runs once the operator has closed the box, since MessageBox returns only then; the
        // speaker request is thus sent after the error was acknowledged. Its outcome is not looked
        // at.
        int result = 0;
        CString error, out1, out2, out3, out4, out5;
        CUICommunication::SendRequest(_T("CORE"), _T("SpeakerOFF"), 0, CString(), CString(), CString(),
                                      CString(), CString(), nullptr, nullptr, result, error, out1, out2, out3,
                                      out4, out5);
    } catch (...) {
        // No exception leaves the thread procedure; it ends as a file in the database folder, and
        // the thread still returns 0.
        WriteExceptionLog(_T("COperatorPanelDlg::SystemErrorHandlerThreadProc"),
                          _T("SystemErrorHandlerThreadException"));
    }
    return 0;
}
