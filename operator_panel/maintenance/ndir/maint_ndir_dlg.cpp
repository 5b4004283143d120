/*
 * Shows the detector's state from the global status record and sends the valve and auto-zero
 * commands. OnInitDialog asks for the firmware version once; after that each OnLifeLineUpdate
 * compares the record with the values last shown and rewrites only the fields that changed. A
 * command first asks CanPerformActivity, then sends its request, and a refusal or failure ends in
 * a message. The valve buttons are changed by both paths: by the status mask when it changes, and
 * by OnValveRadio after a touch.
 */
#include "operator_panel/maintenance/ndir/maint_ndir_dlg.h"

#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"

namespace {

using panel_text::Text;

enum : UINT {
    kFirmware = 1173,
    kSignal = 1246,
    kAutoZero = 1251,
    kValve1Off = 1182,
    kValve2Off = 1183,
    kValve1On = 1187,
    kValve2On = 1188,
    kHelp = 1257,
};
// The index ties this array to kReadingFormats, to m_readings and to the list of values in
// OnLifeLineUpdate; a change of order has to be made in all of them.
constexpr UINT kReadings[] = {1247, 1248, 1249, 1250};
constexpr const TCHAR* kReadingFormats[] = {_T("%.1f"), _T("%.1f"), _T("%.2f"), _T("%.2f")};

enum : UINT {
    kBusyValve = 1736,
    kValveFailed = 1735,
    kAutoZeroRefused = 57895,
    kMacroFailed = 57894,
    kFirmwareFailed = 58650,
};

constexpr int kDetectorActivity = 47;
constexpr WORD kValve1Bit = 0x20, kValve2Bit = 0x40;

} // namespace

BEGIN_MESSAGE_MAP(CMaintNDIRDlg, CGreyDialog)
ON_CONTROL_RANGE(BN_CLICKED, kValve1Off, kValve2Off, OnValveRadio)
ON_CONTROL_RANGE(BN_CLICKED, kValve1On, kValve2On, OnValveRadio)
ON_BN_CLICKED(kAutoZero, OnAutoZero)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

BOOL CMaintNDIRDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    // The zeros match the start values of m_readings. A first reading of 0 counts as unchanged and
    // is not written, yet the field already shows it, with the same number of decimals.
    for (std::size_t i = 0; i < std::size(kReadings); ++i)
        SetDlgItemText(static_cast<int>(kReadings[i]), i < 2 ? _T("0.0") : _T("0.00"));
    const MaintAnswer answer = SendMaintRequest(_T("GetSkateOkapiDetectorFirmwareVer"), {});
    if (answer.Failed()) {
        CString text;
        text.Format(Text(kFirmwareFailed), MaintReason(answer.error, true).GetString());
        ShowMaintError(text);
    } else {
        m_firmware = answer.out[0];
    }
    SetDlgItemText(kFirmware, m_firmware);
    return TRUE;
}

// The page fills the slot before DoModal creates the window, so an update can come while there is
// no window or it is not yet visible.
LRESULT CMaintNDIRDlg::OnLifeLineUpdate() {
    if (GetSafeHwnd() == nullptr || !IsWindowVisible())
        return 0;
    const CTOCStatusStruct& status = GetGlobalStatus();
    // While the mask stays the same the radio buttons are left alone, so a state set by
    // OnValveRadio is not drawn over by each packet.
    if (const WORD mask = status.GetSkateOkapiDetectorStatusMask(); mask != m_statusMask) {
        m_statusMask = mask;
        ShowValves(mask);
    }
    const float readings[] = {
        status.GetSkateOkapiDetectorRelativeHumidity(), status.GetSkateOkapiDetectorCellPressure(),
        status.GetSkateOkapiDetectorDetectorTemp(), status.GetSkateOkapiDetectorGasTemp()};
    for (std::size_t i = 0; i < std::size(kReadings); ++i) {
        if (readings[i] == m_readings[i])
            continue;
        m_readings[i] = readings[i];
        CString text;
        text.Format(kReadingFormats[i], static_cast<double>(readings[i]));
        SetDlgItemText(static_cast<int>(kReadings[i]), text);
    }
    // m_signal starts without a value, which differs from every number, so the first signal is
    // written even when it is 0.
    if (const WORD signal = status.GetCO2DetectorSignal(); signal != m_signal) {
        m_signal = signal;
        CString text;
        text.Format(_T("%d"), static_cast<int>(signal));
        SetDlgItemText(kSignal, text);
    }
    return 0;
}

// Both buttons of a pair are set explicitly, one always the reverse of the other. A mask of 0x40
// shows valve 1 off and valve 2 on.
void CMaintNDIRDlg::ShowValves(WORD mask) {
    const bool valve1 = (mask & kValve1Bit) != 0, valve2 = (mask & kValve2Bit) != 0;
    CheckDlgButton(kValve1On, valve1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kValve1Off, valve1 ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(kValve2On, valve2 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kValve2Off, valve2 ? BST_UNCHECKED : BST_CHECKED);
}

// The device counts the valves from 0. Touching 1188 gives on, valve 1 and the partner 1183, so
// the request carries "1" and "1".
void CMaintNDIRDlg::OnValveRadio(UINT id) {
    const bool on = id == kValve1On || id == kValve2On;
    const int valve = id == kValve1On || id == kValve1Off ? 0 : 1;
    const UINT other = valve == 0 ? (on ? kValve1Off : kValve1On) : (on ? kValve2Off : kValve2On);
    // Read before the request, as the partner still shows the state from before the touch and is
    // what a failure has to bring back.
    const UINT otherBefore = IsDlgButtonChecked(static_cast<int>(other));
    // Holds either the refusal or the request's error, so both cases share the one message below.
    CString reason;
    bool done = false;
    if (CanPerformActivity(kDetectorActivity, reason) == 0) {
        CString valveText;
        valveText.Format(_T("%d"), valve);
        ShowMaintBusy(Text(kBusyValve));
        const MaintAnswer answer = SendMaintRequest(_T("SetSkateOkapiDetectorValve"),
                                                    {valveText, on ? _T("1") : _T("0"), {}, {}, {}});
        HideMaintBusy(this);
        done = !answer.Failed();
        reason = answer.error;
    }
    if (done) {
        CheckDlgButton(static_cast<int>(id), BST_CHECKED);
        CheckDlgButton(static_cast<int>(other), BST_UNCHECKED);
        return;
    }
    CString text;
    text.Format(Text(kValveFailed), MaintReason(reason).GetString());
    ShowMaintError(text);
    // With the valve off and On touched, the partner was checked: it is checked again and the
    // touched button cleared. If the partner was clear, the valve was already on and the touched
    // button stays checked.
    CheckDlgButton(static_cast<int>(other), otherBefore);
    CheckDlgButton(static_cast<int>(id), otherBefore == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
}

void CMaintNDIRDlg::OnAutoZero() {
    CString refusal;
    if (CanPerformActivity(kDetectorActivity, refusal) != 0) {
        CString text;
        text.Format(Text(kAutoZeroRefused), refusal.GetString());
        ShowMaintError(text);
        return;
    }
    // This request runs without the busy window, and success shows nothing; only a failure brings
    // a message.
    const MaintAnswer answer = SendMaintRequest(_T("SkateOkapiDetectorRunMacro"), {});
    if (answer.Failed()) {
        CString text;
        text.Format(Text(kMacroFailed), MaintReason(answer.error).GetString());
        ShowMaintError(text);
    }
}

void CMaintNDIRDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Maint-NDIR.html"), caption);
}
