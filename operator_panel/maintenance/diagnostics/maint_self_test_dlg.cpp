/*
 * Follows a self test from start or abort to its results. The click sends the request; after that
 * Update, called from the life line, tracks the test by the device's counter: each new value marks
 * the next device as under test and fills in the result of the one before it. m_displayed holds
 * the last counter drawn, with 255 for none, m_progress says that a test is being followed and
 * m_running that this page started it. The results of the last stored test come by a request of
 * their own, on opening and again ahead of a start.
 */
#include "operator_panel/maintenance/diagnostics/maint_self_test_dlg.h"

#include <algorithm>

#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/message_box.h"
#include "shared_types/protocol/data_type.h"
#include "shared_types/records/enums.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

using panel_text::Text;

enum : UINT {
    kStartAbort = 1147,
    kLastDate = 1183,
    kLastResult = 1164,
    kRow5Label = 1146,
    kPrint = 1196,
    kHelp = 1197,
};
// Both tables follow the device order of the self test record: entry i belongs to aeItemStatus[i].
// The loops index them up to kItemCount, so a new device needs an entry in each.
constexpr UINT kCurrentLabels[] = {1148, 1150, 1152, 1154, 1156, 1158, 1160, 1162,
                                   1184, 1186, 1188, 1190, 1198, 1192, 1194};
constexpr UINT kLastLabels[] = {1149, 1151, 1153, 1155, 1157, 1159, 1161, 1163,
                                1185, 1187, 1189, 1191, 1199, 1193, 1195};

enum : UINT {
    kCannotStart = 57431,
    kChamber2Row = 2125,
    kTcFurnaceRow = 2126,
    kStartText = 2124,
    kAbortText = 1489,
    kTbd = 2235,
    kTesting = 2236,
    kBusyCurrent = 2468,
    kBusyLast = 2466,
    kNoFile = 2229,
    kBusyAbort = 57380,
    kAbortFailed = 57381,
    kBusyPrint = 2477,
    kPrintFailed = 2465,
    kLastFailed = 2467,
    kCurrentFailed = 2469,
};

constexpr int kSelfTestActivity = 48, kPrintActivity = 6;
constexpr int kNoFileResult = -15;
constexpr COLORREF kBlack = RGB(0, 0, 0), kGrey = RGB(230, 230, 230);

// How one status code looks in a result label. A code without a row, such as -1, takes the branch
// for unknown codes in ShowStatus.
struct StatusLook {
    int status;
    UINT text; // 0: a blank
    COLORREF background;
};
constexpr StatusLook kLooks[] = {
    {0, 2237, RGB(0, 255, 0)},  {-2, 2238, RGB(255, 0, 0)},  {-3, 0, RGB(230, 230, 230)},
    {-6, 1780, RGB(0, 0, 255)}, {-7, 57517, RGB(0, 0, 255)}, {-8, 57484, RGB(255, 255, 255)},
};

} // namespace

// The entries are searched in order, so clicks on kPrint and kHelp reach their own handlers
// although 1196 and 1197 also lie within the range given last.
BEGIN_MESSAGE_MAP(CMaintSelfTestDlg, CGreyDialog)
ON_BN_CLICKED(kStartAbort, OnStartAbort)
ON_STN_CLICKED(kPrint, OnPrint)
ON_STN_CLICKED(kHelp, OnHelp)
ON_CONTROL_RANGE(STN_CLICKED, 1149, 1199, OnLastResultClicked)
END_MESSAGE_MAP()

void CMaintSelfTestDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    for (int i = 0; i < CTOCSelfTest::kItemCount; ++i) {
        DDX_Control(dx, static_cast<int>(kCurrentLabels[i]), m_current[static_cast<std::size_t>(i)]);
        DDX_Control(dx, static_cast<int>(kLastLabels[i]), m_last[static_cast<std::size_t>(i)]);
    }
}

BOOL CMaintSelfTestDlg::OnInitDialog() {
    // Comes first because it runs the data exchange that binds the label controls; the loading and
    // drawing below write to them.
    CGreyDialog::OnInitDialog();
    if (RefuseOpening(*this, kSelfTestActivity, kCannotStart))
        return FALSE;
    if (GetDeviceOxidationMode() == OXIDATION_MODE_WET_CHEMISTRY)
        SetDlgItemText(kRow5Label, Text(kChamber2Row));
    else if (GetDeviceOxidationMode() == OXIDATION_MODE_COMBUSTION)
        SetDlgItemText(kRow5Label, Text(kTcFurnaceRow));
    m_currentRecord.Initialize();
    m_lastRecord.Initialize();
    LoadLastResults();
    // Forced because the window is not visible yet, and an unforced Update would return without
    // drawing.
    Update(true);
    return TRUE;
}

void CMaintSelfTestDlg::ShowStatus(CBlinkLabel& label, int status) {
    const auto* look =
        std::find_if(std::begin(kLooks), std::end(kLooks),
                     [status](const StatusLook& candidate) { return candidate.status == status; });
    // A status the panel does not know shows an empty text in the colours it had.
    if (look != std::end(kLooks)) {
        label.SetSteadyTextColor(kBlack);
        label.SetSteadyBkColor(look->background);
    }
    label.SetWindowText(look == std::end(kLooks) ? CString()
                        : look->text == 0        ? CString(_T(" "))
                                                 : Text(look->text));
    // Ends the plain mode that Update sets on the label of the device under test.
    label.SetMode(CBlinkLabel::kSteady);
}

void CMaintSelfTestDlg::ShowNeutral(CBlinkLabel& label, const CString& text) {
    label.SetWindowText(text);
    label.SetSteadyTextColor(kBlack);
    label.SetSteadyBkColor(kGrey);
}

// The two flags give three pictures. Without a test, Start and Close are enabled. With a test of
// this page, the button reads Abort and Close is disabled. With a test started elsewhere,
// m_progress is set without m_running, so Start is shown disabled and Close stays enabled.
void CMaintSelfTestDlg::UpdateButtons() {
    CWnd* button = GetDlgItem(kStartAbort);
    CWnd* close = GetDlgItem(IDOK);
    button->SetWindowText(Text(m_progress && m_running ? kAbortText : kStartText));
    button->EnableWindow(!m_progress || m_running ? TRUE : FALSE);
    close->EnableWindow(m_progress && m_running ? FALSE : TRUE);
}

LRESULT CMaintSelfTestDlg::Update(bool force) {
    if (GetSafeHwnd() == nullptr || (!force && !IsWindowVisible()))
        return 0;
    const CTOCStatusStruct& status = GetGlobalStatus();
    const BYTE counter = status.GetSelfTestCounter();
    if (!status.IsSelfTestRunning()) {
        GetDlgItem(kStartAbort)->SetWindowText(Text(kStartText));
        GetDlgItem(kStartAbort)->EnableWindow(status.GetOperationalMode() == 0 ? TRUE : FALSE);
        GetDlgItem(IDOK)->EnableWindow(TRUE);
        // A test this page drew has ended: the device leaves its counter
        // at 0 or 255 then, so the counter alone cannot tell.
        if (m_displayed != 255) {
            m_running = false;
            m_displayed = 255;
            m_progress = false;
            UpdateButtons();
            ShowLastTest();
            for (int i = 0; i < CTOCSelfTest::kItemCount; ++i)
                ShowStatus(m_current[static_cast<std::size_t>(i)], m_currentRecord.aeItemStatus[i]);
        }
        return 0;
    }
    // A counter past the last device draws nothing.
    if (counter > CTOCSelfTest::kItemCount)
        return 0;
    m_currentRecord = status.GetCurrentTOCSelfTestData();
    if (counter == 0)
        m_currentRecord.Initialize();
    // Counter 3 means that devices 0 to 2 are done and device 3 is under test. The finished rows
    // are redrawn on every update, even while the counter stands still, from the record just
    // copied.
    if (counter < CTOCSelfTest::kItemCount)
        for (int i = 0; i < counter; ++i)
            ShowStatus(m_current[static_cast<std::size_t>(i)], m_currentRecord.aeItemStatus[i]);
    // The steps after this run once for each change of the counter.
    if (counter == m_displayed)
        return 0;
    m_progress = true;
    if (counter == 0)
        for (CBlinkLabel& label : m_current)
            ShowNeutral(label, Text(kTbd));
    if (counter < CTOCSelfTest::kItemCount) {
        CBlinkLabel& testing = m_current[counter];
        testing.SetWindowText(Text(kTesting));
        testing.SetMode(CBlinkLabel::kPlain);
    }
    UpdateButtons();
    // Noted before FetchResults, which can open a message box: an update that comes in meanwhile
    // ends at the comparison above instead of sending the request again.
    m_displayed = counter;
    if (counter == 0) {
        FetchResults(m_currentRecord, Results::current);
        return 0;
    }
    // At counter 3 the device that has just finished is number 2; its status and text come from
    // the separate last-result fields. At kItemCount no device is under test any more and only the
    // final result is filled in.
    const int tested = counter - 1;
    m_currentRecord.aeItemStatus[tested] = status.GetLastSelfTestStatus();
    m_currentRecord.astrItemText[tested] = status.GetLastSelfTestResultText();
    ShowStatus(m_current[static_cast<std::size_t>(tested)], m_currentRecord.aeItemStatus[tested]);
    return 0;
}

// The request fills the record through the pointer. A failure is reported here, so callers only
// test the return value: the sending code if it is not 0, otherwise the device's result. A result
// of -15 replaces the answer's error with the panel's own text.
int CMaintSelfTestDlg::FetchResults(CTOCSelfTest& record, Results kind) {
    const bool current = kind == Results::current;
    ShowMaintBusy(Text(current ? kBusyCurrent : kBusyLast));
    const MaintAnswer answer =
        SendMaintRequest(current ? _T("GetCurSelfTestResults") : _T("GetLastSelfTestResults"), {},
                         TOC_DT_SELF_TEST, nullptr, &record);
    HideMaintBusy(this);
    if (!answer.Failed())
        return 0;
    const CString reason = answer.result == kNoFileResult ? Text(kNoFile) : answer.error;
    CString text;
    text.Format(Text(current ? kCurrentFailed : kLastFailed), MaintReason(reason, true).GetString());
    AfxMessageBox(text, (current ? MB_ICONSTOP : MB_ICONWARNING) | MB_TOPMOST);
    return answer.sent != 0 ? answer.sent : answer.result;
}

void CMaintSelfTestDlg::LoadLastResults() {
    // Reset before the request, so that a failed fetch does not leave the previous record in
    // place; the labels then keep what they showed.
    m_lastRecord.Initialize();
    if (FetchResults(m_lastRecord, Results::last) != 0)
        return;
    for (int i = 0; i < CTOCSelfTest::kItemCount; ++i)
        ShowStatus(m_last[static_cast<std::size_t>(i)], m_lastRecord.aeItemStatus[i]);
    ShowLastTest();
}

void CMaintSelfTestDlg::ShowLastTest() {
    const COleDateTime& date = m_lastRecord.dtTestDate;
    const bool valid = date.GetStatus() == COleDateTime::valid;
    // An invalid date is passed on as -1 in every part.
    SetDlgItemText(kLastDate,
                   TOCGenUtil::FormatDateTime(valid ? date.GetYear() : -1, valid ? date.GetMonth() : -1,
                                              valid ? date.GetDay() : -1, valid ? date.GetHour() : -1,
                                              valid ? date.GetMinute() : -1));
    SetDlgItemText(kLastResult, m_lastRecord.strResult);
}

void CMaintSelfTestDlg::OnStartAbort() {
    if (!CheckMaintenanceRight())
        return;
    if (m_progress) {
        ShowMaintBusy(Text(kBusyAbort));
        const MaintAnswer answer = SendMaintRequest(_T("AbortSelfTest"), {});
        HideMaintBusy(this);
        if (answer.Failed()) {
            CString text;
            text.Format(Text(kAbortFailed), _T(""), MaintReason(answer.error, true).GetString());
            ShowMaintError(text);
            return;
        }
        // m_progress stays set after an accepted abort. The button therefore remains disabled
        // until Update sees that the device has stopped, clears the flag and enables Start again.
        m_running = false;
        GetDlgItem(kStartAbort)->EnableWindow(FALSE);
        GetDlgItem(IDOK)->EnableWindow(TRUE);
        return;
    }
    if (m_displayed != 0) {
        // The current column is emptied and the stored results are fetched again, since a test may
        // have ended since they were last read.
        for (CBlinkLabel& label : m_current)
            ShowNeutral(label, _T(" "));
        LoadLastResults();
    }
    const MaintAnswer answer = SendMaintRequest(_T("PerformSelfTest"), {});
    if (answer.sent == 0 && answer.result == 0) {
        m_running = true;
        m_progress = true;
        // Shows the opening picture without waiting for the life line. m_displayed is left alone,
        // so the updates still decide by themselves what is new.
        for (CBlinkLabel& label : m_current)
            ShowNeutral(label, Text(kTbd));
        m_current[0].SetWindowText(Text(kTesting));
        UpdateButtons();
    } else if (answer.result == -1 || answer.result == -4) {
        // Both results show the answer's own text, but only -1 also withdraws m_running.
        AfxMessageBox(answer.error, MB_OK);
        if (answer.result == -1)
            m_running = false;
    }
}

void CMaintSelfTestDlg::OnLastResultClicked(UINT id) {
    // The message range also covers current labels and other ids. A click on 1153 finds index 2
    // and shows that device's detail text; 1152 is in no row of the table and does nothing, as
    // does a device without a text.
    for (int i = 0; i < CTOCSelfTest::kItemCount; ++i)
        if (kLastLabels[i] == id && !m_lastRecord.astrItemText[i].IsEmpty())
            AfxMessageBox(m_lastRecord.astrItemText[i], MB_OK | MB_ICONINFORMATION);
}

void CMaintSelfTestDlg::OnPrint() {
    CString refusal;
    if (CanPerformActivity(kPrintActivity, refusal) != 0 || !CheckMaintenanceRight())
        return;
    ShowMaintBusy(Text(kBusyPrint));
    const MaintAnswer answer = SendMaintRequest(_T("PrintSelfTestResults"), {});
    HideMaintBusy(this);
    if (answer.Failed()) {
        CString text;
        text.Format(Text(kPrintFailed), MaintReason(answer.error, true).GetString());
        ShowMaintError(text);
    }
}

void CMaintSelfTestDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Maint-Diag-SelfTest.html"), caption);
}
