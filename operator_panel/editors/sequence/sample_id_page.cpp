/*
 * Edits a list of sample IDs and descriptions in a grid and exchanges it with the local database
 * as a whole. LoadSampleIDs fetches the list into m_sampleIDs and TransferToGrid shows it; from
 * then on edits live only in the grid until OnSave sorts, checks and copies them back through
 * UpdateData. Row 0 holds the headings and column 0 the row markers, so data starts at row 1,
 * column 1. Adding, removing and saving also collect bits in m_dwAuditOperations for the audit
 * comment prompt. Grid events steer the on-screen keypad to the cell being edited.
 */
#include "operator_panel/editors/sequence/sample_id_page.h"

#include "operator_panel/editors/sequence/sample_id_rules.h"
#include "operator_panel/editors/sequence/sequence_texts.h"
#include "operator_panel/shell/audit_comment.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/widgets/keypad/keypad.h"
#include "operator_panel/widgets/keypad/keypad_instance.h"
#include "operator_panel/widgets/keypad/keypad_messages.h"
#include "operator_panel/widgets/units/display_units.h"
#include "shared_types/protocol/data_type.h"

using namespace sequence_editor;
using sample_id_rules::Row;

namespace {

enum : UINT {
    kGridPlace = 1017,
    kAdd = 1070,
    kSave = 1028,
    kRefresh = 1069,
    kRemove = 1071,
    kPrint = 1185,
    kHelp = 1186,
};

enum : UINT {
    kDescriptionHeading = 1539,
    kLoading = 1948,
    kUpdating = 1949,
    kSaved = 1947,
    kNothingToRemove = 2463,
    kAddVerb = 2090,
    kDeleteVerb = 2089,
    kModifyVerb = 2091,
    kUnableToPrint = 2465,
    kPrinting = 2477,
    kIdPrompt = 1942,
    kDescriptionPrompt = 1950,
    kHelpTitle = 2504,
};

// These bits serve twice: as the right asked of CheckUserRight and as the operation recorded in
// m_dwAuditOperations.
constexpr DWORD RIGHT_SAMPLEID_EDIT = 0x4000;
constexpr DWORD RIGHT_SAMPLEID_DELETE = 0x8000;
constexpr int kSampleIdReport = 40;
constexpr int kNoListStored = -15;
// Grid row numbers are passed as short. A new row may get index 32766 at most, which makes the row
// count 32767, the largest value a short holds; loops with a short counter therefore still end.
constexpr int kMaxGridRows = 32766;
constexpr short kLeft = 0;

CString Decimal(int value) {
    CString text;
    text.Format(_T("%d"), value);
    return text;
}

// Puts the separator before the error text, and falls back to the general text so that a message
// never ends without a reason.
CString Reason(const CString& error) {
    return Text(panel_text::kSeparator) + (error.IsEmpty() ? Text(panel_text::kUnexpectedError) : error);
}

} // namespace

BEGIN_MESSAGE_MAP(CEditorSampleIDPage, CEditorPage)
ON_BN_CLICKED(kAdd, OnAdd)
ON_BN_CLICKED(kSave, OnSave)
ON_BN_CLICKED(kRefresh, OnRefresh)
ON_BN_CLICKED(kRemove, OnRemove)
ON_STN_CLICKED(kPrint, OnPrint)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CEditorSampleIDPage, CEditorPage)
ON_EVENT(CEditorSampleIDPage, CEditorSampleIDPage::kGridId, kGridLeftButtonDown, OnGridLeftButtonDown,
         VTS_I2 VTS_I2)
ON_EVENT(CEditorSampleIDPage, CEditorSampleIDPage::kGridId, kGridDoubleClick, OnGridDoubleClick,
         VTS_I2 VTS_I2)
ON_EVENT(CEditorSampleIDPage, CEditorSampleIDPage::kGridId, kGridRangeSelected, OnGridRangeSelected,
         VTS_I2 VTS_I2 VTS_I2 VTS_I2)
END_EVENTSINK_MAP()

CEditorSampleIDPage::CEditorSampleIDPage() : CEditorPage(IDD) {}

BOOL CEditorSampleIDPage::OnInitDialog() {
    CEditorPage::OnInitDialog();
    CRect place;
    if (CWnd* frame = GetDlgItem(kGridPlace)) {
        frame->GetWindowRect(&place);
        ScreenToClient(&place);
    }
    // m_gridMade guards the code that touches the grid: a data exchange can run before this point,
    // and creation itself can fail.
    m_gridMade = m_grid.Create(_T("GRID_SAMPLE"), WS_CHILD | WS_VISIBLE, place, this, kGridId) != FALSE;
    if (m_gridMade) {
        // The widths share the frame in twentieths: 1 for the marker, 5 for the ID and 13 for the
        // description. A frame 600 wide gives 30, 150 and 390, which leaves 30 free.
        const int unit = place.Width() / 20;
        m_grid.SetColumnCount(3);
        m_grid.SetRowCount(1);
        m_grid.SetFixedRowCount(1);
        m_grid.SetFixedColumnCount(1);
        m_grid.SetItemTextEx(0, 1, Text(kSampleIdName));
        m_grid.SetItemTextEx(0, 2, Text(kDescriptionHeading));
        m_grid.SetColumnWidth(0, static_cast<short>(unit));
        m_grid.SetColumnWidth(1, static_cast<short>(5 * unit));
        m_grid.SetColumnWidth(2, static_cast<short>(13 * unit));
    }
    LoadSampleIDs();
    return TRUE;
}

void CEditorSampleIDPage::DoDataExchange(CDataExchange* dx) {
    CEditorPage::DoDataExchange(dx);
    if (!m_gridMade) {
        return;
    }
    // UpdateData(TRUE) replaces m_sampleIDs with the grid's rows, and UpdateData(FALSE) rebuilds
    // the grid from m_sampleIDs; OnSave relies on both directions.
    if (dx->m_bSaveAndValidate) {
        TransferToList();
    } else {
        TransferToGrid();
    }
}

void CEditorSampleIDPage::AppendRow(const CString& id, const CString& description) {
    // The present row count is also the index of the row about to be added, because rows count
    // from 0 with the heading. At the limit the row is dropped without a message.
    const int row = m_grid.GetRowCount();
    if (row > kMaxGridRows) {
        return;
    }
    m_grid.SetRowCount(static_cast<short>(row + 1));
    m_grid.SetItemTextEx(static_cast<short>(row), 1, id);
    m_grid.SetItemTextEx(static_cast<short>(row), 2, description);
    m_grid.SetTextAlignment(row, 1, kLeft);
    m_grid.SetTextAlignment(row, 2, kLeft);
}

void CEditorSampleIDPage::TransferToGrid() {
    // Cutting back to one row drops all data rows but keeps the headings, so AppendRow starts
    // again at row 1.
    m_grid.SetRowCount(1);
    for (POSITION at = m_sampleIDs.lstRows.GetHeadPosition(); at != nullptr;) {
        if (const CTOCSampleIDRow* row = m_sampleIDs.lstRows.GetNext(at)) {
            AppendRow(row->strSmplID, row->strDescription);
        }
    }
    if (CWnd* window = m_grid.GetGridWindow()) {
        window->Invalidate();
    }
}

void CEditorSampleIDPage::TransferToList() {
    // The list is rebuilt from nothing, in grid order; column 0 is left out because markers are
    // not part of the record.
    m_sampleIDs.CleanUp();
    const int rows = m_grid.GetRowCount();
    for (short row = 1; row < rows; ++row) {
        auto* entry = new CTOCSampleIDRow;
        entry->strSmplID = m_grid.GetItemTextEx(row, 1);
        entry->strDescription = m_grid.GetItemTextEx(row, 2);
        m_sampleIDs.lstRows.AddTail(entry);
    }
}

void CEditorSampleIDPage::LoadSampleIDs() {
    // The old list goes before the request is sent, so a failed load leaves m_sampleIDs empty. The
    // answer is received in a local table and taken over only once both result values have been
    // accepted.
    m_sampleIDs.CleanUp();
    CTOCSampleID received;
    CString out1, out2, out3, out4, out5;
    ShowBusyDialog(kLoading, FALSE);
    const int sent = CUICommunication::SendRequest(_T("LOCALDB"), _T("GetSampleID"), 0, CString(), CString(),
                                                   CString(), CString(), CString(), nullptr, &received,
                                                   m_nResult, m_strError, out1, out2, out3, out4, out5);
    HideBusyDialog();
    // A device that has never stored a list answers that it has none: the
    // list is empty, not lost.
    if (sent == 0 && m_nResult == kNoListStored) {
        m_nResult = 0;
    }
    if (sent != 0 || m_nResult != 0) {
        AfxMessageBox(Format2(kUnableToRetrieve, Text(kSampleIdName), Reason(m_strError)), kStop);
        return;
    }
    m_sampleIDs = received;
    if (m_gridMade) {
        TransferToGrid();
    }
}

void CEditorSampleIDPage::OnRefresh() {
    // Emptied before the request, so that after a failed load the grid does not go on showing rows
    // that m_sampleIDs no longer has. Unsaved edits are dropped without a question.
    if (m_gridMade) {
        m_grid.SetRowCount(1);
    }
    LoadSampleIDs();
}

void CEditorSampleIDPage::OnAdd() {
    if (!CheckUserRight(RIGHT_SAMPLEID_EDIT, TRUE, kAddVerb) || !m_gridMade) {
        return;
    }
    // The new row is blank and stays acceptable while editing; a save refuses it until it has an
    // ID.
    AppendRow(CString(), CString());
    m_dwAuditOperations |= RIGHT_SAMPLEID_EDIT;
}

void CEditorSampleIDPage::OnRemove() {
    if (!CheckUserRight(RIGHT_SAMPLEID_DELETE, TRUE, kDeleteVerb) || !m_gridMade) {
        return;
    }
    std::vector<int> selected = SelectedGridRows(m_grid);
    // The heading row can be part of a selection but must not be deleted; a selection of nothing
    // else counts as empty.
    std::erase_if(selected, [](int row) { return row < 1; });
    if (selected.empty()) {
        AfxMessageBox(Text(kNothingToRemove), kNotice);
        return;
    }
    // Rows are first tagged in the marker column and then deleted from the bottom up, because a
    // deletion shifts the rows below it. With rows 2 and 4 selected, 4 goes first and 2 keeps its
    // number. A row listed twice is still deleted once, and "*" markers from a check are not
    // mistaken for tags.
    for (const int row : selected) {
        m_grid.SetItemTextEx(static_cast<short>(row), 0, _T("#"));
    }
    for (int row = m_grid.GetRowCount() - 1; row >= 1; --row) {
        if (m_grid.GetItemTextEx(static_cast<short>(row), 0) == _T("#")) {
            m_grid.DeleteRowEx(static_cast<short>(row), 1);
        }
    }
    m_dwAuditOperations |= RIGHT_SAMPLEID_DELETE;
}

namespace {

// Entry i of the result is grid row i + 1; WriteRows uses the same shift in the other direction.
std::vector<Row> GridRows(const CGrid& grid) {
    std::vector<Row> rows;
    const int count = grid.GetRowCount();
    // With no data rows the size stays 0 and cannot become negative, which would turn into a huge
    // unsigned value.
    rows.reserve(count > 1 ? count - 1 : 0);
    for (short row = 1; row < count; ++row) {
        rows.push_back({grid.GetItemTextEx(row, 1), grid.GetItemTextEx(row, 2)});
    }
    return rows;
}

// The rows written once, each with its marker.
void WriteRows(CGrid& grid, const std::vector<Row>& rows, const std::vector<bool>& marked) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto row = static_cast<short>(i + 1);
        grid.SetItemTextEx(row, 0, marked[i] ? _T("*") : _T(""));
        grid.SetItemTextEx(row, 1, rows[i].id);
        grid.SetItemTextEx(row, 2, rows[i].description);
    }
    if (CWnd* window = grid.GetGridWindow()) {
        window->Invalidate();
    }
}

} // namespace

int CEditorSampleIDPage::ValidateRows(CString& reasons) {
    // A grid with only its heading has nothing to break a rule. Unlike OnSave, this check leaves
    // the rows in the order the user gave them.
    if (!m_gridMade || m_grid.GetRowCount() < 2) {
        return 0;
    }
    const std::vector<Row> rows = GridRows(m_grid);
    std::vector<bool> marked;
    const int result = sample_id_rules::CheckRows(rows, marked, reasons);
    WriteRows(m_grid, rows, marked);
    return result;
}

void CEditorSampleIDPage::OnSave() {
    if (!CheckUserRight(RIGHT_SAMPLEID_EDIT, TRUE, kModifyVerb) || !m_gridMade) {
        return;
    }
    std::vector<Row> rows = GridRows(m_grid);
    // Sorting comes before the check so that each flag belongs to the row's final position. The
    // sorted rows and their markers are written back even when the save is refused, so the user
    // sees which rows to correct. A list without rows passes and is saved as empty.
    sample_id_rules::SortRows(rows);
    std::vector<bool> marked;
    CString reasons;
    const int valid = sample_id_rules::CheckRows(rows, marked, reasons);
    WriteRows(m_grid, rows, marked);
    if (valid != 0) {
        AfxMessageBox(Format2(kUnableToSave, Text(kSampleIdName), reasons), kStop);
        return;
    }
    // Copies the grid into m_sampleIDs, the record the request sends. It must follow WriteRows, or
    // the list would go out unsorted.
    UpdateData(TRUE);
    m_dwAuditOperations |= RIGHT_SAMPLEID_EDIT;
    CString comment;
    // An answer of 2 abandons the save before anything is sent; the grid keeps its sorted rows.
    if (PromptAuditComment(m_dwAuditOperations, comment) == 2) {
        return;
    }
    CString out1, out2, out3, out4, out5;
    ShowBusyDialog(kUpdating, FALSE);
    const int sent = CUICommunication::SendRequest(
        _T("LOCALDB"), _T("SetSampleID"), TOC_DT_SAMPLE_ID, CString(), CString(), CString(), CString(),
        comment, &m_sampleIDs, nullptr, m_nResult, m_strError, out1, out2, out3, out4, out5);
    HideBusyDialog();
    SetForegroundWindow();
    const bool saved = sent == 0 && m_nResult == 0;
    if (!saved) {
        m_strError = Text(panel_text::kSeparator) + m_strError;
        AfxMessageBox(Format2(kUnableToUpdate, Text(kSampleIdName), m_strError), kStop);
    }
    // Runs after success and failure alike, so the grid shows exactly the list that was sent and a
    // failed save can be tried again.
    UpdateData(FALSE);
    if (saved) {
        AfxMessageBox(Text(kSaved), kNotice);
    }
}

void CEditorSampleIDPage::OnPrint() {
    CString reason;
    // A refused activity and a failed request both end in the one message below, each with its own
    // reason. The request carries no list, only the report number and the unit modes, so unsaved
    // grid edits are not passed to the printing.
    if (CanPerformActivity(6, reason) == 0) {
        CString out1, out2, out3, out4, out5;
        ShowBusyDialog(kPrinting, FALSE);
        const int sent = CUICommunication::SendRequest(
            _T("CORE"), _T("PerformContextPrinting"), 0, Decimal(kSampleIdReport), CString(),
            Decimal(GetVolumeUnitMode()), Decimal(GetConcUnitMode()), CString(), nullptr, nullptr, m_nResult,
            m_strError, out1, out2, out3, out4, out5);
        HideBusyDialog();
        SetForegroundWindow();
        if (sent == 0 && m_nResult == 0) {
            return;
        }
        reason = m_strError;
    }
    AfxMessageBox(Format1(kUnableToPrint, Reason(reason)), kStop);
}

void CEditorSampleIDPage::OnHelp() {
    ShowHelp(_T("Ed-SampleID.html"), Text(kHelpTitle));
}

void CEditorSampleIDPage::PointKeypad(int row, int column, bool relayout) {
    CKeyPadDlg* keypad = KeypadIfReady();
    if (keypad == nullptr) {
        return;
    }
    // Headings, the marker column and the (0, 0) sent for a multi-cell selection all detach the
    // keypad: its title is cleared and its target set to none.
    if (row < 1 || (column != 1 && column != 2)) {
        keypad->SetWindowText(CString());
        keypad->PostMessage(SET_KEYPAD_TARGET, 0, 0);
        return;
    }
    CString prompt;
    prompt.Format(Text(column == 1 ? kIdPrompt : kDescriptionPrompt).GetString(), row);
    keypad->SetWindowText(prompt);
    // Keys go to the window that has the focus at this moment; with no focus window the target is
    // null.
    CWnd* focus = CWnd::GetFocus();
    const auto target = reinterpret_cast<WPARAM>(focus != nullptr ? focus->GetSafeHwnd() : nullptr);
    short x = 0, y = 0, width = 0, height = 0;
    m_grid.GetCellRectangle(static_cast<short>(row), static_cast<short>(column), &x, &y, &width, &height);
    CRect rect(x, y, x + width, y + height);
    // The cell rectangle is relative to the grid's window, while the keypad is placed in screen
    // coordinates.
    if (CWnd* window = m_grid.GetGridWindow()) {
        window->ClientToScreen(&rect);
    }
    keypad->SetTargetRect(rect);
    // A tap shows the alphanumeric keypad anew. A selection change only replaces a numeric one and
    // otherwise just moves the target. The layout is sent and takes effect at once, while showing
    // is posted and handled later, after the layout and the rectangle are set.
    if (!relayout) {
        keypad->SendMessage(SET_ALPHANUMERIC_KEYPAD, 0, 0);
        keypad->PostMessage(SHOW_KEYPAD, target, 1);
        keypad->SetTargetRect(rect);
    } else if (keypad->IsNumeric()) {
        keypad->SendMessage(HIDE_KEYPAD, 0, 0);
        keypad->SendMessage(SET_ALPHANUMERIC_KEYPAD, 0, 0);
        keypad->PostMessage(SHOW_KEYPAD, target, 1);
        keypad->SetTargetRect(rect);
    }
    keypad->PostMessage(SET_KEYPAD_TARGET, target, 1);
}

BOOL CEditorSampleIDPage::OnGridDoubleClick(short row, short column) {
    PointKeypad(row, column, false);
    return TRUE;
}

BOOL CEditorSampleIDPage::OnGridLeftButtonDown(short row, short column) {
    // A first tap on an unselected cell does not bring up the keypad; a tap on a cell already
    // selected does.
    if (m_gridMade && m_grid.IsCellSelectedEx(row, column)) {
        PointKeypad(row, column, false);
    }
    return TRUE;
}

BOOL CEditorSampleIDPage::OnGridRangeSelected(short firstRow, short firstColumn, short lastRow,
                                              short lastColumn) {
    // Only a range of a single cell has one place for the keys to go, so a wider one detaches the
    // keypad.
    if (firstRow != lastRow || firstColumn != lastColumn) {
        PointKeypad(0, 0, true);
    } else {
        PointKeypad(firstRow, firstColumn, true);
    }
    return TRUE;
}
