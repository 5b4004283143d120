/*
 * Reads and sets the at-line valves, four analog outputs and four relays. Every change goes the
 * same way: the click gives an index or a mask, the activity check may refuse it, a request is
 * sent, and the controls are then redrawn from what the device answers and not from the click. The
 * valves need a single exchange for setting and reading, while outputs and relays are read back by
 * a second request. m_valveMask keeps the mask last shown, so that a refused valve change can be
 * undone on the screen.
 */
#include "operator_panel/maintenance/external_io/maint_at_line_dlg.h"

#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"

namespace {

using panel_text::Text;

enum : UINT {
    kFirstRelayOff = 1354,
    kFirstRelayOn = 1358,
    kLastRelayOn = 1361,
    kFirstValve = 1276,
    kLastValve = 1283,
    kAllValvesOff = 1352,
    kFirstSet = 1346,
    kLastSet = 1349,
    kHelp = 1186,
};
// Listed one by one because the ids do not run on. The position links the controls: Set button
// 1347 has index 1 and so belongs to edit 1295, which the device knows as output 2.
constexpr UINT kAnalogEdits[] = {1350, 1295, 1296, 1297};

enum : UINT {
    kCannotStart = 57428,
    kAnalogPrompt = 57350,
    kValveSetFailed = 2325,
    kBusyLoading = 1832,
    kValveReadFailed = 2326,
    kValveBothFailed = 2327,
    kBusyLoadAnalog = 57348,
    kAnalogReadFailed = 57346,
    kBusySetAnalog = 57349,
    kAnalogSetFailed = 57347,
    kBusySetRelay = 57352,
    kRelaySetFailed = 57354,
    kBusyLoadRelays = 57351,
    kRelayReadFailed = 57353,
};

constexpr int kAtLineActivity = 34;
// kReadOnly goes into ExchangeValveMask and kFailedMask comes out of it. With all eight valve bits
// set, 255 makes ShowValveMask clear every radio, so a failed exchange shows no state at all.
constexpr int kReadOnly = 0xFFFF, kFailedMask = 255;

void ShowFailure(UINT format, const CString& reason) {
    CString text;
    text.Format(Text(format), MaintReason(reason, true).GetString());
    ShowMaintError(text);
}

} // namespace

BEGIN_MESSAGE_MAP(CMaintAtLineDlg, CGreyDialog)
ON_CONTROL_RANGE(BN_CLICKED, kFirstValve, kLastValve, OnValve)
ON_CONTROL_RANGE(BN_CLICKED, kAllValvesOff, kAllValvesOff, OnValve)
ON_CONTROL_RANGE(BN_CLICKED, kFirstSet, kLastSet, OnSetAnalog)
ON_CONTROL_RANGE(BN_CLICKED, kFirstRelayOff, kLastRelayOn, OnRelay)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

void CMaintAtLineDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    for (std::size_t i = 0; i < m_analogEdits.size(); ++i)
        DDX_Control(dx, static_cast<int>(kAnalogEdits[i]), m_analogEdits[i]);
}

BOOL CMaintAtLineDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    if (RefuseOpening(*this, kAtLineActivity, kCannotStart))
        return FALSE;
    for (std::size_t i = 0; i < m_analogEdits.size(); ++i) {
        CString prompt;
        prompt.Format(Text(kAnalogPrompt), static_cast<int>(i + 1));
        m_analogEdits[i].SetKeypadPrompt(prompt);
        m_analogEdits[i].SetRange(0, 100);
    }
    int mask = kReadOnly;
    // The return value is not needed: after a failure the mask is 255, which the next call shows
    // as no selection.
    ExchangeValveMask(mask);
    ShowValveMask(mask);
    LoadAnalogOutputs();
    int relays = 0;
    const int read = LoadRelayMask(relays);
    ShowRelayMask(relays, read != 0);
    return TRUE;
}

void CMaintAtLineDlg::AfterRequest() {
    HideMaintBusy(this);
    if (CWnd* close = GetDlgItem(IDCANCEL); close != nullptr)
        close->SetFocus();
}

// One command serves both uses: an empty argument only reads, a number sets the valves first.
// Right and activity are checked for a change only, and a refusal there returns with the mask
// still holding the requested value, which is how OnValve tells it from a failed exchange.
int CMaintAtLineDlg::ExchangeValveMask(int& mask) {
    CString argument;
    if (mask != kReadOnly) {
        if (!CheckMaintenanceRight()) {
            GetDlgItem(IDCANCEL)->SetFocus();
            return -1;
        }
        CString refusal;
        if (const int refused = CanPerformActivity(kAtLineActivity, refusal); refused != 0) {
            CString text;
            text.Format(Text(kValveSetFailed), refusal.GetString());
            ShowMaintError(text);
            GetDlgItem(IDCANCEL)->SetFocus();
            return refused;
        }
        argument.Format(_T("%d"), mask);
    }
    ShowMaintBusy(Text(kBusyLoading));
    const MaintAnswer answer = SendMaintRequest(_T("ExchangeAtLineValveMask"), {argument, {}, {}, {}, {}});
    AfterRequest();
    int now = 0;
    if (!answer.Failed() && ParseAnswerNumber(answer.out[0], 0, 0xFFFF, now)) {
        mask = now;
        return 0;
    }
    mask = kFailedMask;
    // Result 1 is reported as a failed set and result 2 as a failed read. Result 0 lands here when
    // the answer arrived but its mask could not be read, which also counts as a failed read.
    const UINT format = answer.sent != 0                           ? kValveBothFailed
                        : answer.result == 1                       ? kValveSetFailed
                        : answer.result == 2 || answer.result == 0 ? kValveReadFailed
                                                                   : kValveBothFailed;
    ShowFailure(format, answer.error);
    return -1;
}

// Mask 4 checks valve radio 1278 alone and mask 0 checks All off. Mask 5 would check two radios,
// so all are cleared again. Bits above the eighth have no radio, but they keep All off unchecked.
void CMaintAtLineDlg::ShowValveMask(int mask) {
    m_valveMask = mask;
    int checked = 0;
    for (UINT id = kFirstValve; id <= kLastValve; ++id) {
        const bool on = (mask >> (id - kFirstValve) & 1) != 0;
        CheckDlgButton(static_cast<int>(id), on ? BST_CHECKED : BST_UNCHECKED);
        checked += on ? 1 : 0;
    }
    CheckDlgButton(kAllValvesOff, mask == 0 ? BST_CHECKED : BST_UNCHECKED);
    checked += mask == 0 ? 1 : 0;
    // Only one open valve, or all closed, is a state the radios can show.
    if (checked >= 2) {
        for (UINT id = kFirstValve; id <= kLastValve; ++id)
            CheckDlgButton(static_cast<int>(id), BST_UNCHECKED);
        CheckDlgButton(kAllValvesOff, BST_UNCHECKED);
    }
}

void CMaintAtLineDlg::OnValve(UINT id) {
    // Id 1279 gives 1 << 3, which is 8. A request is thus 0 or a single bit and cannot be mistaken
    // for kFailedMask.
    int mask = id == kAllValvesOff ? 0 : 1 << (id - kFirstValve);
    const int before = m_valveMask;
    const int sent = ExchangeValveMask(mask);
    // A change that was not sent shows what the valves were.
    ShowValveMask(sent == 0 || mask == kFailedMask ? mask : before);
}

int CMaintAtLineDlg::LoadAnalogOutputs() {
    ShowMaintBusy(Text(kBusyLoadAnalog));
    const MaintAnswer answer = SendMaintRequest(_T("GetAnalogOutputValues"), {});
    AfterRequest();
    if (answer.Failed()) {
        ShowFailure(kAnalogReadFailed, answer.error);
        return -1;
    }
    // Each output is judged by itself: one unreadable value shows dashes and the others still
    // appear. After a failed request the edits keep their contents.
    for (std::size_t i = 0; i < m_analogEdits.size(); ++i) {
        int percent = 0;
        if (ParseAnswerNumber(answer.out[i], 0, 100, percent))
            m_analogEdits[i].SetInt(percent);
        else
            m_analogEdits[i].SetWindowText(_T("--"));
    }
    return 0;
}

void CMaintAtLineDlg::OnSetAnalog(UINT id) {
    SetAnalogOutput(static_cast<int>(id - kFirstSet));
}

// A refusal, a value out of range and a device error all end in the one message at the bottom,
// with reason holding whichever applied.
void CMaintAtLineDlg::SetAnalogOutput(int index) {
    CString reason;
    if (CanPerformActivity(kAtLineActivity, reason) == 0) {
        CIntegerEdit& edit = m_analogEdits[static_cast<std::size_t>(index)];
        CString text;
        edit.GetWindowText(text);
        int percent = 0;
        // Only a whole number of percent within the range leaves the panel.
        if (!ParseAnswerNumber(text, 0, 100, percent)) {
            edit.GetRangeMessage(reason);
        } else {
            CString output, value;
            output.Format(_T("%d"), index + 1);
            value.Format(_T("%d"), percent);
            ShowMaintBusy(Text(kBusySetAnalog));
            const MaintAnswer answer =
                SendMaintRequest(_T("SetAnalogOutputValues"), {output, value, {}, {}, {}});
            AfterRequest();
            if (!answer.Failed()) {
                // Reads all four outputs back, so a number typed into another edit but not yet set
                // is replaced by the device's value.
                LoadAnalogOutputs();
                return;
            }
            reason = answer.error;
        }
    }
    ShowFailure(kAnalogSetFailed, reason);
}

void CMaintAtLineDlg::OnRelay(UINT id) {
    // Id 1356 is the Off radio and 1360 the On radio of the same relay, index 2.
    const bool on = id >= kFirstRelayOn;
    SetRelay(static_cast<int>(id - (on ? kFirstRelayOn : kFirstRelayOff)), on);
}

void CMaintAtLineDlg::SetRelay(int index, bool on) {
    CString reason;
    if (CanPerformActivity(kAtLineActivity, reason) == 0) {
        CString relay;
        // Relays are counted from 0 in the request, unlike the analog outputs, which are sent from
        // 1.
        relay.Format(_T("%d"), index);
        ShowMaintBusy(Text(kBusySetRelay));
        const MaintAnswer answer =
            SendMaintRequest(_T("SetOutputRelay"), {relay, on ? _T("1") : _T("0"), {}, {}, {}});
        AfterRequest();
        if (!answer.Failed()) {
            int mask = 0;
            const int read = LoadRelayMask(mask);
            ShowRelayMask(mask, read != 0);
            return;
        }
        reason = answer.error;
    }
    ShowFailure(kRelaySetFailed, reason);
}

int CMaintAtLineDlg::LoadRelayMask(int& mask) {
    ShowMaintBusy(Text(kBusyLoadRelays));
    const MaintAnswer answer = SendMaintRequest(_T("GetOutputRelayMask"), {});
    AfterRequest();
    if (answer.Failed() || !ParseAnswerNumber(answer.out[0], 0, 0xFFFF, mask)) {
        ShowFailure(kRelayReadFailed, answer.error);
        return -1;
    }
    return 0;
}

// Mask 5 shows relays 0 and 2 as on and 1 and 3 as off. After a failed read both radios of each
// relay are cleared, so an unknown state does not look like off.
void CMaintAtLineDlg::ShowRelayMask(int mask, bool failed) {
    for (int i = 0; i < 4; ++i) {
        const bool on = (mask >> i & 1) != 0;
        CheckDlgButton(static_cast<int>(kFirstRelayOn) + i, !failed && on ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(static_cast<int>(kFirstRelayOff) + i, !failed && !on ? BST_CHECKED : BST_UNCHECKED);
    }
}

void CMaintAtLineDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Maint-AtLine.html"), caption);
}
