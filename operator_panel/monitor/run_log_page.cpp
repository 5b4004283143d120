// The Run Log page: its grid, the incremental fetch behind the life line,
// clearing, printing and reading one entry.
#include "operator_panel/monitor/run_log_page.h"

#include <algorithm>

#include "operator_panel/monitor/page_grid.h"
#include "operator_panel/monitor/print_request.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "platform/os/clock.h"
#include "platform/ui/draw/bitmap_files.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/run_log.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

using panel_text::Text;

enum : UINT {
    kGridPlace = 1020,
    kClearLog = 1021,
    kPrint = 1185,
    kHelp = 1186,
};

constexpr UINT kGridName = 57507, kDateTime = 2142, kOperator = 1571, kDescription = 1539;
constexpr UINT kClearVerb = 2100, kConfirmClear = 2347, kClearing = 2141, kClearFailed = 2247, kRunLog = 1458;
constexpr UINT kHelpTitle = 2500;
constexpr DWORD kClearRight = 0x40;
constexpr int kClearingActivity = 5, kRunLogReport = 8;
constexpr short kColumns = 5, kRowHeight = 16, kIconSize = 16;
constexpr short kLeft = 0, kCentre = 1;
constexpr COLORREF kTipBack = 0x80FFFF, kTipText = 0x000000;
constexpr const TCHAR* kIcons = _T("\\NAND_Flash\\QXCTOC\\ico_256_runlogtypes.bmp");

// Widths are shares of the grid's client width and may add up to more than the whole. The layout
// totals 66 twentieths, over three times the visible width, which is why the grid scrolls
// sideways.
struct Column {
    UINT heading; // 0: none
    int width;    // in twentieths of the grid's width
    short alignment;
};
// The time with its AM or PM ("Sep 28, 2026; 06:54:07 PM") and an operator
// such as "AnalyzerEngine" need eight and five twentieths; the description
// scrolls sideways.
constexpr Column kLayout[kColumns] = {
    {0, 2, kCentre},         {0, 1, kCentre},           {kDateTime, 8, kLeft},
    {kOperator, 5, kCentre}, {kDescription, 50, kLeft},
};

// The icon of an entry's type: information, error, warning; -1 none.
short IconOf(int type) {
    switch (type) {
    case RUNLOG_INFO:
        return 0;
    case RUNLOG_ERROR:
        return 1;
    case RUNLOG_WARNING:
        return 2;
    default:
        return -1;
    }
}

// Unlike IconOf, which gives -1 for an unknown type, this falls back to the information icon,
// because the message box needs some icon.
UINT BoxIconOf(int type) {
    switch (type) {
    case RUNLOG_ERROR:
        return MB_ICONSTOP;
    case RUNLOG_WARNING:
        return MB_ICONEXCLAMATION;
    default:
        return MB_ICONINFORMATION;
    }
}

// The icons only when their picture loads: the grid would otherwise tell
// the operator of the missing file in a box of its own.
bool IconsLoad() {
    CBitmap icons;
    // Attach fails on a null handle, so a missing file gives false. The local CBitmap deletes the
    // picture on return; the grid loads its own from the path.
    return icons.Attach(SHLoadDIBitmap(kIcons)) != FALSE;
}

} // namespace

BEGIN_MESSAGE_MAP(CMonitorRunLogDlg, CGreyPage)
ON_BN_CLICKED(kClearLog, OnClearLog)
ON_STN_CLICKED(kPrint, OnPrint)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CMonitorRunLogDlg, CGreyPage)
ON_EVENT(CMonitorRunLogDlg, CMonitorRunLogDlg::kGridId, kGridDoubleClick, OnEntryDoubleClick, VTS_I2 VTS_I2)
END_EVENTSINK_MAP()

BOOL CMonitorRunLogDlg::OnInitDialog() {
    CGreyPage::OnInitDialog();
    // The page lives on without a grid when this fails. Methods that touch the grid test
    // m_gridMade first, while m_lastEntryId goes on following the log.
    m_gridMade = CreateGridOver(m_grid, *this, kGridPlace, kGridId, Text(kGridName)) != FALSE;
    LayoutGrid();
    return TRUE;
}

void CMonitorRunLogDlg::LayoutGrid() {
    if (!m_gridMade)
        return;
    CRect client;
    if (CWnd* window = m_grid.GetGridWindow())
        window->GetClientRect(&client);
    // Whole pixels per twentieth: a client width of 410 gives 20, so the time column is 160 wide
    // and the description 1000.
    const int unit = client.Width() / 20;
    m_grid.SetColumnCount(kColumns);
    // Only the header row exists at first; AppendEntries adds one row for each entry, so entry
    // rows start at 1.
    m_grid.SetRowCount(1);
    m_grid.SetFixedColumnCount(1);
    m_grid.SetFixedRowCount(1);
    m_grid.SetRowHeight(0, kRowHeight);
    m_grid.SetRowResize(FALSE);
    m_grid.SetEditable(FALSE);
    m_grid.SetTitleTipBackClr(kTipBack);
    m_grid.SetTitleTipTextClr(kTipText);
    if (IconsLoad())
        m_grid.SetImageListEx(kIcons, kIconSize, kIconSize);
    for (short column = 0; column < kColumns; ++column) {
        const Column& layout = kLayout[column];
        m_grid.SetItemTextEx(0, column, layout.heading != 0 ? Text(layout.heading) : CString());
        m_grid.SetTextAlignment(0, column, kCentre);
        m_grid.SetColumnWidth(column, static_cast<short>(layout.width * unit));
    }
}

LRESULT CMonitorRunLogDlg::OnLifeLineUpdate() {
    if (GetSafeHwnd() == nullptr)
        return 0;
    const DWORD now = platform::Clock::GetTickCount();
    const int stamp = GetGlobalStatus().GetRunLogChangeCnt();
    // MayFetch stands first so that the first packet starts the count even when the stamp is
    // unchanged. If that packet comes at tick 10000, one at 15000 is still too early and one at
    // 15001 may fetch.
    if (!m_throttle.MayFetch(now) || stamp == m_runLogStamp)
        return 0;
    // The interval restarts before the outcome is known, so a failed fetch also waits 5 seconds
    // before the next attempt.
    m_throttle.Fetched(now);
    FetchLog(stamp);
    return 0;
}

// The id travels as decimal text, and 0 asks for the whole log. Success needs 0 from both the
// sender and the device.
bool CMonitorRunLogDlg::RequestEntriesAfter(int id, CTOCRunLogHeader& entries) {
    int result = 0;
    CString after, error, out1, out2, out3, out4, out5;
    after.Format(_T("%d"), id);
    const int sent = CUICommunication::SendRequest(_T("CORE"), _T("GetLogData"), 0, after, CString(),
                                                   CString(), CString(), CString(), nullptr, &entries, result,
                                                   error, out1, out2, out3, out4, out5);
    return sent == 0 && result == 0;
}

void CMonitorRunLogDlg::FetchLog(int stamp) {
    CTOCRunLogHeader entries;
    // A failed fetch is no empty log: the rows and the stamp stay, so that a
    // later packet asks again.
    if (!RequestEntriesAfter(m_lastEntryId, entries))
        return;
    if (entries.m_listRunLog.IsEmpty() && m_lastEntryId != 0) {
        // Nothing after the newest row: an earlier answer may already have
        // brought the entries this stamp counts, or the log was cleared. The
        // whole log tells which; emptying the page on the stamp alone would
        // leave it empty until the next entry.
        if (!RequestEntriesAfter(0, entries))
            return;
        const OwnedList<CTOCRunLogStruct>& whole = entries.m_listRunLog;
        const CTOCRunLogStruct* newest = whole.IsEmpty() ? nullptr : whole.GetTail();
        // The log still ends at the newest row shown, so the rows are right as they stand and only
        // the stamp is taken over.
        if (newest != nullptr && newest->nRunLogID == m_lastEntryId) {
            m_runLogStamp = stamp;
            return;
        }
        // The log now ends elsewhere. Suppose the page ended at id 57 and the whole log now ends
        // at 3: the old rows go, and the entries just received are appended to an empty page.
        EmptyLog();
    }
    m_runLogStamp = stamp;
    if (entries.m_listRunLog.IsEmpty()) {
        EmptyLog();
        return;
    }
    // The order matters: trimming moves the remaining rows up, so the numbers can only be written
    // afterwards.
    AppendEntries(entries);
    TrimRows();
    Renumber();
    if (m_gridMade) {
        // With the header alone there is no entry to scroll to; otherwise the newest row is
        // brought into view.
        if (const int rows = m_grid.GetRowCount(); rows > 1)
            m_grid.EnsureCellVisible(static_cast<short>(rows - 1), 1);
        if (CWnd* window = m_grid.GetGridWindow())
            window->Invalidate();
    }
}

// Expects a list that is not empty; FetchLog deals with the empty one. The newest id is taken
// before the grid is tested, so the next request starts from the right place even without a grid.
void CMonitorRunLogDlg::AppendEntries(const CTOCRunLogHeader& entries) {
    const OwnedList<CTOCRunLogStruct>& list = entries.m_listRunLog;
    if (const CTOCRunLogStruct* last = list.GetTail())
        m_lastEntryId = last->nRunLogID;
    if (!m_gridMade)
        return;
    // Of a long answer only the newest entries can stay.
    INT_PTR skip = list.GetCount() - static_cast<INT_PTR>(kMaxEntries);
    for (POSITION at = list.GetHeadPosition(); at != nullptr;) {
        const CTOCRunLogStruct* entry = list.GetNext(at);
        // The counter drops on each pass. For 450 entries it starts at 150, so the first 150 are
        // passed over and 300 are written; for 20 entries it starts at -280 and none is skipped.
        if (skip-- > 0 || entry == nullptr)
            continue;
        // The present row count is the index of the row about to be added, since row 0 is the
        // header.
        const auto row = static_cast<short>(m_grid.GetRowCount());
        m_grid.SetRowCount(static_cast<short>(row + 1));
        m_grid.SetRowHeight(row, kRowHeight);
        const COleDateTime& time = entry->tmTimeStamp;
        m_grid.SetItemTextEx(row, 2,
                             TOCGenUtil::FormatDateTime(time.GetYear(), time.GetMonth(), time.GetDay(),
                                                        time.GetHour(), time.GetMinute(), time.GetSecond()));
        m_grid.SetItemTextEx(row, 3, entry->strUserID);
        m_grid.SetItemTextEx(row, 4, entry->strDescription);
        if (const short icon = IconOf(entry->typeRunLog); icon >= 0)
            m_grid.SetImageEx(row, 1, icon);
        for (short column = 0; column < kColumns; ++column)
            m_grid.SetTextAlignment(row, column, kLayout[column].alignment);
        // One type is added per row, so the type of row r stays at index r - 1. TrimRows and
        // EmptyLog must keep the two in step.
        m_rowTypes.push_back(entry->typeRunLog);
    }
}

// Drops the oldest entries from the top, in grid and type list alike. With 300 rows and 20 new
// ones the excess is 20: the deletion starts at row 1, below the header, and the first 20 types go
// too.
void CMonitorRunLogDlg::TrimRows() {
    if (!m_gridMade || m_rowTypes.size() <= kMaxEntries)
        return;
    const std::size_t excess = m_rowTypes.size() - kMaxEntries;
    m_grid.DeleteRowEx(1, static_cast<short>(excess));
    m_rowTypes.erase(m_rowTypes.begin(), m_rowTypes.begin() + static_cast<std::ptrdiff_t>(excess));
}

// Column 0 shows the position on the page, not the entry's id, so it is written anew after each
// fetch that brings entries.
void CMonitorRunLogDlg::Renumber() {
    if (!m_gridMade)
        return;
    const int rows = m_grid.GetRowCount();
    for (short row = 1; row < rows; ++row)
        m_grid.SetItemIntEx(row, 0, row);
}

// Leaves m_runLogStamp alone: a change of the device's count still triggers the next fetch, which
// then starts from id 0.
void CMonitorRunLogDlg::EmptyLog() {
    if (m_gridMade) {
        ClearGridRows(m_grid);
        if (CWnd* window = m_grid.GetGridWindow())
            window->Invalidate();
    }
    m_rowTypes.clear();
    m_lastEntryId = 0;
}

BOOL CMonitorRunLogDlg::OnEntryDoubleClick(short row, short) {
    // Row 0 is the header and has no entry behind it.
    if (row < 1 || !m_gridMade)
        return TRUE;
    CString text;
    text.Format(_T("[%s] - %s\n%s\n"), m_grid.GetItemTextEx(row, 2).GetString(),
                m_grid.GetItemTextEx(row, 3).GetString(), m_grid.GetItemTextEx(row, 4).GetString());
    // The header shifts rows by one against the type list. An index beyond the list shows the
    // information icon rather than reading past its end.
    const std::size_t index = static_cast<std::size_t>(row) - 1;
    AfxMessageBox(text, MB_TOPMOST | BoxIconOf(index < m_rowTypes.size() ? m_rowTypes[index] : RUNLOG_INFO));
    return TRUE;
}

// A refusal by CanPerformActivity and a failed request end in the same box, both having written
// their explanation to reason. Answering No to the question leaves without a message.
void CMonitorRunLogDlg::OnClearLog() {
    if (!CheckUserRight(kClearRight, TRUE, kClearVerb))
        return;
    CString reason;
    int result = 0;
    bool refused = CanPerformActivity(kClearingActivity, reason) != 0;
    if (!refused) {
        if (AfxMessageBox(Text(kConfirmClear), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES)
            return;
        CString out1, out2, out3, out4, out5;
        ShowBusyDialog(kClearing, FALSE);
        const int sent = CUICommunication::SendRequest(_T("CORE"), _T("ClearLog"), 0, CString(), CString(),
                                                       CString(), CString(), CString(), nullptr, nullptr,
                                                       result, reason, out1, out2, out3, out4, out5);
        HideBusyDialog();
        SetForegroundWindow();
        // Only a log the device has cleared leaves the page.
        if (sent == 0 && result == 0) {
            // The page is emptied at once instead of waiting for the next packet that may fetch.
            EmptyLog();
            return;
        }
    }
    CString text;
    text.Format(Text(kClearFailed), Text(kRunLog).GetString());
    // When neither step gave a reason, the general error text takes its place.
    AfxMessageBox(text + (reason.IsEmpty() ? Text(panel_text::kUnexpectedError) : reason),
                  MB_ICONSTOP | MB_TOPMOST);
}

void CMonitorRunLogDlg::OnPrint() {
    PrintPage(this, kRunLogReport, CString());
}

void CMonitorRunLogDlg::OnHelp() {
    ShowHelp(_T("Mon-RunLog.html"), Text(kHelpTitle));
}
