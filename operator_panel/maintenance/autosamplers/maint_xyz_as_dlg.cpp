/*
 * Turns each button of the XYZ autosampler page into one request and waits for its answer; no
 * status updates are received here. Moves with a value go through MoveWithValue, which reads and
 * checks the field named by a kMoves row, and the others through PlainOperation. Both end in
 * SendXYZCommand, which checks the maintenance right, shows the busy text around the request and
 * folds the outcome into one number. Below 0 the caller reports the failure.
 */
#include "operator_panel/maintenance/autosamplers/maint_xyz_as_dlg.h"

#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"

namespace {

using panel_text::Text;

enum : UINT {
    kFirmware = 1228,
    kInitialize = 1056,
    kWashVial = 1053,
    kPumpOn = 1199,
    kPumpOff = 1054,
    kSampleVial = 1055,
    kStdVial = 1058,
    kNeedleDepth = 1048,
    kHelp = 1186,
};

// The operations that carry a value: their edit, its set-up, the command and texts.
struct XyzMove {
    UINT edit;
    UINT prompt;
    int minimum;
    int maximum;
    int initial;
    LPCTSTR command;
    UINT busy;
    UINT failure;
};
// The row order is fixed by the callers: OnMoveToSampleVial passes 0, OnMoveToStdVial 1 and
// OnMoveToNeedleDepth 2, and m_edits uses the same index. The two vial moves share failure text
// 1799.
constexpr XyzMove kMoves[] = {
    {1052, 1676, 1, 96, 1, _T("XYZAs_MoveToSampleVial"), 1798, 1799},
    {1059, 2529, 1, 16, 1, _T("XYZAs_MoveToStdVial"), 2530, 1799},
    {1057, 1677, 0, 100, 10, _T("XYZAs_MoveToNeedleDepth"), 1800, 1801},
};

constexpr int kXyzActivity = 9;
constexpr UINT kCannotStart = 57429, kInitializeCommand = 57613, kBusyVersion = 1808, kVersionFailed = 1809;

} // namespace

BEGIN_MESSAGE_MAP(CMaintXYZASDlg, CGreyDialog)
ON_BN_CLICKED(kSampleVial, OnMoveToSampleVial)
ON_BN_CLICKED(kStdVial, OnMoveToStdVial)
ON_BN_CLICKED(kNeedleDepth, OnMoveToNeedleDepth)
ON_BN_CLICKED(kPumpOn, OnWashPumpOn)
ON_BN_CLICKED(kPumpOff, OnWashPumpOff)
ON_BN_CLICKED(kWashVial, OnMoveToWashVial)
ON_BN_CLICKED(kInitialize, OnInitialize)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

void CMaintXYZASDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    for (std::size_t i = 0; i < m_edits.size(); ++i)
        DDX_Control(dx, static_cast<int>(kMoves[i].edit), m_edits[i]);
}

BOOL CMaintXYZASDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    if (RefuseOpening(*this, kXyzActivity, kCannotStart))
        return FALSE;
    for (std::size_t i = 0; i < m_edits.size(); ++i)
        SetUpIntegerEdit(m_edits[i], kMoves[i].prompt, kMoves[i].minimum, kMoves[i].maximum,
                         kMoves[i].initial, 0x50);
    // The outcome is not looked at: a version that cannot be read gives a message and leaves the
    // page usable.
    LoadFirmwareVersion();
    return TRUE;
}

int CMaintXYZASDlg::SendXYZCommand(const CString& busyText, LPCTSTR command, const CString& parameter,
                                   CString& error) {
    if (!CheckMaintenanceRight())
        return 1;
    ShowMaintBusy(busyText);
    const MaintAnswer answer = SendMaintRequest(command, {parameter, {}, {}, {}, {}});
    // Hidden before the result is judged, so the busy text is gone when a caller shows its failure
    // message.
    HideMaintBusy(this);
    error = answer.error;
    // A positive device result counts as success.
    return answer.sent < 0 || answer.result < 0 ? -1 : answer.sent;
}

// Takes the raw error and applies MaintReason itself, so callers must not do so first.
void CMaintXYZASDlg::ShowFailure(UINT failureText, const CString& error) {
    CString text;
    text.Format(Text(failureText), MaintReason(error).GetString());
    SetForegroundWindow();
    ShowMaintError(text);
}

void CMaintXYZASDlg::MoveWithValue(int index) {
    const XyzMove& move = kMoves[index];
    CIntegerEdit& edit = m_edits[static_cast<std::size_t>(index)];
    CString text, error;
    edit.GetWindowText(text);
    // The number is needed for the check alone; the command carries the field's text. For the
    // sample vial "96" is sent, while "97" gets the range message and no request.
    int value = 0;
    // Only a whole number within the range is sent: an empty field is none.
    if (!ParseAnswerNumber(text, move.minimum, move.maximum, value)) {
        edit.GetRangeMessage(error);
    } else {
        CString busy;
        busy.Format(Text(move.busy), text.GetString());
        if (SendXYZCommand(busy, move.command, text, error) >= 0)
            return;
    }
    // Reached by an entry out of range as well as by a failed request; either way the focus
    // returns to the field so that the value can be corrected.
    ShowFailure(move.failure, error);
    edit.SetFocus();
}

// A switch such as the wash pump uses one command with "1" or "0" as parameter; commands that need
// none pass an empty text.
void CMaintXYZASDlg::PlainOperation(UINT busyText, LPCTSTR command, LPCTSTR parameter, UINT failureText) {
    CString error;
    if (SendXYZCommand(Text(busyText), command, parameter, error) < 0)
        ShowFailure(failureText, error);
}

void CMaintXYZASDlg::OnWashPumpOn() {
    PlainOperation(1802, _T("XYZAs_RunWashPump"), _T("1"), 1803);
}

void CMaintXYZASDlg::OnWashPumpOff() {
    PlainOperation(2522, _T("XYZAs_RunWashPump"), _T("0"), 2521);
}

void CMaintXYZASDlg::OnMoveToWashVial() {
    PlainOperation(1804, _T("XYZAs_MoveToWashVial"), _T(""), 1805);
}

void CMaintXYZASDlg::OnInitialize() {
    // The command name comes from the text table, so that entry is part of the protocol and not
    // just wording. The local string keeps the pointer valid until PlainOperation returns.
    const CString command = Text(kInitializeCommand);
    PlainOperation(2337, command.GetString(), _T(""), 2338);
}

void CMaintXYZASDlg::LoadFirmwareVersion() {
    ShowMaintBusy(Text(kBusyVersion));
    const MaintAnswer answer = SendMaintRequest(_T("XYZAs_GetVerInfo"), {});
    HideMaintBusy(this);
    if (answer.sent < 0 || answer.result < 0) {
        CString text;
        text.Format(Text(kVersionFailed), MaintReason(answer.error).GetString());
        ShowMaintError(text);
    } else if (answer.result == 0) {
        SetDlgItemText(kFirmware, answer.out[0]);
    }
}

void CMaintXYZASDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Maint-XYZAS.html"), caption);
}
