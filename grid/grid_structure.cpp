// The grid's structure: construction, window set-up, the counts of rows and
// columns with their fixed parts, inserting and deleting, virtual and list
// mode, and the property reset.
#include "grid/grid_ctrl.h"

#include "grid/grid_cell_combo.h"
#include "platform/ui/draw/system_metrics.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace {

// More cells than this are refused as a memory failure: the counts come
// from the container and must not exhaust the process.
constexpr long long kMaxCells = 500'000;

// The parameters are long long, so the product of two int counts cannot overflow before it is
// compared. The limit itself is allowed: 500 rows of 1000 columns pass, 501 rows of 1000 do not.
bool WithinCellBudget(long long rows, long long cols) {
    return rows * cols <= kMaxCells;
}

} // namespace

// WM_NOTIFY and CBN_SELENDOK come from the grid's own child editors, which share one control id.
BEGIN_MESSAGE_MAP(CGridCtrl, CWnd)
ON_WM_PAINT()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBackground)
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_MESSAGE(WM_NOTIFY, OnEndInPlaceEdit)
ON_MESSAGE(0x0087, OnGetDlgCode)
ON_MESSAGE(WM_SETCURSOR, OnSetCursorMessage)
ON_MESSAGE(0x0030, OnSetFontMessage)
ON_MESSAGE(0x0031, OnGetFontMessage)
ON_COMMAND(ID_EDIT_SELECT_ALL, OnSelectAll)
ON_CBN_SELENDOK(GRID_INPLACE_CONTROL_ID, OnInPlaceListChosen)
END_MESSAGE_MAP()

CGridCtrl::CGridCtrl() : m_cellClass(RUNTIME_CLASS(CGridCell)) {
    m_sysWindowText = GetSysColor(COLOR_WINDOWTEXT);
    m_sysWindow = GetSysColor(COLOR_WINDOW);
    m_sysFace = GetSysColor(COLOR_BTNFACE);
    m_sysShadow = GetSysColor(COLOR_BTNSHADOW);
}

CGridCtrl::~CGridCtrl() {
    // DeleteEverything returns at once while this flag is false, so it is set here even for a grid
    // that never had a window.
    m_windowInitialised = true;
    DeleteEverything();
    m_imageList.reset();
    if (m_hWnd != nullptr)
        DestroyWindow();
}

BOOL CGridCtrl::CreateGridWindow(CWnd* parent, LPCTSTR name, DWORD style, const RECT& rect, UINT id) {
    return CreateEx(0, u"MFCGridCtrl", name, style, rect, parent, id);
}

// The framework calls this while a window is being attached, so a created and a subclassed window
// get the same set-up.
void CGridCtrl::PreSubclassWindow() {
    InitialiseGrid();
}

// Turns the counts stored by the Put methods into real rows and columns, once. Rows come first and
// already get cells for m_colCount columns; ResizeColumns then fills only null slots and sets the
// widths. Outside virtual mode, 10 rows and 5 columns mean 50 cells from the row pass and none
// from the column pass.
void CGridCtrl::InitialiseGrid() {
    if (m_initialising || m_windowInitialised)
        return;
    m_initialising = true;
    m_windowInitialised = true;
    ResizeRows(m_rowCount);
    ResizeColumns(m_colCount);
    m_selected.clear();
    m_previousSelected.clear();
    m_initialising = false;
}

void CGridCtrl::ResetProperties() {
    PropertyValues none;
    ExchangeProperties(none, true);
}

void CGridCtrl::SetupDefaultCells() {
    m_defaultNormal.SetGrid(this);
    m_defaultNormal.SetTextColor(m_sysWindowText);
    m_defaultNormal.SetBackColor(m_sysWindow);
    for (CGridDefaultCell* cell : {&m_defaultFixedRow, &m_defaultFixedCol, &m_defaultCorner}) {
        cell->SetGrid(this);
        cell->SetTextColor(m_sysWindowText);
        cell->SetBackColor(m_sysFace);
    }
}

// Text and background colours that still equal the remembered window colours follow the system, as
// does a grid background equal to the remembered shadow colour; other values stay. The remembered
// colours are refreshed last because the comparisons need the old ones.
void CGridCtrl::OnSystemColorChange() {
    for (CGridDefaultCell* cell :
         {&m_defaultNormal, &m_defaultFixedRow, &m_defaultFixedCol, &m_defaultCorner}) {
        if (cell->GetTextColor() == m_sysWindowText)
            cell->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
        if (cell->GetBackColor() == m_sysWindow)
            cell->SetBackColor(GetSysColor(COLOR_WINDOW));
    }
    if (m_gridBkColor == m_sysShadow)
        m_gridBkColor = GetSysColor(COLOR_BTNSHADOW);
    m_sysWindowText = GetSysColor(COLOR_WINDOWTEXT);
    m_sysWindow = GetSysColor(COLOR_WINDOW);
    m_sysFace = GetSysColor(COLOR_BTNFACE);
    m_sysShadow = GetSysColor(COLOR_BTNSHADOW);
}

// The corner is tested first: a cell there is in a fixed row and a fixed column at once and would
// otherwise get the row's default.
CGridDefaultCell* CGridCtrl::DefaultCellFor(BOOL fixedRow, BOOL fixedCol) const {
    auto* self = const_cast<CGridCtrl*>(this);
    if (fixedRow && fixedCol)
        return &self->m_defaultCorner;
    if (fixedRow)
        return &self->m_defaultFixedRow;
    if (fixedCol)
        return &self->m_defaultFixedCol;
    return &self->m_defaultNormal;
}

void CGridCtrl::PutRowCount(int count) {
    // Once the window exists the count is what was built, also after a
    // refused size.
    if (m_windowInitialised)
        ResizeRows(count);
    else
        m_rowCount = static_cast<short>(count);
    m_modified = TRUE;
}

void CGridCtrl::PutColumnCount(int count) {
    // Once the window exists the count is what was built, also after a
    // refused size.
    if (m_windowInitialised)
        ResizeColumns(count);
    else
        m_colCount = static_cast<short>(count);
    m_modified = TRUE;
}

// A number stored before the window exists is not checked against the rows until ResizeRows runs:
// 3 fixed rows in a grid of 2 become 2.
void CGridCtrl::PutFixedRowCount(int count) {
    // Once the window exists the count is what was built, also after a
    // refused size.
    if (m_windowInitialised)
        SetFixedRows(count);
    else
        m_fixedRows = static_cast<short>(count);
    m_modified = TRUE;
}

void CGridCtrl::PutFixedColumnCount(int count) {
    // Once the window exists the count is what was built, also after a
    // refused size.
    if (m_windowInitialised)
        SetFixedColumns(count);
    else
        m_fixedCols = static_cast<short>(count);
    m_modified = TRUE;
}

// Brings heights, row vectors and cells to the new count. Shrinking from 10 to 6 destroys rows 6
// to 9; growing back appends them with the default height. Virtual mode keeps only the heights and
// the count.
BOOL CGridCtrl::ResizeRows(int count) {
    if (count < 0)
        return FALSE;
    // Before anything is built m_rowCount may hold a number that was only asked for. Without
    // m_rowsBuilt the first call from InitialiseGrid, which passes m_rowCount itself, would return
    // here with no rows.
    if (m_rowsBuilt && count == m_rowCount)
        return TRUE;
    m_firstScrollable = CGridCellPos();
    if (count < m_fixedRows)
        m_fixedRows = static_cast<short>(count);
    if (m_focusCell.row >= count)
        MoveFocusTo(-1, -1);
    // The first call builds every row from index 0.
    const int current = m_rowsBuilt ? m_rowCount : 0;
    m_rowsBuilt = true;
    BOOL result = TRUE;
    if (count < current && !m_virtualMode) {
        for (int row = count; row < current; ++row) {
            for (int col = 0; col < m_colCount; ++col)
                DestroyCell(row, col);
            delete m_rows[static_cast<std::size_t>(row)];
        }
        m_rows.resize(static_cast<std::size_t>(count));
    }
    try {
        // A refused budget throws the same exception as a failed allocation, so both reach the
        // handler below and leave the grid in a counted state.
        if (!m_virtualMode && !WithinCellBudget(count, m_colCount))
            throw std::bad_alloc();
        m_rowHeights.resize(static_cast<std::size_t>(count));
        for (int row = current; row < count; ++row)
            m_rowHeights[static_cast<std::size_t>(row)] = m_defaultNormal.GetHeight();
        if (!m_virtualMode) {
            for (int row = current; row < count; ++row) {
                auto* line = new Row(static_cast<std::size_t>(std::max<int>(0, m_colCount)), nullptr);
                // The row joins m_rows before its cells are made, so if memory runs out half-way
                // it still belongs to the grid, with null in the slots not reached. Growing from 3
                // to 10 and failing inside row 5 leaves 6 rows.
                m_rows.push_back(line);
                for (int col = 0; col < m_colCount; ++col)
                    (*line)[static_cast<std::size_t>(col)] = CreateCell(row, col);
            }
        }
    } catch (const std::bad_alloc&) {
        MessageBox(u"Out of memory.", nullptr, 0x10);
        result = FALSE;
    }
    // What was built stands.
    m_rowCount = static_cast<short>(m_virtualMode ? (result ? count : std::min(count, current))
                                                  : static_cast<int>(m_rows.size()));
    // The heights were sized for the requested count before the rows were built, so after a
    // failure they are cut to the rows that stand: 10 heights become 6 in the example above.
    m_rowHeights.resize(static_cast<std::size_t>(m_rowCount), m_defaultNormal.GetHeight());
    MarkModified(TRUE, -1, -1);
    UpdateScrollBars();
    if (m_windowInitialised)
        InvalidateControl();
    return result;
}

// The column counterpart of ResizeRows, with two differences: a new column takes its width from
// the fixed-column default cell, and a failure falls back to the smaller of the old and the new
// count.
BOOL CGridCtrl::ResizeColumns(int count) {
    if (count < 0)
        return FALSE;
    if (m_colsBuilt && count == m_colCount)
        return TRUE;
    m_firstScrollable = CGridCellPos();
    if (count < m_fixedCols)
        m_fixedCols = static_cast<short>(count);
    if (m_focusCell.col >= count)
        MoveFocusTo(-1, -1);
    const int current = m_colsBuilt ? m_colCount : 0;
    m_colsBuilt = true;
    BOOL result = TRUE;
    if (count < current && !m_virtualMode) {
        for (int row = 0; row < static_cast<int>(m_rows.size()); ++row)
            for (int col = count; col < current; ++col)
                DestroyCell(row, col);
    }
    try {
        if (!m_virtualMode && !WithinCellBudget(static_cast<long long>(m_rows.size()), count))
            throw std::bad_alloc();
        m_colWidths.resize(static_cast<std::size_t>(count));
        for (int col = current; col < count; ++col)
            m_colWidths[static_cast<std::size_t>(col)] = m_defaultFixedCol.GetWidth();
        if (!m_virtualMode) {
            for (int row = 0; row < static_cast<int>(m_rows.size()); ++row) {
                Row& line = *m_rows[static_cast<std::size_t>(row)];
                line.resize(static_cast<std::size_t>(count), nullptr);
                // Rows built before the columns already have their cells.
                for (int col = current; col < count; ++col)
                    if (line[static_cast<std::size_t>(col)] == nullptr)
                        line[static_cast<std::size_t>(col)] = CreateCell(row, col);
            }
        }
        m_colCount = static_cast<short>(count);
    } catch (const std::bad_alloc&) {
        MessageBox(u"Out of memory.", nullptr, 0x10);
        result = FALSE;
        m_colCount = static_cast<short>(std::min(count, current));
        m_colWidths.resize(static_cast<std::size_t>(m_colCount));
    }
    MarkModified(TRUE, -1, -1);
    UpdateScrollBars();
    if (m_windowInitialised)
        InvalidateControl();
    return result;
}

// Changes only the rows that become fixed or stop being so, adding rows when there are too few.
// m_fixedRows keeps its old value until the end because both loops need it: going from 1 to 3
// marks rows 1 and 2.
BOOL CGridCtrl::SetFixedRows(int count) {
    if (count == m_fixedRows)
        return TRUE;
    if (count < 0)
        return FALSE;
    ClearSelection();
    m_firstScrollable = CGridCellPos();
    if (count > m_rowCount && !ResizeRows(count))
        return FALSE;
    if (m_focusCell.row < count && m_focusCell.row >= 0)
        MoveFocusTo(-1, -1);
    if (!m_virtualMode) {
        if (count > m_fixedRows) {
            for (int row = m_fixedRows; row < count; ++row)
                for (int col = 0; col < m_colCount; ++col) {
                    ChangeCellState(row, col, GetCellState(row, col) | GRID_CELL_FIXED | GRID_CELL_FIXED_ROW);
                    SetCellBackColor(row, col, CLR_DEFAULT);
                    SetCellTextColor(row, col, CLR_DEFAULT);
                }
        } else {
            for (int row = count; row < m_fixedRows; ++row)
                for (int col = 0; col < m_colCount; ++col) {
                    DWORD state = GetCellState(row, col) & ~GRID_CELL_FIXED_ROW;
                    // A cell in a fixed column stays fixed. Going from 2 fixed rows to 1 with 1
                    // fixed column, the state bits at row 1, column 0 go from 0x70 to 0x50 and the
                    // colours stay; at column 1 they go from 0x30 to 0 and the colours are reset.
                    if (col >= m_fixedCols) {
                        state &= ~GRID_CELL_FIXED;
                        SetCellBackColor(row, col, CLR_DEFAULT);
                        SetCellTextColor(row, col, CLR_DEFAULT);
                    }
                    ChangeCellState(row, col, state);
                }
        }
    }
    m_fixedRows = static_cast<short>(count);
    if (m_windowInitialised)
        InvalidateControl();
    return TRUE;
}

// Mirrors SetFixedRows; the two must stay in step, since each uses the other's count to decide
// whether a cell remains fixed.
BOOL CGridCtrl::SetFixedColumns(int count) {
    if (count == m_fixedCols)
        return TRUE;
    if (count < 0)
        return FALSE;
    ClearSelection();
    m_firstScrollable = CGridCellPos();
    if (count > m_colCount && !ResizeColumns(count))
        return FALSE;
    if (m_focusCell.col < count && m_focusCell.col >= 0)
        MoveFocusTo(-1, -1);
    if (!m_virtualMode) {
        if (count > m_fixedCols) {
            for (int row = 0; row < m_rowCount; ++row)
                for (int col = m_fixedCols; col < count; ++col) {
                    ChangeCellState(row, col, GetCellState(row, col) | GRID_CELL_FIXED | GRID_CELL_FIXED_COL);
                    SetCellBackColor(row, col, CLR_DEFAULT);
                    SetCellTextColor(row, col, CLR_DEFAULT);
                }
        } else {
            for (int row = 0; row < m_rowCount; ++row)
                for (int col = count; col < m_fixedCols; ++col) {
                    DWORD state = GetCellState(row, col) & ~GRID_CELL_FIXED_COL;
                    if (row >= m_fixedRows) {
                        state &= ~GRID_CELL_FIXED;
                        SetCellBackColor(row, col, CLR_DEFAULT);
                        SetCellTextColor(row, col, CLR_DEFAULT);
                    }
                    ChangeCellState(row, col, state);
                }
        }
    }
    m_fixedCols = static_cast<short>(count);
    if (m_windowInitialised)
        InvalidateControl();
    return TRUE;
}

// A negative col appends; otherwise it must lie from m_fixedCols to m_colCount, so 2 fixed of 5
// columns allow 2 to 5. Returns the index of the new column, -1 for a position outside that range,
// and 0 when the budget or memory refuses.
int CGridCtrl::InsertColumnAt(LPCTSTR heading, DWORD format, int col) {
    if (col >= 0 && (col < m_fixedCols || col > m_colCount))
        return -1;
    if (m_colCount >= 0x7FFF || (!m_virtualMode && !WithinCellBudget(m_rowCount, m_colCount + 1))) {
        MessageBox(u"Out of memory.", nullptr, 0x10);
        return 0;
    }
    m_firstScrollable = CGridCellPos();
    ClearSelection();
    if (m_rowCount < 1)
        ResizeRows(1);
    const bool append = col < 0 || col == m_colCount;
    if (append)
        col = m_colCount;
    try {
        m_colWidths.insert(m_colWidths.begin() + col, 0);
        if (!m_virtualMode)
            for (int row = 0; row < static_cast<int>(m_rows.size()); ++row)
                m_rows[static_cast<std::size_t>(row)]->insert(
                    m_rows[static_cast<std::size_t>(row)]->begin() + col, nullptr);
    } catch (const std::bad_alloc&) {
        MessageBox(u"Out of memory.", nullptr, 0x10);
        return 0;
    }
    ++m_colCount;
    if (!m_virtualMode)
        for (int row = 0; row < static_cast<int>(m_rows.size()); ++row)
            (*m_rows[static_cast<std::size_t>(row)])[static_cast<std::size_t>(col)] = CreateCell(row, col);
    SetCellText(0, col, heading);
    for (int row = 0; row < m_rowCount; ++row)
        SetCellFormat(row, col, format);
    // The width was inserted as 0 and now takes that of the heading; without a cell in row 0 it
    // stays 0.
    if (CGridCellBase* cell = CellAt(0, col))
        m_colWidths[static_cast<std::size_t>(col)] = cell->GetTextExtent(heading).cx;
    // The focus stays on the same cell, which has moved right: inserting at 2 turns a focus column
    // of 4 into 5.
    if (m_focusCell.col >= col && m_focusCell.col >= 0)
        ++m_focusCell.col;
    UpdateScrollBars();
    MarkModified(TRUE, -1, -1);
    return col;
}

// Differs from InsertColumnAt in its range: a row equal to m_rowCount is refused, so only a
// negative one appends. With 1 fixed row of 4, rows 1 to 3 are accepted.
int CGridCtrl::InsertRowAt(LPCTSTR heading, int row) {
    if (row >= 0 && (row < m_fixedRows || row >= m_rowCount))
        return -1;
    if (m_rowCount >= 0x7FFF || (!m_virtualMode && !WithinCellBudget(m_rowCount + 1, m_colCount))) {
        MessageBox(u"Out of memory.", nullptr, 0x10);
        return 0;
    }
    m_firstScrollable = CGridCellPos();
    ClearSelection();
    if (m_colCount < 1)
        ResizeColumns(1);
    if (row < 0)
        row = m_rowCount;
    try {
        m_rowHeights.insert(m_rowHeights.begin() + row, 0);
        if (!m_virtualMode)
            m_rows.insert(m_rows.begin() + row, new Row(static_cast<std::size_t>(m_colCount), nullptr));
    } catch (const std::bad_alloc&) {
        MessageBox(u"Out of memory.", nullptr, 0x10);
        return 0;
    }
    ++m_rowCount;
    if (!m_virtualMode)
        for (int col = 0; col < m_colCount; ++col)
            (*m_rows[static_cast<std::size_t>(row)])[static_cast<std::size_t>(col)] = CreateCell(row, col);
    SetCellText(row, 0, heading);
    const CString text(heading);
    CGridCellBase* cell = CellAt(row, 0);
    m_rowHeights[static_cast<std::size_t>(row)] =
        !text.IsEmpty() && cell != nullptr ? cell->GetTextExtent(heading).cy : m_defaultFixedRow.GetHeight();
    if (m_focusCell.row >= row && m_focusCell.row >= 0)
        ++m_focusCell.row;
    UpdateScrollBars();
    MarkModified(TRUE, -1, -1);
    return row;
}

// A fixed column may be deleted too, which lowers m_fixedCols. A focus in the deleted column is
// dropped; one to its right moves along, from 4 to 3 when column 2 goes.
BOOL CGridCtrl::DeleteColumnAt(int col) {
    if (col < 0 || col >= m_colCount)
        return FALSE;
    ClearSelection();
    if (!m_virtualMode) {
        for (int row = 0; row < static_cast<int>(m_rows.size()); ++row) {
            DestroyCell(row, col);
            Row& line = *m_rows[static_cast<std::size_t>(row)];
            line.erase(line.begin() + col);
        }
    }
    m_colWidths.erase(m_colWidths.begin() + col);
    --m_colCount;
    if (col < m_fixedCols)
        --m_fixedCols;
    if (col == m_focusCell.col)
        MoveFocusTo(-1, -1);
    else if (col < m_focusCell.col)
        --m_focusCell.col;
    UpdateScrollBars();
    MarkModified(TRUE, -1, -1);
    return TRUE;
}

BOOL CGridCtrl::DeleteRowAt(int row) {
    return DeleteRowsAt(row, 1);
}

// Destroys the cells first, since erasing a row only drops the pointers to them, then corrects the
// fixed count and the focus. With rows 2 to 4 deleted, a focus on row 3 is dropped and one on row
// 7 becomes 4.
BOOL CGridCtrl::DeleteRowsAt(int row, int count) {
    if (row < 0 || row >= m_rowCount || count <= 0)
        return FALSE;
    // As many as there are from the row on; the selection is cleared and
    // the scroll bars are set once for them all.
    count = std::min(count, m_rowCount - row);
    ClearSelection();
    const auto first = static_cast<std::ptrdiff_t>(row);
    const auto end = first + count;
    if (!m_virtualMode) {
        for (int line = row; line < row + count; ++line) {
            for (int col = 0; col < m_colCount; ++col)
                DestroyCell(line, col);
            delete m_rows[static_cast<std::size_t>(line)];
        }
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + end);
    }
    m_rowHeights.erase(m_rowHeights.begin() + first, m_rowHeights.begin() + end);
    m_rowCount = static_cast<short>(m_rowCount - count);
    // Only fixed rows inside the deleted range count: with 2 fixed rows, deleting 3 from row 1 on
    // takes away one and leaves 1.
    if (row < m_fixedRows)
        m_fixedRows = static_cast<short>(m_fixedRows - std::min(count, m_fixedRows - row));
    if (m_focusCell.row >= row && m_focusCell.row < row + count)
        MoveFocusTo(-1, -1);
    else if (m_focusCell.row >= row + count)
        m_focusCell.row -= count;
    UpdateScrollBars();
    MarkModified(TRUE, -1, -1);
    return TRUE;
}

// With no scrollable rows DeleteRowsAt returns FALSE before it clears anything, so the selection
// is cleared here in any case and the result is still TRUE.
BOOL CGridCtrl::DeleteScrollableRows() {
    DeleteRowsAt(m_fixedRows, m_rowCount - m_fixedRows);
    ClearSelection();
    return TRUE;
}

// Before the window is set up this does nothing, and the counts stored by the Put methods survive
// for InitialiseGrid.
BOOL CGridCtrl::DeleteEverything() {
    if (!m_windowInitialised)
        return TRUE;
    ClearSelection();
    m_colWidths.clear();
    m_rowHeights.clear();
    if (!m_virtualMode) {
        // Each row is walked to its own length, not to m_colCount, because a ResizeColumns that
        // failed part-way can leave rows longer than the count.
        for (int row = 0; row < static_cast<int>(m_rows.size()); ++row)
            for (int col = 0; col < static_cast<int>(m_rows[static_cast<std::size_t>(row)]->size()); ++col)
                DestroyCell(row, col);
        for (Row* line : m_rows)
            delete line;
        m_rows.clear();
    }
    m_rowCount = m_colCount = m_fixedRows = m_fixedCols = 0;
    MoveFocusTo(-1, -1);
    UpdateScrollBars();
    MarkModified(TRUE, -1, -1);
    return TRUE;
}

// The grid comes out empty, so the counts must be set again afterwards. Turning virtual mode off
// does not bring back the settings that turning it on changed.
void CGridCtrl::SetVirtual(BOOL on) {
    // Runs under the old mode, which decides whether there are cells to free; with m_virtualMode
    // already true they would be left behind.
    DeleteEverything();
    if (on) {
        m_autoSizeStyle = 1;
        m_editable = FALSE;
        m_headerSort = FALSE;
        m_fixedColumnSelection = FALSE;
        m_fixedRowSelection = FALSE;
    }
    m_virtualMode = on;
}

void CGridCtrl::SwitchListMode(BOOL on) {
    ClearSelection();
    InvalidateCell(0, m_sortColumn);
    m_sortColumn = -1;
    m_fixedRowSelection = FALSE;
    m_listMode = on;
    InvalidateControl();
}

void CGridCtrl::SetGridLines(int mode) {
    m_gridLines = mode;
    InvalidateControl();
}

void CGridCtrl::SetSelectionEnabled(BOOL on) {
    ClearSelection();
    m_selectionEnabled = on;
    ClearSelection();
}

// The id is shared by the in-place editors, so the cast picks out the list; another editor, or
// none at all, gives null and is ignored.
void CGridCtrl::OnInPlaceListChosen() {
    if (auto* list = dynamic_cast<CGridInPlaceList*>(GetDlgItem(static_cast<int>(GRID_INPLACE_CONTROL_ID))))
        list->OnSelectionAccepted();
}
