/*
 * Shows the device clock and sets it from six lists. LoadDeviceTime reads the clock into
 * m_stDevice on opening, at each timer tick and after a successful Apply. The first read that
 * succeeds fills the lists; from then on m_filled keeps the ticks from overwriting a choice in
 * progress, and only the displayed time is refreshed. Apply is enabled once a read has succeeded,
 * the lists are filled and their selection forms a valid date.
 */
#include "operator_panel/config_system/dialogs/date_time_dlg.h"

#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/ui_communication.h"
#include "platform/ui/message_box.h"

using config_text::kLoading;
using config_text::kRetrieveFailedDefaults;
using config_text::kUpdateFailed;
using panel_text::Text;

namespace {

constexpr const TCHAR* kName = _T("Device Date Time Settings");
// The year list has 16 entries, 2025 to 2040. A device clock standing at 2019 selects none of
// them, so Apply stays disabled until a year is picked.
constexpr int kFirstYear = 2025;
constexpr int kLastYear = 2040;
constexpr DWORD kAm = 0;
constexpr DWORD kPm = 1;
// Fixed English names: the device's own list, not the string table's.
constexpr const TCHAR* kMonths[] = {_T("January"),   _T("February"), _T("March"),    _T("April"),
                                    _T("May"),       _T("June"),     _T("July"),     _T("August"),
                                    _T("September"), _T("October"),  _T("November"), _T("December")};

// One request of the dialog; the result code (the sender's own failure when
// the request never got an answer) and the answer's first text.
int Send(const TCHAR* command, const CString& argument1, CString& error, CString& answer) {
    int result = 0;
    CString out2, out3, out4, out5;
    const int sent = CUICommunication::SendRequest(_T("CORE"), command, 0, argument1, CString(), CString(),
                                                   CString(), CString(), nullptr, nullptr, result, error,
                                                   answer, out2, out3, out4, out5);
    // A non-zero result from the device wins over the sender's code, so callers see 0 only when
    // both are 0.
    return result != 0 ? result : sent;
}

void FillNumbers(CComboBox& combo, int first, int last) {
    // Emptying the list also drops its selection, so whoever refills a list has to select an entry
    // again afterwards.
    combo.ResetContent();
    for (int value = first; value <= last; ++value) {
        CString text;
        text.Format(_T("%d"), value);
        ComboAddItem(combo, text, static_cast<DWORD>(value));
    }
}

// The selection's item data, or -1 when nothing is selected.
int Selected(const CComboBox& combo) {
    // Minute 0 and AM both carry the data 0, so callers must test for a negative value, not for
    // zero, to detect a missing selection.
    return combo.GetCurSel() < 0 ? -1 : static_cast<int>(ComboGetSelectedData(combo));
}

} // namespace

// Year and month have a handler of their own because they alone change how many days the day list
// needs.
BEGIN_MESSAGE_MAP(CCnfgSysDateTimeDlg, CGreyDialog)
ON_BN_CLICKED(CCnfgSysDateTimeDlg::kApplyId, OnApplyButton)
ON_WM_TIMER()
ON_CBN_SELENDOK(CCnfgSysDateTimeDlg::kYearId, OnSelEndOkYearMonth)
ON_CBN_SELENDOK(CCnfgSysDateTimeDlg::kMonthId, OnSelEndOkYearMonth)
ON_CBN_SELENDOK(CCnfgSysDateTimeDlg::kDayId, OnSelEndOkOther)
ON_CBN_SELENDOK(CCnfgSysDateTimeDlg::kHourId, OnSelEndOkOther)
ON_CBN_SELENDOK(CCnfgSysDateTimeDlg::kMinuteId, OnSelEndOkOther)
ON_CBN_SELENDOK(CCnfgSysDateTimeDlg::kAmPmId, OnSelEndOkOther)
END_MESSAGE_MAP()

CCnfgSysDateTimeDlg::CCnfgSysDateTimeDlg(UINT templateId, CWnd* parent) : CGreyDialog(templateId, parent) {}

void CCnfgSysDateTimeDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kYearId, m_cbYear);
    DDX_Control(dx, kMonthId, m_cbMonth);
    DDX_Control(dx, kDayId, m_cbDay);
    DDX_Control(dx, kHourId, m_cbHour);
    DDX_Control(dx, kMinuteId, m_cbMinute);
    DDX_Control(dx, kAmPmId, m_cbAMPM);
}

BOOL CCnfgSysDateTimeDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    // Enter applies, as the template's default button.
    SetDefID(kApplyId);
    // A failed first read leaves the lists empty and Apply disabled. The timer is started all the
    // same, and OnTimer fills the lists after the first read that succeeds.
    if (LoadDeviceTime(TRUE))
        FillCombos();
    EnableApply();
    SetTimer(kRefreshTimer, kRefreshMs, nullptr);
    return TRUE;
}

// Gives the failure messages a reason even when the request returned no error text.
CString CCnfgSysDateTimeDlg::Reason(const CString& error) const {
    return Text(panel_text::kSeparator) + (error.IsEmpty() ? Text(panel_text::kUnexpectedError) : error);
}

// m_stDevice and m_read change only after the whole read has succeeded, so a failure keeps the
// last good time. The busy box appears only for the opening read; ticks and the read-back after
// Apply go without it.
bool CCnfgSysDateTimeDlg::LoadDeviceTime(BOOL showBusy) {
    if (showBusy)
        ShowBusyDialog(kLoading, FALSE);
    CString error, answer;
    const int result = Send(_T("GetSystemDateTime"), CString(), error, answer);
    if (showBusy)
        HideBusyDialog();
    SetForegroundWindow();
    const COleDateTime read = result == 0 ? TOCGenUtil::ParseSTDDateTimeString(answer) : COleDateTime();
    SYSTEMTIME broken;
    // The result must be tested besides the status: a default COleDateTime counts as valid (30
    // December 1899), so a failed request would otherwise pass as a time.
    if (result != 0 || read.GetStatus() != COleDateTime::valid || !read.GetAsSystemTime(broken)) {
        // A clock that stays unreadable is told once, not at every tick.
        if (!m_outage) {
            // Set before the message box opens, because the box runs its own message loop and a
            // timer tick arriving meanwhile would otherwise open another one.
            m_outage = true;
            CString text;
            text.Format(Text(kRetrieveFailedDefaults), kName, Reason(error));
            AfxMessageBox(text, MB_ICONSTOP | MB_TOPMOST);
        }
        return false;
    }
    m_outage = false;
    m_stDevice = broken;
    // Nothing sets this back to false, so after a later failed read the last good time can still
    // be shown.
    m_read = true;
    return true;
}

void CCnfgSysDateTimeDlg::ShowDeviceTime() {
    CString text;
    // When the time cannot be formatted, the text already on display stays.
    if (m_read && TOCGenUtil::FormatDateTime(m_stDevice, text) == 0)
        SetDlgItemText(kDisplayId, text);
}

void CCnfgSysDateTimeDlg::FillCombos() {
    ShowDeviceTime();
    FillNumbers(m_cbYear, kFirstYear, kLastYear);
    m_cbMonth.ResetContent();
    for (DWORD month = 1; month <= 12; ++month)
        ComboAddItem(m_cbMonth, kMonths[month - 1], month);
    // The list is as long as the device's current month, for example 30 entries in April;
    // UpdateDayList refits it when another year or month is picked.
    FillNumbers(m_cbDay, 1, TOCGenUtil::GetMaxMonthDay(m_stDevice));
    FillNumbers(m_cbHour, 1, 12);
    FillNumbers(m_cbMinute, 0, 59);
    m_cbAMPM.ResetContent();
    ComboAddItem(m_cbAMPM, _T("AM"), kAm);
    ComboAddItem(m_cbAMPM, _T("PM"), kPm);
    // Selecting comes after all six lists are filled, since each fill clears its list.
    SelectFromSystemTime();
    m_filled = true;
}

void CCnfgSysDateTimeDlg::SelectFromSystemTime() {
    // A value no item carries leaves its list without a selection.
    for (CComboBox* list : {&m_cbYear, &m_cbMonth, &m_cbDay, &m_cbHour, &m_cbMinute, &m_cbAMPM})
        list->SetCurSel(-1);
    ComboSelectByData(m_cbYear, m_stDevice.wYear);
    ComboSelectByData(m_cbMonth, m_stDevice.wMonth);
    ComboSelectByData(m_cbDay, m_stDevice.wDay);
    // The conversion works on a copy, so m_stDevice keeps its 24-hour form. A device time of 15:20
    // selects hour 3, PM and minute 20.
    SYSTEMTIME twelve = m_stDevice;
    AMPM half = AMPM_AM;
    TOCGenUtil::Convert24To12Time(twelve, half);
    ComboSelectByData(m_cbHour, twelve.wHour);
    ComboSelectByData(m_cbAMPM, half == AMPM_PM ? kPm : kAm);
    ComboSelectByData(m_cbMinute, m_stDevice.wMinute);
}

void CCnfgSysDateTimeDlg::UpdateDayList() {
    // A year or month left unselected (a device year beyond the list) keeps
    // the device's.
    SYSTEMTIME month = m_stDevice;
    if (const int year = Selected(m_cbYear); year > 0)
        month.wYear = static_cast<WORD>(year);
    if (const int chosen = Selected(m_cbMonth); chosen > 0)
        month.wMonth = static_cast<WORD>(chosen);
    // The year matters as well as the month: February has 28 days in 2025 and 29 in 2028.
    const int days = TOCGenUtil::GetMaxMonthDay(month);
    FillNumbers(m_cbDay, 1, days);
    // Without this cap a device day of 31 would match no entry of a 30-day list, and the day would
    // be left unselected.
    if (m_stDevice.wDay > days)
        m_stDevice.wDay = static_cast<WORD>(days);
    ComboSelectByData(m_cbDay, m_stDevice.wDay);
}

bool CCnfgSysDateTimeDlg::ReadSelection(SYSTEMTIME& time) const {
    const int year = Selected(m_cbYear), month = Selected(m_cbMonth), day = Selected(m_cbDay);
    int hour = Selected(m_cbHour);
    const int minute = Selected(m_cbMinute), half = Selected(m_cbAMPM);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || half < 0)
        return false;
    // Only two cases need a change: 3 PM becomes 15 and 12 AM becomes 0, while 12 PM stays 12 and
    // 9 AM stays 9.
    if (half == static_cast<int>(kPm) && hour < 12)
        hour += 12;
    else if (half == static_cast<int>(kAm) && hour == 12)
        hour = 0;
    // The seconds are sent as 0, so the clock is set to the start of the chosen minute. A
    // combination that is no real date gets an invalid status and is refused here.
    const COleDateTime chosen(year, month, day, hour, minute, 0);
    return chosen.GetStatus() == COleDateTime::valid && chosen.GetAsSystemTime(time);
}

// Has to run after whatever can change the answer: the opening, a pick in a list, or a tick that
// may have filled the lists.
void CCnfgSysDateTimeDlg::EnableApply() {
    SYSTEMTIME ignored;
    GetDlgItem(kApplyId)->EnableWindow(m_read && m_filled && ReadSelection(ignored));
}

void CCnfgSysDateTimeDlg::OnSelEndOkYearMonth() {
    UpdateDayList();
    EnableApply();
}

void CCnfgSysDateTimeDlg::OnSelEndOkOther() {
    EnableApply();
}

void CCnfgSysDateTimeDlg::OnApplyButton() {
    Apply();
}

void CCnfgSysDateTimeDlg::Apply() {
    SYSTEMTIME chosen;
    // Enter reaches here only through the enabled button; a selection that
    // names no date is never sent.
    if (!m_read || !ReadSelection(chosen))
        return;
    // Taken over before sending, so that ShowDeviceTime has the time just set if the read-back
    // after a successful request fails.
    m_stDevice = chosen;
    const CString text = TOCGenUtil::GetSTDDateTimeString(COleDateTime(chosen));
    ShowBusyDialog(kLoading, FALSE);
    CString error, ignored;
    const int result = Send(_T("SetSystemDateTime"), text, error, ignored);
    HideBusyDialog();
    SetForegroundWindow();
    if (result != 0) {
        CString message;
        message.Format(Text(kUpdateFailed), kName, Reason(error));
        AfxMessageBox(message, MB_ICONSTOP | MB_TOPMOST);
        return;
    }
    // The time the device now keeps, read back (the time set when that fails).
    LoadDeviceTime(FALSE);
    ShowDeviceTime();
}

void CCnfgSysDateTimeDlg::OnTimer(UINT_PTR id) {
    if (id != kRefreshTimer)
        return;
    // A choice in progress stays: the lists are filled only once.
    if (LoadDeviceTime(FALSE) && !m_filled)
        FillCombos();
    ShowDeviceTime();
    EnableApply();
}

// The timer is stopped first so that it raises no further ticks while the dialog closes.
void CCnfgSysDateTimeDlg::OnCancel() {
    KillTimer(kRefreshTimer);
    CGreyDialog::OnCancel();
}
