/*
 * Drives one rotary autosampler page from two directions. A button click is looked up in
 * kOperations, its value is checked against kEdits if it has one, and code and parameter go out as
 * one Rotary_Maint request. What the device then does comes back separately: the rotary poller,
 * started last in OnInitDialog and stopped in OnCancel, feeds a status record that
 * OnLifeLineUpdate compares with the copies kept in the members and draws where it differs.
 * Control ids, table rows and array indexes are tied together, so the tables and the m_edits and
 * m_leds arrays have to change together.
 */
#include "operator_panel/maintenance/autosamplers/maint_rotary_as_dlg.h"

#include <algorithm>
#include <iterator>

#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"

namespace {

using panel_text::Text;

enum : UINT {
    kFirmware = 1373,
    kCurrentVial = 1387,
    kCurrentDepth = 1388,
    kFirstLed = 1409,
    kHelp = 1186,
    kAbort = 1390,
};

// An operation: its control, code, the edit whose text it sends (0: the
// fixed parameter), and its texts.
struct RotaryOperation {
    UINT control;
    int code;
    UINT edit;
    LPCTSTR parameter;
    UINT busy;
    UINT failure;
    bool busyTakesValue;
};
// The on and off buttons of a pair share one code and differ in the fixed parameter: 1370 sends
// code 10 with "1", 1369 sends code 10 with "0". A row with an edit leaves the parameter empty, as
// OnOperation fills it from the field. The last row has an edit but a busy text without a place
// for the value, hence its false.
constexpr RotaryOperation kOperations[] = {
    {1055, 1, 1052, _T(""), 1798, 1799, true},   {1048, 2, 1057, _T(""), 1800, 1801, true},
    {1051, 3, 0, _T(""), 57418, 57419, false},   {1390, 4, 0, _T(""), 57408, 57409, false},
    {1368, 5, 0, _T(""), 57357, 57366, false},   {1367, 6, 0, _T(""), 57356, 57365, false},
    {1366, 7, 0, _T(""), 57355, 57364, false},   {1050, 8, 0, _T(""), 2482, 2483, false},
    {1049, 9, 0, _T(""), 2480, 2481, false},     {1370, 10, 0, _T("1"), 57358, 57367, false},
    {1369, 10, 0, _T("0"), 2522, 2521, false},   {1372, 11, 0, _T("1"), 57362, 57369, false},
    {1371, 11, 0, _T("0"), 57361, 57370, false}, {1374, 12, 0, _T("1"), 57404, 57405, false},
    {1375, 12, 0, _T("0"), 57406, 57407, false}, {1389, 13, 1421, _T(""), 57410, 57411, false},
};

// The edits: id, keypad prompt, range and first value.
struct RotaryEdit {
    UINT id;
    UINT prompt;
    int minimum;
    int maximum;
    int initial;
};
// The row number is also the index into m_edits: DoDataExchange binds by it and OnOperation
// computes it back from the row found.
constexpr RotaryEdit kEdits[] = {{1052, 1674, 1, 90, 1}, {1057, 1675, 0, 100, 10}, {1421, 57415, 1, 10, 6}};

// The LEDs in the order of the status bits 0x0001 to 0x0100, then the error
// bits 0x1000, 0x2000, 0x4000 (which light the row from its right end).
constexpr UINT kLedOfBit[] = {1409, 1410, 1411, 1412, 1413, 1414, 1415, 1416, 1417};
// Bit 12 lights 1420, bit 13 lights 1419 and bit 14 lights 1418, so the array runs against the
// order of the ids.
constexpr UINT kErrorLeds[] = {1420, 1419, 1418};
constexpr WORD kCoverOff = 0x0002, kStirrerOn = 0x0200, kWashOn = 0x0400, kWasteOn = 0x0800;
constexpr BYTE kHiddenStatus = 0x01, kErrorWaiting = 0x08;
// A vial number that stands for the waste position and is shown as a word instead of a number.
constexpr WORD kWastePosition = 999;

enum : UINT {
    kCannotStart = 57427,
    kVialText = 57412,
    kWaste = 57414,
    kDepthText = 57413,
    kErrorFailed = 57420,
    kBusyVersion = 57371,
    kVersionText = 57403,
    kUnsupported = 57417,
    kVersionFailed = 57372,
    kVersionLoadFailed = 57518,
    kPollerFailed = 57416,
};

constexpr int kRotaryActivity = 32;
constexpr int kSupportedMajor = 2;

} // namespace

// The ranges are wider than the table: 1373, the firmware edit, lies inside the second one.
// OnOperation drops an id without a row, so a new button inside a range needs just its row in
// kOperations.
BEGIN_MESSAGE_MAP(CMaintRotaryASDlg, CGreyDialog)
ON_CONTROL_RANGE(BN_CLICKED, 1048, 1055, OnOperation)
ON_CONTROL_RANGE(BN_CLICKED, 1366, 1375, OnOperation)
ON_CONTROL_RANGE(BN_CLICKED, 1389, 1390, OnOperation)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

void CMaintRotaryASDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    for (std::size_t i = 0; i < m_edits.size(); ++i)
        DDX_Control(dx, static_cast<int>(kEdits[i].id), m_edits[i]);
    // The LED ids have to run without a gap from 1409 to 1420, since the id minus kFirstLed is the
    // index into m_leds here and in ShowStatus.
    for (std::size_t i = 0; i < m_leds.size(); ++i)
        DDX_Control(dx, static_cast<int>(kFirstLed + i), m_leds[i]);
}

BOOL CMaintRotaryASDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    if (RefuseOpening(*this, kRotaryActivity, kCannotStart))
        return FALSE;
    for (std::size_t i = 0; i < m_edits.size(); ++i)
        SetUpIntegerEdit(m_edits[i], kEdits[i].prompt, kEdits[i].minimum, kEdits[i].maximum,
                         kEdits[i].initial, 0xF0);
    static_cast<CEdit*>(GetDlgItem(kFirmware))->SetReadOnly(TRUE);
    // The poller has not been started at this point, so the page ends directly and not through
    // OnCancel, which would send a stop.
    if (LoadFirmwareVersion() != 0) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // Started after the edits are set up and the version is accepted, so the device polls for a
    // page that stays open.
    StartStopPoller(true);
    return TRUE;
}

int CMaintRotaryASDlg::LoadFirmwareVersion() {
    ShowMaintBusy(Text(kBusyVersion));
    const MaintAnswer answer = SendMaintRequest(_T("RotaryAs_GetVersion"), {});
    HideMaintBusy(this);
    if (answer.Failed()) {
        ShowFailure(kVersionFailed, MaintReason(answer.error, true));
        SetDlgItemText(kFirmware, Text(kVersionLoadFailed));
        // The sender's code is returned, not the device's result: with sent at 0 and a failed
        // result the page stays open and shows the load failure in the firmware field, while any
        // other sent value makes OnInitDialog end it.
        return answer.sent;
    }
    CString version;
    version.Format(Text(kVersionText), answer.out[0].GetString(), answer.out[1].GetString());
    int major = 0;
    // The first answer field must be a whole number from 0 to 99 and equal to 2. A "3", or text
    // that is no number, falls through to the unsupported message and -1, which ends the page.
    if (ParseAnswerNumber(answer.out[0], 0, 99, major) && major == kSupportedMajor) {
        SetDlgItemText(kFirmware, version);
        return 0;
    }
    ShowMaintError(Text(kUnsupported) + _T("\"") + version + _T("\""));
    return -1;
}

void CMaintRotaryASDlg::StartStopPoller(bool start) {
    const MaintAnswer answer =
        SendMaintRequest(_T("Rotary_StartStopPoller"), {start ? _T("1") : _T("0"), {}, {}, {}, {}});
    HideMaintBusy(this);
    if (answer.Failed())
        ShowFailure(kPollerFailed, MaintReason(answer.error, true));
}

void CMaintRotaryASDlg::OnCancel() {
    // Updates run on this thread: none is half done here.
    StartStopPoller(false);
    CGreyDialog::OnCancel();
}

int CMaintRotaryASDlg::SendMaintOperation(const CString& busyText, int code, const CString& parameter,
                                          CString& error) {
    // The right is checked before the busy text appears, so the early return has nothing to hide
    // again.
    if (!CheckMaintenanceRight())
        return 1;
    CString codeText;
    codeText.Format(_T("%d"), code);
    ShowMaintBusy(busyText);
    const MaintAnswer answer = SendMaintRequest(_T("Rotary_Maint"), {codeText, parameter, {}, {}, {}});
    HideMaintBusy(this);
    error = answer.error;
    return answer.Failed() ? -1 : 0;
}

// Expects a reason already passed through MaintReason; the format text has one place for it.
void CMaintRotaryASDlg::ShowFailure(UINT format, const CString& error) {
    CString text;
    text.Format(Text(format), error.GetString());
    SetForegroundWindow();
    ShowMaintError(text);
}

void CMaintRotaryASDlg::OnOperation(UINT id) {
    const auto* operation =
        std::find_if(std::begin(kOperations), std::end(kOperations),
                     [id](const RotaryOperation& candidate) { return candidate.control == id; });
    if (operation == std::end(kOperations))
        return;
    CString error, parameter = operation->parameter;
    CWnd* edit = operation->edit != 0 ? GetDlgItem(static_cast<int>(operation->edit)) : nullptr;
    if (edit == nullptr) {
        GetDlgItem(IDCANCEL)->SetFocus();
    } else {
        // The search relies on each non-zero edit in kOperations having a row in kEdits, as the
        // row found is used without a test for the end.
        const auto* setup =
            std::find_if(std::begin(kEdits), std::end(kEdits),
                         [operation](const RotaryEdit& e) { return e.id == operation->edit; });
        CIntegerEdit& field = m_edits[static_cast<std::size_t>(setup - std::begin(kEdits))];
        // The text as typed becomes the parameter; the parsed value serves the range check alone.
        // With "12" in edit 1052, button 1055 sends code 1 with "12" and puts the same text into
        // the busy message.
        field.GetWindowText(parameter);
        int value = 0;
        // Only a whole number within the range is sent.
        if (!ParseAnswerNumber(parameter, setup->minimum, setup->maximum, value)) {
            field.GetRangeMessage(error);
            ShowFailure(operation->failure, MaintReason(error));
            field.SetFocus();
            return;
        }
    }
    CString busy = Text(operation->busy);
    if (operation->busyTakesValue)
        busy.Format(Text(operation->busy), parameter.GetString());
    // Both 0 (accepted) and 1 (no maintenance right) end here without a failure message; -1 alone
    // goes on to report.
    if (SendMaintOperation(busy, operation->code, parameter, error) != -1)
        return;
    ShowFailure(operation->failure, MaintReason(error));
    if (edit != nullptr)
        edit->SetFocus();
}

LRESULT CMaintRotaryASDlg::OnLifeLineUpdate() {
    if (GetSafeHwnd() == nullptr)
        return 0;
    const RotaryAsInfo info = GetGlobalStatus().GetRotaryAutoSamplerInfo();
    // The record: status word, vial, needle depth, update mask, error counter.
    const BYTE mask = info.byStatus;
    const bool marked = mask != 0;
    // While the hidden bit is set m_status keeps its old value, so a change made meanwhile still
    // differs and is drawn once the bit clears. Any other bit in the mask forces a redraw even of
    // an equal status word.
    if ((mask & kHiddenStatus) == 0 && (info.wRegister1 != m_status || marked)) {
        m_status = info.wRegister1;
        ShowStatus(m_status);
    }
    // m_vial starts at 1024 and m_depth at 255, so a first record with other values is drawn even
    // without a mark.
    if (info.wRegister2 != m_vial || marked) {
        m_vial = info.wRegister2;
        CString vial;
        if (m_vial == kWastePosition)
            vial = Text(kWaste);
        else
            vial.Format(_T("%d"), static_cast<int>(m_vial));
        CString text;
        text.Format(Text(kVialText), vial.GetString());
        SetDlgItemText(kCurrentVial, text);
    }
    if (info.byRegister3 != m_depth || marked) {
        m_depth = info.byRegister3;
        CString text;
        text.Format(Text(kDepthText), static_cast<int>(m_depth));
        SetDlgItemText(kCurrentDepth, text);
    }
    // The device's next poll puts the counter back while keeping the error
    // mark: a mark newly seen also says a failure waits, as a packet with
    // the counted notice may have been missed.
    const bool counted = info.byUpdateCounter != m_errorCounter;
    const bool newMark = (mask & kErrorWaiting) != 0 && (m_lastMask & kErrorWaiting) == 0;
    // Both copies are stored before ShowLastError, so an update that arrives while its message is
    // open compares with this record and not with the one before.
    m_errorCounter = info.byUpdateCounter;
    m_lastMask = mask;
    if ((counted || newMark) && (mask & kErrorWaiting) != 0)
        ShowLastError();
    return 0;
}

void CMaintRotaryASDlg::ShowStatus(WORD status) {
    for (std::size_t bit = 0; bit < std::size(kLedOfBit); ++bit) {
        bool lit = (status >> bit & 1) != 0;
        // The cover bit says "off" while its LED is lit for the opposite: status 0x0000 lights LED
        // 1410 and 0x0002 darkens it.
        if ((1u << bit) == kCoverOff)
            lit = !lit;
        m_leds[kLedOfBit[bit] - kFirstLed].SetActive(lit ? TRUE : FALSE);
    }
    for (std::size_t i = 0; i < std::size(kErrorLeds); ++i)
        m_leds[kErrorLeds[i] - kFirstLed].SetActive((status >> (12 + i) & 1) != 0 ? TRUE : FALSE);
    const struct {
        WORD bit;
        UINT on;
        UINT off;
    } radios[] = {{kStirrerOn, 1374, 1375}, {kWashOn, 1370, 1369}, {kWasteOn, 1372, 1371}};
    // CheckDlgButton changes just the button it is given, so both buttons of a pair are set. With
    // status 0x0200, 1374 is checked and 1375 cleared.
    for (const auto& radio : radios) {
        const bool on = (status & radio.bit) != 0;
        CheckDlgButton(static_cast<int>(radio.on), on ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(static_cast<int>(radio.off), on ? BST_UNCHECKED : BST_CHECKED);
    }
}

void CMaintRotaryASDlg::ShowLastError() {
    const MaintAnswer answer = SendMaintRequest(_T("Rotary_GetLastError"), {});
    SetForegroundWindow();
    if (answer.Failed()) {
        ShowFailure(kErrorFailed, MaintReason(answer.error, true));
        return;
    }
    // Trimming makes an answer of blanks count as empty, which shows no message.
    CString text = answer.out[0];
    text.TrimRight();
    // Only the session that asked for the failed operation gets its text.
    if (!text.IsEmpty())
        ShowMaintError(text);
}

void CMaintRotaryASDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Maint-RotaryAS.html"), caption);
}
