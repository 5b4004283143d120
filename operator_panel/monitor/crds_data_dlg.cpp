/*
 * Lays out sniff and pulse results in one read-only table. Both setters must have been given a
 * record before the dialog opens, or it reports that the data is not available and closes. Refresh
 * rebuilds the table from the top: AddRows appends rows and returns the last one, and the caller
 * writes there, so the order of the calls is the order on the screen.
 */
#include "operator_panel/monitor/crds_data_dlg.h"

#include <algorithm>

#include "operator_panel/monitor/page_grid.h"
#include "operator_panel/shell/panel_texts.h"
#include "platform/ui/message_box.h"

namespace {

constexpr UINT kGridPlace = 1303, kGridId = 0xE900, kGridFailed = 2036;
constexpr short kColumns = 7, kLastColumn = kColumns - 1;
constexpr COLORREF kLabelBack = 0xE6E6E6;
constexpr short kRight = 2;
// Rows past a 16-bit row index are not added.
constexpr int kMaxRows = 32767;

} // namespace

// The record is assigned to a member and the pointer is not kept. Null resets the member to an
// empty record and clears the flag that OnInitDialog tests.
void CMonitorCRDSDataDlg::SetPulseResults(const CRingdownPulseResultsData* results) {
    m_pulse = results != nullptr ? *results : CRingdownPulseResultsData();
    m_pulsePresent = results != nullptr;
}

void CMonitorCRDSDataDlg::SetSniffResults(const CRingdownSniffResultsData* results) {
    m_sniff = results != nullptr ? *results : CRingdownSniffResultsData();
    m_sniffPresent = results != nullptr;
}

BOOL CMonitorCRDSDataDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    if (!m_sniffPresent || !m_pulsePresent) {
        AfxMessageBox(_T("CRDS(Sniff/Pulse) data is not available"));
        // EndDialog only marks the dialog for closing, so the function must return here itself.
        // The grid is then never made, and a later Refresh does nothing.
        EndDialog(IDCANCEL);
        return TRUE;
    }
    m_gridMade = CreateGridOver(m_grid, *this, kGridPlace, kGridId, _T("CRDS_DATA_GRID")) != FALSE;
    if (!m_gridMade)
        AfxMessageBox(panel_text::Text(kGridFailed));
    m_grid.SetEditable(FALSE);
    m_grid.SetColumnCount(kColumns);
    m_grid.SetColHideEnabled(TRUE);
    m_grid.SetRowCount(1);
    m_grid.SetFixedRowCount(1);
    Refresh();
    return TRUE;
}

// Asking for more than one row leaves blank rows above the returned one: with 1 row present, a
// count of 2 makes 3 rows and returns index 2, leaving row 1 blank. At the limit no row is added
// and the last row is returned again.
short CMonitorCRDSDataDlg::AddRows(int count) {
    const int rows = std::min(m_grid.GetRowCount() + count, kMaxRows);
    m_grid.SetRowCount(static_cast<short>(rows));
    return static_cast<short>(rows - 1);
}

void CMonitorCRDSDataDlg::PaintCells(short row, short firstColumn, short lastColumn) {
    // The end is cut to the last column, and an end before the start paints nothing, as when there
    // are no names to paint behind.
    for (short column = firstColumn; column <= std::min(lastColumn, kLastColumn); ++column)
        m_grid.SetItemBkColorEx(row, column, kLabelBack);
}

void CMonitorCRDSDataDlg::SetLabelWidth() {
    CRect client;
    if (CWnd* window = m_grid.GetGridWindow())
        window->GetClientRect(&client);
    // At a client width of 1500 this gives 430. The six value columns get 177 each at the end of
    // Refresh, together 1492, so the table just fits.
    m_grid.SetColumnWidth(0, static_cast<short>(client.Width() / 15 * 4.3));
}

// Writes each label with its value in the row below and returns the next free column, so a second
// list can continue there. Three values from column 1 return 4. Null entries take no column, and
// once the columns are used up the rest is left out.
short CMonitorCRDSDataDlg::WriteLabelledValues(const OwnedList<TokenValueWithLabelNumberStruct>& values,
                                               short labelRow, short column) {
    for (POSITION at = values.GetHeadPosition(); at != nullptr && column <= kLastColumn;) {
        const TokenValueWithLabelNumberStruct* value = values.GetNext(at);
        if (value == nullptr)
            continue;
        m_grid.SetItemTextEx(labelRow, column, value->strLabel);
        m_grid.SetItemDoubleEx(static_cast<short>(labelRow + 1), column, value->dValue, 5);
        ++column;
    }
    return column;
}

void CMonitorCRDSDataDlg::Refresh() {
    // Without a window or a grid there is nothing to fill, so the call has no effect.
    if (GetSafeHwnd() == nullptr || !m_gridMade)
        return;
    ClearGridRows(m_grid);
    SetLabelWidth();
    short row = AddRows(1);
    m_grid.SetItemTextEx(row, 0, _T("CRDS Sniff Results"));
    m_grid.SetItemTextEx(row, 1, m_sniff.strTimeStamp);
    PaintCells(row, 0, 0);
    // The first argument counts the rows to add, so 2 puts a blank row above the figure and 1 sets
    // it directly below the previous one.
    const auto figure = [this](int rows, LPCTSTR label, double value) {
        const short at = AddRows(rows);
        m_grid.SetItemTextEx(at, 0, label);
        m_grid.SetItemDoubleEx(at, 1, value, 0);
        m_grid.SetTextAlignment(at, 1, kRight);
    };
    figure(2, _T("Target 12CO2 Concentration (ppmV)"), m_sniff.dTargetConc);
    figure(1, _T("Initial Sample Split Fraction (%)"), m_sniff.dInitialSplitFraction);
    figure(1, _T("Calculated Sample Split Fraction (%)"), m_sniff.dCalculatedSplitFraction);
    // Three rows are a blank one, the labels and the values; the returned row is that of the
    // values, so the labels go one above it.
    row = AddRows(3);
    const auto labelRow = static_cast<short>(row - 1);
    PaintCells(labelRow, 1, kLastColumn);
    // Pulse values come first and the sniff concentrations follow in the same two rows. If the
    // pulse values fill all six columns, no concentration is shown.
    const short next = WriteLabelledValues(m_pulse.lstLabelledValues, labelRow, 1);
    WriteLabelledValues(m_sniff.lstConcentrations, labelRow, next);
    SetLabelWidth();
    row = AddRows(2);
    m_grid.SetItemTextEx(row, 0, _T("CRDS Pulse Results"));
    m_grid.SetItemDoubleEx(row, 1, m_pulse.dPulseTime, 9);
    PaintCells(row, 0, 0);
    row = AddRows(1);
    const INT_PTR names = m_pulse.astrTexts.GetSize();
    // Only the cells that get a name are painted: three names colour columns 1 to 3, ten names
    // colour 1 to 6, and the loop below drops the other four.
    PaintCells(row, 1, static_cast<short>(std::min<INT_PTR>(names, kLastColumn)));
    for (INT_PTR i = 0; i < names && i < kLastColumn; ++i)
        m_grid.SetItemTextEx(row, static_cast<short>(i + 1), m_pulse.astrTexts[i]);
    // Stops at the row limit; past it AddRows would return the last row again and each further
    // token would overwrite it.
    for (POSITION at = m_pulse.lstTokens.GetHeadPosition();
         at != nullptr && m_grid.GetRowCount() < kMaxRows;) {
        const CRingdownPulseToken* token = m_pulse.lstTokens.GetNext(at);
        if (token == nullptr)
            continue;
        row = AddRows(1);
        m_grid.SetItemTextEx(row, 0, token->strTokenName);
        short column = 1;
        // Reading a value advances the position, so the loop ends when the values or the columns
        // run out. Values past the sixth are not shown.
        for (POSITION value = token->lstValues.GetHeadPosition(); value != nullptr && column <= kLastColumn;
             ++column)
            m_grid.SetItemDoubleEx(row, column, token->lstValues.GetNext(value), 5);
    }
    AddRows(1);
    CRect client;
    // The client width is read again after the last row was added, since a vertical scroll bar
    // would make it narrower.
    if (CWnd* window = m_grid.GetGridWindow())
        window->GetClientRect(&client);
    for (short column = 1; column <= kLastColumn; ++column)
        m_grid.SetColumnWidth(column, static_cast<short>(client.Width() / 10 * 1.18));
}
