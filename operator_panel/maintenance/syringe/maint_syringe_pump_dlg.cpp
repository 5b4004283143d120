/*
 * Operates the pump by single requests, each sent while a busy notice is shown. The valve, move
 * and prime handlers share one path: check the maintenance right, ask whether the activity may
 * run, send the command, then read the device back so that the page shows its answer and not the
 * value asked for. A refusal and a failed command both end in one reason text, shown by
 * ShowFailure. The syringe change differs: it opens a wizard between a start and an end request to
 * the device.
 */
#include "operator_panel/maintenance/syringe/maint_syringe_pump_dlg.h"

#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/maintenance/syringe/maint_syringe_change_dlg.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "shared_types/records/enums.h"
#include "shared_types/status/activity_controller.h"

namespace {

using panel_text::Text;

enum : UINT {
    kPortText = 1131,
    kClockwise = 1107,
    kCurrent = 1067,
    kDesired = 1068,
    kGo = 1069,
    kPrimeCombo = 1070,
    kPrime = 1071,
    kHelp = 1186,
    kChangeSyringe = 1226,
};
// The buttons of ports 1 to 8 ("A" to "H").
constexpr UINT kPortButtons[] = {1059, 1060, 1063, 1064, 1065, 1062, 1061, 1066};

enum : UINT {
    kPositionPrompt = 1794,
    kBusyValveRead = 1793,
    kBusyPositionRead = 1792,
    kBusyValve = 1790,
    kBusyPosition = 1789,
    kBusyPrime = 1797,
    kCannotOpen = 57909,
    kGasSaver = 57910,
    kStatusFailed = 2435,
    kValveFailed = 1782,
    kValveReadFailed = 1788,
    kPositionFailed = 1783,
    kPositionReadFailed = 1787,
    kPrimeFailed = 1796,
    kChangeStartFailed = 57433,
    kChangeEndFailed = 57434,
    kBusyChangeStart = 57435,
    kBusyChangeEnd = 57436,
};

// The valve, move and prime requests repeat their activity number as text, "35" or "37"; those
// literals must stay equal to the numbers checked here before sending.
constexpr int kSyringeActivity = 35, kPrimeActivity = 37, kChangeActivity = 36, kGasSaverActivity = 58;
// Limits the edits, the position typed by the operator and the position accepted from the device.
constexpr int kMaxPosition = 48000;

// A text id for the list and the number that ManualPrime receives for it.
struct PrimeItem {
    UINT text;
    int type;
};
// The order is that of the list, and the first entry is the one preselected. It has type 5 and is
// not subject to the wet chemistry filter, so it is present in either mode.
constexpr PrimeItem kPrimes[] = {{2191, 5}, {1563, 0}, {1564, 1}, {1566, 3}, {1455, 4}};
constexpr int kPersulfate = 1;

} // namespace

BEGIN_MESSAGE_MAP(CMaintSyringePumpDlg, CGreyDialog)
ON_CONTROL_RANGE(BN_CLICKED, 1059, 1066, OnValve)
ON_BN_CLICKED(kGo, OnGo)
ON_BN_CLICKED(kPrime, OnPrime)
ON_BN_CLICKED(kChangeSyringe, OnChangeSyringe)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

void CMaintSyringePumpDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kCurrent, m_current);
    DDX_Control(dx, kDesired, m_desired);
    DDX_Control(dx, kPrimeCombo, m_prime);
}

BOOL CMaintSyringePumpDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    // Checked before any request goes to the pump: while activity 58 runs, the page shows why it
    // cannot open and ends at once.
    if (CActivityController::GetInstance()->IsExecutingActivity(
            static_cast<CActivityController::ACTIVITY_MASK>(kGasSaverActivity)) != 0) {
        CString text;
        text.Format(Text(kCannotOpen), Text(kGasSaver).GetString());
        ShowMaintError(text);
        EndDialog(IDCANCEL);
        return FALSE;
    }
    CheckRadioButton(kClockwise, kClockwise + 1, kClockwise);
    m_desired.SetKeypadPrompt(Text(kPositionPrompt));
    // The zero in the current position is only a start value; LoadStatus below replaces it with
    // the device's answer or with dashes.
    for (CIntegerEdit* edit : {&m_desired, &m_current}) {
        edit->SetRange(0, kMaxPosition);
        edit->SetInt(0);
    }
    m_desired.ModifyFlags(0x50, 0);
    // Type 1 is offered only in wet chemistry mode. List positions therefore differ between modes,
    // and the type travels as item data instead of being derived from the selection index.
    for (const PrimeItem& item : kPrimes)
        if (item.type != kPersulfate || GetDeviceOxidationMode() == OXIDATION_MODE_WET_CHEMISTRY)
            ComboAddItemById(m_prime, item.text, static_cast<DWORD>(item.type));
    m_prime.SetCurSel(0);
    LoadStatus();
    SetForegroundWindow();
    return TRUE;
}

// Returns -1 only when sending failed or the result is negative. A positive result returns 0 and
// leaves the shown port as it was.
int CMaintSyringePumpDlg::LoadValveState(CString& error) {
    ShowMaintBusy(Text(kBusyValveRead));
    const MaintAnswer answer = SendMaintRequest(_T("GetSyringeValveState"), {});
    HideMaintBusy(this);
    if (answer.sent < 0 || answer.result < 0) {
        SetDlgItemText(kPortText, _T("--"));
        error = MaintReason(answer.error);
        return -1;
    }
    if (answer.result == 0) {
        // Port 3 becomes 'A' + 3 - 1, the letter C. An answer outside 1 to 8 shows dashes but does
        // not count as a failure.
        int port = 0;
        // Only ports 1 to 8 have a letter.
        if (ParseAnswerNumber(answer.out[0], 1, 8, port))
            SetDlgItemText(kPortText, CString(static_cast<TCHAR>(_T('A') + port - 1)));
        else
            SetDlgItemText(kPortText, _T("--"));
    }
    return 0;
}

// Stricter than the valve read: an answer that is not a number from 0 to 48000 is a failure as
// well, with dashes in the field. The number is parsed only as a check; the device's own text is
// what gets shown.
int CMaintSyringePumpDlg::LoadPlungerPosition(CString& error) {
    ShowMaintBusy(Text(kBusyPositionRead));
    const MaintAnswer answer = SendMaintRequest(_T("GetSyringePumpCurPosition"), {});
    HideMaintBusy(this);
    int position = 0;
    if (answer.sent < 0 || answer.result < 0 ||
        (!answer.Failed() && !ParseAnswerNumber(answer.out[0], 0, kMaxPosition, position))) {
        m_current.SetWindowText(_T("--"));
        error = MaintReason(answer.error, true);
        return -1;
    }
    if (!answer.Failed())
        m_current.SetWindowText(answer.out[0]);
    return 0;
}

void CMaintSyringePumpDlg::LoadStatus() {
    CString valveError, positionError;
    // Both reads are made even if the first fails, so the operator gets one message with both
    // reasons. A read that succeeded adds an empty string.
    const int valve = LoadValveState(valveError);
    const int position = LoadPlungerPosition(positionError);
    if (valve != 0 || position != 0)
        ShowMaintError(Text(kStatusFailed) + valveError + positionError);
}

// The text behind the format id must hold exactly one string placeholder, which takes the reason.
void CMaintSyringePumpDlg::ShowFailure(UINT format, const CString& reason) {
    CString text;
    text.Format(Text(format), reason.GetString());
    SetForegroundWindow();
    ShowMaintError(text);
}

void CMaintSyringePumpDlg::OnValve(UINT id) {
    // The button ids do not follow the port order, so the port is looked up and not calculated: id
    // 1062 is port 6, although it is the fourth id of the range.
    for (int port = 1; port <= 8; ++port)
        if (kPortButtons[port - 1] == id)
            SetValvePort(port);
}

void CMaintSyringePumpDlg::SetValvePort(int port) {
    if (!CheckMaintenanceRight())
        return;
    // Filled by the refusal of CanPerformActivity or, further down, by the error of the request;
    // both reach the same message at the end.
    CString reason;
    if (CanPerformActivity(kSyringeActivity, reason) == 0) {
        CString portText;
        portText.Format(_T("%d"), port);
        ShowMaintBusy(Text(kBusyValve));
        // The second argument is the turning direction: "0" when the clockwise button is checked,
        // otherwise "1".
        const MaintAnswer answer = SendMaintRequest(
            _T("SetSyringeValveState"),
            {portText, IsDlgButtonChecked(kClockwise) == BST_CHECKED ? _T("0") : _T("1"), {}, _T("35"), {}});
        HideMaintBusy(this);
        if (!answer.Failed()) {
            CString error;
            // The valve has already moved here, so a failed read gets its own message and not that
            // of a failed move.
            if (LoadValveState(error) != 0)
                ShowFailure(kValveReadFailed, error);
            return;
        }
        reason = answer.error;
    }
    ShowFailure(kValveFailed, MaintReason(reason));
}

void CMaintSyringePumpDlg::OnGo() {
    if (!CheckMaintenanceRight())
        return;
    CString reason;
    if (CanPerformActivity(kSyringeActivity, reason) == 0) {
        CString text;
        m_desired.GetWindowText(text);
        int position = 0;
        // A position such as 48001, or text that is no number, is refused here with the edit's
        // range message, and nothing is sent.
        if (!ParseAnswerNumber(text, 0, kMaxPosition, position)) {
            m_desired.GetRangeMessage(reason);
        } else {
            ShowMaintBusy(Text(kBusyPosition));
            const MaintAnswer answer =
                SendMaintRequest(_T("SetSyringePumpPosition"), {text, {}, {}, _T("35"), {}});
            HideMaintBusy(this);
            if (!answer.Failed()) {
                CString error;
                // As with the valve, the move succeeded, so only the read is reported as failed.
                if (LoadPlungerPosition(error) != 0)
                    ShowFailure(kPositionReadFailed, error);
                return;
            }
            reason = answer.error;
        }
    }
    ShowFailure(kPositionFailed, MaintReason(reason));
}

void CMaintSyringePumpDlg::OnPrime() {
    if (!CheckMaintenanceRight())
        return;
    CString reason;
    if (CanPerformActivity(kPrimeActivity, reason) == 0) {
        CString type;
        // The selected item's data is the prime type, sent as decimal text.
        type.Format(_T("%d"), static_cast<int>(ComboGetSelectedData(m_prime)));
        ShowMaintBusy(Text(kBusyPrime));
        const MaintAnswer answer = SendMaintRequest(_T("ManualPrime"), {type, {}, {}, _T("37"), {}});
        HideMaintBusy(this);
        if (!answer.Failed()) {
            // Both values are read again after a prime, not just one as after a valve turn or a
            // plunger move.
            LoadStatus();
            return;
        }
        reason = answer.error;
    }
    ShowFailure(kPrimeFailed, MaintReason(reason));
    // Returns the focus to the button so that the prime can be tried again.
    GetDlgItem(kPrime)->SetFocus();
}

void CMaintSyringePumpDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Maint-SyringePump.html"), caption);
}

// Shows its own message on failure, so a caller must not report the -1 again.
int CMaintSyringePumpDlg::SendChangeSyringe(bool start) {
    ShowMaintBusy(Text(start ? kBusyChangeStart : kBusyChangeEnd));
    const MaintAnswer answer =
        SendMaintRequest(_T("ChangeSyringe"), {start ? _T("1") : _T("0"), {}, {}, {}, {}});
    HideMaintBusy(this);
    if (!answer.Failed())
        return 0;
    ShowFailure(start ? kChangeStartFailed : kChangeEndFailed, MaintReason(answer.error));
    return -1;
}

void CMaintSyringePumpDlg::OnChangeSyringe() {
    CString refusal;
    if (CanPerformActivity(kChangeActivity, refusal) != 0) {
        CString text;
        text.Format(Text(kChangeStartFailed), refusal.GetString());
        ShowMaintError(text);
        return;
    }
    // Only a change the device started is ended: an end after a refused
    // start could end another client's change.
    if (SendChangeSyringe(true) != 0)
        return;
    // The result is ignored on purpose of the protocol: the device holds the change from the start
    // request on, so the end is sent whether the wizard completed, failed, was aborted or was
    // never run.
    CMaintSyringePumpChangeDlg().DoModal();
    SendChangeSyringe(false);
    // The wizard moves both valve and plunger, so the values shown before it are stale.
    LoadStatus();
}
