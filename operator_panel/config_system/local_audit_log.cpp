/*
 * Shows the device's audit log in a grid, one entry to a row, and can have the device clear it.
 * The grid is created at run time over a placeholder control and must exist before LoadAuditLog
 * fills it. The entries live only while they are loaded; from then on the grid's cells are the
 * dialog's sole copy, which the double click reads. Clearing ends with a fresh load, so the rows
 * show the device's state.
 */
#include "operator_panel/config_system/local_audit_log.h"

#include "operator_panel/config_system/security_requests.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/audit_log.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

using panel_text::Text;

constexpr UINT kDateTime = 2142;
constexpr UINT kOperator = 1571;
constexpr UINT kDescription = 1539;
constexpr UINT kAuditLogName = 57475;
constexpr UINT kConfirmClear = 57756;
constexpr UINT kClearing = 57757;
constexpr UINT kClearFailed = 2247;
constexpr UINT kRetrieveFailed = 1588;
constexpr short kRowHeight = 16;
constexpr short kCentred = 1;
constexpr COLORREF kTipBack = RGB(255, 255, 128);
// Column widths in twentieths of the frame's width.
constexpr int kWidths[] = {2, 6, 3, 50};

} // namespace

BEGIN_MESSAGE_MAP(CSALocalAuditLogDlg, CGreyDialog)
ON_BN_CLICKED(CSALocalAuditLogDlg::kClearLog, OnClearLog)
ON_STN_CLICKED(CSALocalAuditLogDlg::kHelp, OnHelp)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CSALocalAuditLogDlg, CGreyDialog)
ON_EVENT(CSALocalAuditLogDlg, CSALocalAuditLogDlg::kGridId, kGridDoubleClick, OnGridDoubleClick,
         VTS_I2 VTS_I2)
END_EVENTSINK_MAP()

BOOL CSALocalAuditLogDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    CreateGrid();
    LoadAuditLog();
    return TRUE;
}

void CSALocalAuditLogDlg::CreateGrid() {
    CRect frame;
    GetDlgItem(kGridFrame)->GetWindowRect(&frame);
    // GetWindowRect gives screen coordinates, but a child window is created in those of its
    // parent.
    ScreenToClient(&frame);
    m_gridAuditLog.Create(_T("GRID_AUDITLOG"), WS_CHILD | WS_VISIBLE | WS_TABSTOP, frame, this, kGridId);
    m_gridAuditLog.SetRowCount(1);
    m_gridAuditLog.SetColumnCount(4);
    // Row 0 holds the headings and column 0 the row numbers; both are fixed, so entries start at
    // row 1.
    m_gridAuditLog.SetFixedRowCount(1);
    m_gridAuditLog.SetFixedColumnCount(1);
    m_gridAuditLog.SetEditable(FALSE);
    m_gridAuditLog.SetRowResize(FALSE);
    m_gridAuditLog.SetTitleTipBackClr(kTipBack);
    m_gridAuditLog.SetTitleTipTextClr(RGB(0, 0, 0));
    m_gridAuditLog.SetRowHeight(0, kRowHeight);
    // The widths add up to 61 units for a frame of 20, so the description runs past the right edge
    // and is reached by scrolling. A frame 640 wide gives a unit of 32 and columns of 64, 192, 96
    // and 1600.
    const int unit = frame.Width() / 20;
    for (short column = 0; column < 4; ++column) {
        m_gridAuditLog.SetColumnWidth(column, static_cast<short>(kWidths[column] * unit));
    }
    m_gridAuditLog.SetItemTextEx(0, 1, Text(kDateTime));
    m_gridAuditLog.SetItemTextEx(0, 2, Text(kOperator));
    m_gridAuditLog.SetItemTextEx(0, 3, Text(kDescription));
}

void CSALocalAuditLogDlg::LoadAuditLog() {
    // Rows go before the request, so a failed load does not leave old entries looking current.
    ClearGridRows(m_gridAuditLog);
    CTOCAuditLogHeader entries;
    int result = 0;
    CString error, out1, out2, out3, out4, out5;
    const int sent = CUICommunication::SendRequest(_T("CORE"), _T("GetAuditLogData"), 0, _T("0"), CString(),
                                                   CString(), CString(), CString(), nullptr, &entries, result,
                                                   error, out1, out2, out3, out4, out5);
    // Only a negative result counts as failure here; a positive one still shows the entries.
    if (sent < 0 || result < 0) {
        // A log that cannot be read is not an empty one.
        ShowStop(FormatText(kRetrieveFailed, Text(kAuditLogName), ReasonLine(error)));
        return;
    }
    // Only the last entries fit; the grid is never filled beyond them.
    INT_PTR skip = entries.m_listAuditLog.GetCount() - kMaxEntries;
    short row = 1;
    for (POSITION at = entries.m_listAuditLog.GetHeadPosition(); at != nullptr;) {
        CTOCAuditLog* entry = entries.m_listAuditLog.GetNext(at);
        // With three entries too many, skip starts at 3 and the first three are passed over. With
        // fewer than the limit it starts below zero and nothing is skipped.
        if (skip-- > 0) {
            continue;
        }
        // The row must exist before its cells are written: for row 1 the grid grows to two rows,
        // heading included.
        m_gridAuditLog.SetRowCount(static_cast<short>(row + 1));
        m_gridAuditLog.SetRowHeight(row, kRowHeight);
        CString number;
        // The number counts the rows shown, so it starts at 1 even when earlier entries were
        // skipped.
        number.Format(_T("%d"), row);
        m_gridAuditLog.SetItemTextEx(row, 0, number);
        m_gridAuditLog.SetItemTextEx(row, 1, TOCGenUtil::FormatDateTime(entry->m_dtDateTime));
        m_gridAuditLog.SetItemTextEx(row, 2, entry->m_strUserID);
        m_gridAuditLog.SetItemTextEx(row, 3, entry->m_strDescription);
        m_gridAuditLog.SetTextAlignment(row, 0, kCentred);
        m_gridAuditLog.SetTextAlignment(row, 1, kCentred);
        ++row;
    }
    if (row > 1) {
        // Brings the last entry into view; row is one past it after the loop. An empty log has no
        // such row.
        m_gridAuditLog.EnsureCellVisible(static_cast<short>(row - 1), 1);
    }
    m_gridAuditLog.GetGridWindow()->Invalidate();
}

BOOL CSALocalAuditLogDlg::OnGridDoubleClick(short row, short) {
    // The heading row has no entry to show; the event is still reported as handled.
    if (row < 1) {
        return TRUE;
    }
    CString text;
    // GetString is needed because Format takes plain character pointers for %s; the temporary
    // strings live until the call ends.
    text.Format(_T("[%s] - %s\n%s\n"), m_gridAuditLog.GetItemTextEx(row, 1).GetString(),
                m_gridAuditLog.GetItemTextEx(row, 2).GetString(),
                m_gridAuditLog.GetItemTextEx(row, 3).GetString());
    AfxMessageBox(text, MB_TOPMOST);
    return TRUE;
}

void CSALocalAuditLogDlg::OnClearLog() {
    if (AfxMessageBox(Text(kConfirmClear), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) {
        return;
    }
    ClearGridRows(m_gridAuditLog);
    ShowBusyDialogText(Text(kClearing), FALSE);
    int result = 0;
    CString error, out1, out2, out3, out4, out5;
    const int sent = CUICommunication::SendRequest(_T("CORE"), _T("ClearAuditLog"), 0, CString(), CString(),
                                                   CString(), CString(), CString(), nullptr, nullptr, result,
                                                   error, out1, out2, out3, out4, out5);
    // The busy window goes before any message, so it does not stay up behind a failure text that
    // waits for the operator.
    HideBusyDialog();
    if (sent < 0 || result != 0) {
        CString text = FormatText(kClearFailed, Text(kAuditLogName));
        // An empty error gets the general text, so the message still gives a reason.
        text += error.IsEmpty() ? Text(panel_text::kUnexpectedError) : error;
        ShowStop(text);
    }
    // What the device holds now: all entries after a refusal, the entry
    // naming who cleared the log after a clear.
    LoadAuditLog();
}

void CSALocalAuditLogDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("SA-LocalAuditLog.html"), caption);
}
