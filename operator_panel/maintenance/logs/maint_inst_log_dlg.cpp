/*
 * Shows the entries of one instrument log between two days, prints them, and opens the dialogs
 * that add entries or maintain the logs. Display and print both go through FetchEntries, which
 * checks the right, the days and, for the service log, the password before asking the device. No
 * fetched list is kept between calls, so each display or print reads the log afresh. AddEntry
 * applies the same right and password checks before its dialog opens.
 */
#include "operator_panel/maintenance/logs/maint_inst_log_dlg.h"

#include "operator_panel/config_system/password_prompt.h"
#include "operator_panel/maintenance/logs/inst_log_maint_dlg.h"
#include "operator_panel/maintenance/logs/maint_inst_log_add_entry_dlg.h"
#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/monitor/print_request.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/os/clock.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/maintenance.h"

namespace {

using panel_text::Text;

enum : UINT {
    kLogType = 1247,
    kFrom = 1246,
    kTo = 1252,
    kDisplay = 1284,
    kEntries = 1283,
    kClearAll = 1245,
    kAddMaintenance = 1243,
    kAddOperator = 1092,
    kAddService = 1379,
    kPrint = 1185,
    kHelp = 1186,
};

enum : UINT {
    kFromAfterTo = 57483,
    kFetchFailed = 2464,
    kEntryBlock = 2084,
    kAm = 1604,
    kPm = 1605,
    kPrinting = 2477,
    // The panel's own question: the display alone is cleared.
    kClearDisplay = 58762,
};

// In the order of the log types: the combo's index is sent to the device as the type number, so
// the names cannot be rearranged freely.
constexpr UINT kLogNames[] = {1663, 1660, 1664};
constexpr int kPrintingActivity = 6;
constexpr int kInstrumentLogReport = 23;
constexpr UINT kMaintenanceEntryTemplate = 197, kEntryTemplate = 344;
// What one entry's text may add to the display.
constexpr int kEntryLimit = 4096;

// Drops the time of day, so that comparing two pickers compares days only: 14:30 and 09:00 on one
// date count as equal.
COleDateTime DayOf(const CDateTimeCtrl& picker) {
    platform::SystemTime time;
    picker.GetTime(time);
    return COleDateTime(time.wYear, time.wMonth, time.wDay, 0, 0, 0);
}

CString Decimal(int value) {
    CString text;
    text.Format(_T("%d"), value);
    return text;
}

bool ServicePasswordGiven(CWnd* parent) {
    CPasswordAuthenticationDlg prompt(parent);
    return prompt.DoModal() == IDOK;
}

} // namespace

BEGIN_MESSAGE_MAP(CMaintInstLogDlg, CGreyDialog)
ON_BN_CLICKED(kDisplay, OnDisplay)
ON_BN_CLICKED(kClearAll, OnClearAll)
ON_BN_CLICKED(kAddMaintenance, OnAddMaintenanceEntry)
ON_BN_CLICKED(kAddOperator, OnAddOperatorEntry)
ON_BN_CLICKED(kAddService, OnAddServiceEntry)
ON_STN_CLICKED(kPrint, OnPrint)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

CMaintInstLogDlg::CMaintInstLogDlg(CWnd* parent)
    : CGreyDialog(IDD, parent), m_from(COleDateTime::GetCurrentTime()), m_to(m_from) {}

// Gives an empty string for an invalid date or a part out of range, so a damaged time stamp leaves
// its place in the entry blank.
CString CMaintInstLogDlg::FormatEntryDate(const COleDateTime& date) {
    if (date.GetStatus() != COleDateTime::valid)
        return CString();
    const int month = date.GetMonth(), day = date.GetDay(), hour = date.GetHour(), minute = date.GetMinute();
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return CString();
    // Twelve-hour clock: hour 0 becomes 12 with the AM text, 12 stays 12 with the PM text, and 15
    // becomes 3 PM.
    const int clockHour = hour % 12 == 0 ? 12 : hour % 12;
    CString text;
    text.Format(_T("%02d/%02d/%4d %02d:%02d:%02d %s"), month, day, date.GetYear(), clockHour, minute,
                date.GetSecond(), Text(hour < 12 ? kAm : kPm).GetString());
    return text;
}

void CMaintInstLogDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kLogType, m_cbLogType);
}

BOOL CMaintInstLogDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    for (int type = 0; type < 3; ++type)
        ComboAddItemById(m_cbLogType, kLogNames[type], static_cast<DWORD>(type));
    m_cbLogType.SetCurSel(0);
    // The pickers are created in code, not bound in DoDataExchange, and must exist before their
    // times are set below.
    CreatePicker(m_dtFrom, kFrom);
    CreatePicker(m_dtTo, kTo);
    platform::SystemTime time;
    if (m_from.GetAsSystemTime(time))
        m_dtFrom.SetTime(time);
    if (m_to.GetAsSystemTime(time))
        m_dtTo.SetTime(time);
    return TRUE;
}

// The template holds a place for each picker under the picker's id.
void CMaintInstLogDlg::CreatePicker(CDateTimeCtrl& picker, UINT id) {
    CRect place;
    if (CWnd* placeholder = GetDlgItem(static_cast<int>(id)); placeholder != nullptr) {
        // The placeholder's place is read in screen coordinates and turned into the dialog's own
        // before the window is destroyed. Destroying it first frees the id, so that GetDlgItem
        // later finds the picker.
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
        placeholder->DestroyWindow();
    }
    picker.Create(_T("SysDateTimePick32"), _T(""), WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, place,
                  this, id);
}

// Returns true only when the device has answered. Every other way out returns false, and callers
// then stop without a message of their own, since refusals needing one are reported here.
bool CMaintInstLogDlg::FetchEntries(CTOCInstrumentLogList& entries) {
    if (!CheckMaintenanceRight())
        return false;
    const COleDateTime from = DayOf(m_dtFrom), to = DayOf(m_dtTo);
    // The same day in both pickers passes and asks for that single day. The order is checked only
    // if both dates are valid.
    if (from.GetStatus() == COleDateTime::valid && to.GetStatus() == COleDateTime::valid && from > to) {
        ShowMaintError(Text(kFromAfterTo));
        return false;
    }
    const int type = m_cbLogType.GetCurSel();
    if (type < 0)
        return false;
    // Asked on every fetch, so displaying the service log and then printing it prompts twice.
    if (type == kServiceLog && !ServicePasswordGiven(this))
        return false;
    // The device reads the days in the one fixed form, whatever the locale.
    const MaintAnswer answer =
        SendMaintRequest(_T("GetInstrumentLogList"), {from.Format(), to.Format(), Decimal(type), {}, {}}, 0,
                         nullptr, &entries);
    if (answer.Failed()) {
        CString text;
        text.Format(Text(kFetchFailed), MaintReason(answer.error).GetString());
        ShowMaintError(text);
        return false;
    }
    return true;
}

void CMaintInstLogDlg::OnDisplay() {
    CTOCInstrumentLogList entries;
    if (!FetchEntries(entries))
        return;
    CString shown;
    // GetNext moves the position on and hands out a pointer to an entry of the list, so the
    // entries must be used while the list lives.
    for (POSITION at = entries.GetHeadPosition(); at != nullptr;) {
        const CTOCInstrumentLogStruct* entry = entries.GetNext(at);
        CString block;
        block.Format(Text(kEntryBlock), FormatEntryDate(entry->dtDateTime).GetString(),
                     ShownAsData(entry->m_strUserID, 64).GetString(),
                     ShownAsData(entry->m_strComment, kEntryLimit, true).GetString());
        shown += block;
    }
    // Replaces the whole display; a log without entries in the range therefore empties it, while a
    // failed fetch leaves the earlier text standing.
    SetDlgItemText(kEntries, shown);
}

// Prints what the pickers and the combo select now, not what is on display. The activity is
// checked first, so a refused print neither asks for a password nor fetches anything.
void CMaintInstLogDlg::OnPrint() {
    CString reason;
    if (CanPerformActivity(kPrintingActivity, reason) != 0) {
        ShowPrintFailure(reason);
        return;
    }
    CTOCInstrumentLogList entries;
    if (!FetchEntries(entries))
        return;
    ShowMaintBusy(Text(kPrinting));
    // The fetched list itself travels with the request, along with the volume and concentration
    // unit modes in use on the panel.
    const MaintAnswer answer = SendMaintRequest(
        _T("PerformContextPrinting"),
        {Decimal(kInstrumentLogReport), {}, Decimal(GetVolumeUnitMode()), Decimal(GetConcUnitMode()), {}},
        TOC_DT_INSTRUMENT_LOG_LIST, &entries);
    HideMaintBusy(this);
    if (answer.Failed())
        ShowPrintFailure(answer.error);
}

void CMaintInstLogDlg::AddEntry(int logType) {
    if (!CheckMaintenanceRight())
        return;
    if (logType == kServiceLog && !ServicePasswordGiven(this))
        return;
    // Type 0, the maintenance log, gets its own template; the operator and service logs share the
    // other.
    CMaintInstLogAddEntryDlg entry(logType == 0 ? kMaintenanceEntryTemplate : kEntryTemplate, this);
    entry.SetLogType(static_cast<InstLogType>(logType));
    entry.DoModal();
}

// The base class is not called, so the cancel command opens the maintenance of the logs and this
// dialog stays open.
void CMaintInstLogDlg::OnCancel() {
    CInstLogMaintDlg(this).DoModal();
}

// Empties only the text control. The entries stay on the device and come back with the next
// display; clearing a log itself is done in CInstLogMaintDlg.
void CMaintInstLogDlg::OnClearAll() {
    if (!CheckMaintenanceRight())
        return;
    if (AfxMessageBox(Text(kClearDisplay), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDYES)
        SetDlgItemText(kEntries, CString());
}

void CMaintInstLogDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Maint-InstrumnetLog.html"), caption);
}
