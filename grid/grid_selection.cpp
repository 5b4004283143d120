// Which cells are selected and which has the focus: the selected set, focus
// moves, range, row, column and whole-grid selections, modified flags, and
// the search for the next cell with a state.
#include "grid/grid_ctrl.h"

#include "platform/ui/cursor.h"
#include "platform/ui/paint_dc.h"

#include <algorithm>
#include <functional>

// Keeps the set of selected cells in m_selected and, outside virtual mode, the same fact as a
// state bit in each cell. ChangeCellState writes both together, so changes of selection or focus
// should go through it. The row, column and block selections reduce to a rectangle for
// ApplySelection, which replaces the old selection or removes cells from it. That rectangle runs
// from m_selectionStart to the cell reached, and m_mouseMode decides which shape a drag takes.
// MoveFocusTo moves the focus bit separately, and the list and bounds queries at the end walk
// m_selected.
BOOL CGridCtrl::IsCellSelected(int row, int col) const {
    if (!m_selectionEnabled)
        return FALSE;
    if (m_virtualMode)
        return m_selected.count(SelectionKey(row, col)) != 0;
    const CGridCellBase* cell = CellAt(row, col);
    return cell != nullptr && cell->IsSelected();
}

// The state is the complete new one and not a mask, so callers read the present state and add or
// remove their bit. FALSE means that no cell object was changed; in virtual mode that is the
// normal result, although the set has been updated.
BOOL CGridCtrl::ChangeCellState(int row, int col, DWORD state) {
    const std::uint32_t key = SelectionKey(row, col);
    // Read before the cell is written, as the set is touched only when the selected bit really
    // changes. Adding needs a valid cell, while removing does not.
    const bool selectedNow =
        m_virtualMode ? m_selected.count(key) != 0 : (GetCellState(row, col) & GRID_CELL_SELECTED) != 0;
    if (selectedNow && (state & GRID_CELL_SELECTED) == 0)
        m_selected.erase(key);
    else if (!selectedNow && (state & GRID_CELL_SELECTED) != 0 && IsValid(row, col))
        m_selected[key] = CGridCellPos(row, col);
    if (m_virtualMode)
        return FALSE;
    CGridCellBase* cell = CellAt(row, col);
    if (cell == nullptr)
        return FALSE;
    cell->SetState(state);
    return TRUE;
}

// Returns the cell that had the focus before. A coordinate of -1 stands for no focus and is let
// through; others are raised out of the fixed area, so with two fixed rows a request for row 0
// lands on row 2.
CGridCellPos CGridCtrl::MoveFocusTo(int row, int col) {
    const CGridCellPos old = m_focusCell;
    if (CGridCellPos(row, col) == old)
        return old;
    if (row != -1)
        row = std::max<int>(row, m_fixedRows);
    if (col != -1)
        col = std::max<int>(col, m_fixedCols);
    m_focusCell = CGridCellPos(row, col);
    // A move along a row changes only the column, and then just the column headers need drawing; a
    // move down a column needs only the row headers.
    const bool colChanged = old.col != m_focusCell.col;
    const bool rowChanged = old.row != m_focusCell.row;
    // With the headers following the focus, the fixed cells of the rows
    // and columns it leaves and enters are drawn again.
    const auto redrawHeaders = [&](const CGridCellPos& cell) {
        if (!m_trackFocusCell)
            return;
        if (colChanged)
            for (int r = 0; r < m_fixedRows; ++r)
                DrawCellNow(r, cell.col);
        if (rowChanged)
            for (int c = 0; c < m_fixedCols; ++c)
                DrawCellNow(cell.row, c);
    };
    if (IsValid(old)) {
        // m_focusCell already names the new cell here, so the old one is drawn without the focus.
        // Its bit goes before the new cell gets one, which leaves a single cell marked.
        ChangeCellState(old.row, old.col, GetCellState(old.row, old.col) & ~GRID_CELL_FOCUSED);
        DrawCellNow(old.row, old.col);
        redrawHeaders(old);
    }
    if (IsValid(m_focusCell)) {
        ChangeCellState(m_focusCell.row, m_focusCell.col,
                        GetCellState(m_focusCell.row, m_focusCell.col) | GRID_CELL_FOCUSED);
        DrawCellNow(m_focusCell.row, m_focusCell.col);
        redrawHeaders(m_focusCell);
    }
    return old;
}

// With select set, the range replaces the selection; otherwise only the cells inside it are
// deselected and the rest stay. Negative bounds with select set clear everything and select
// nothing.
void CGridCtrl::ApplySelection(int minRow, int minCol, int maxRow, int maxCol, BOOL paintNow, BOOL select) {
    if (!m_selectionEnabled)
        return;
    const CWaitCursor wait;
    std::unique_ptr<CClientDC> dc;
    // A single device context serves the whole run when painting at once. Without it the cells are
    // only invalidated and drawn later.
    if (paintNow && m_hWnd != nullptr)
        dc = std::make_unique<CClientDC>(this);
    const CGridCellSpan visible = m_hWnd != nullptr ? VisibleRange() : CGridCellSpan();
    const auto repaint = [&](int row, int col) {
        // Cells that are neither in view nor fixed change their state without any drawing, which
        // matters for large ranges.
        if (!visible.Contains(row, col) && !IsFixed(row, col))
            return;
        if (dc)
            DrawCellNow(row, col, dc.get());
        else
            InvalidateCell(row, col);
    };
    // Negative bounds keep their sign because they mean that there is no range. Others are moved
    // past the fixed rows, so a range from row 0 with one fixed row starts at 1.
    if (minRow >= 0)
        minRow = std::max<int>(minRow, m_fixedRows);
    if (maxRow >= 0)
        maxRow = std::max<int>(maxRow, m_fixedRows);
    if (minCol >= 0)
        minCol = std::max<int>(minCol, m_fixedCols);
    if (maxCol >= 0)
        maxCol = std::max<int>(maxCol, m_fixedCols);
    const CGridCellSpan wanted(minRow, minCol, maxRow, maxCol);
    const bool allBounds = minRow >= 0 && minCol >= 0 && maxRow >= 0 && maxCol >= 0;
    if (select) {
        // The loop runs over a copy, because ChangeCellState and the erasures here remove entries
        // from m_selected.
        const auto entries = m_selected;
        for (const auto& [key, cell] : entries) {
            if (!IsValid(cell)) {
                m_selected.erase(key);
                continue;
            }
            ChangeCellState(cell.row, cell.col, GetCellState(cell.row, cell.col) & ~GRID_CELL_SELECTED);
            // Erased once more because ChangeCellState leaves the entry alone when the cell's own
            // bit is already clear.
            m_selected.erase(key);
            // Cells inside the new range are drawn when they are selected again below, so drawing
            // them here would be double work.
            if (!wanted.Contains(cell.row, cell.col))
                repaint(cell.row, cell.col);
        }
        if (minRow < 0)
            return;
        // The cells of m_previousSelected are joined to the new range, which lets a selection
        // consist of separate blocks. With single rows in list mode they are left out, or more
        // than one row would be selected.
        if (!(m_singleRowSelection && m_listMode) && allBounds) {
            for (const auto& [key, cell] : m_previousSelected) {
                if (!IsValid(cell))
                    continue;
                ChangeCellState(cell.row, cell.col, GetCellState(cell.row, cell.col) | GRID_CELL_SELECTED);
                repaint(cell.row, cell.col);
            }
        }
    }
    // A range that passes the last row or column is refused whole and not cut. With one fixed row
    // and no others, bounds of 1 to 0 become 1 to 1, which is not below the count of 1. With
    // select set the old selection is gone by then.
    if (allBounds && maxRow < m_rowCount && maxCol < m_colCount && maxRow >= minRow && maxCol >= minCol) {
        for (int row = minRow; row <= maxRow; ++row)
            for (int col = minCol; col <= maxCol; ++col) {
                const DWORD state = GetCellState(row, col);
                const bool selected = m_virtualMode ? m_selected.count(SelectionKey(row, col)) != 0
                                                    : (state & GRID_CELL_SELECTED) != 0;
                // A cell already in the wanted state is neither written nor drawn again.
                if (selected == (select != FALSE))
                    continue;
                ChangeCellState(row, col, select ? state | GRID_CELL_SELECTED : state & ~GRID_CELL_SELECTED);
                repaint(row, col);
            }
    }
}

void CGridCtrl::ClearSelection() {
    // Emptied as well, or the next range selected would bring these cells back.
    m_previousSelected.clear();
    ApplySelection(-1, -1, -1, -1, FALSE, TRUE);
    // The focus is taken away even when selection is disabled and the call before it does nothing.
    MoveFocusTo(-1, -1);
}

void CGridCtrl::SelectEverything() {
    if (!m_selectionEnabled)
        return;
    ApplySelection(m_fixedRows, m_fixedCols, m_rowCount - 1, m_colCount - 1, FALSE, TRUE);
    FireRangeSelected(m_fixedRows, m_fixedCols, m_rowCount - 1, m_colCount - 1);
}

// The first notice names the cell where the click began and the second the one with the focus.
// Both go out even when selection is disabled.
void CGridCtrl::OnSelectAll() {
    NotifyParent(m_clickDownCell.row, m_clickDownCell.col, GVN_SELCHANGING);
    SelectEverything();
    NotifyParent(m_focusCell.row, m_focusCell.col, GVN_SELCHANGED);
}

// Selects whole columns between the start of the selection and this cell in either direction: from
// column 5 to column 2 gives 2 to 5. A cell in a fixed column leaves the selection as it is.
void CGridCtrl::SelectColumnsTo(const CGridCellPos& cell, BOOL paintNow, BOOL select) {
    if (!m_selectionEnabled || !IsValid(cell) || cell.col < m_fixedCols)
        return;
    int first = std::min(m_selectionStart.col, cell.col);
    int last = std::max(m_selectionStart.col, cell.col);
    if (m_singleColSelection)
        first = last = cell.col;
    ApplySelection(m_fixedRows, first, m_rowCount - 1, last, paintNow, select);
}

void CGridCtrl::SelectRowsTo(const CGridCellPos& cell, BOOL paintNow, BOOL select) {
    if (!m_selectionEnabled || !IsValid(cell) || cell.row < m_fixedRows)
        return;
    int first = std::min(m_selectionStart.row, cell.row);
    int last = std::max(m_selectionStart.row, cell.row);
    // The limit to one row holds in list mode only, whereas single column selection needs no such
    // mode.
    if (m_singleRowSelection && m_listMode)
        first = last = cell.row;
    ApplySelection(first, m_fixedCols, last, m_colCount - 1, paintNow, select);
}

void CGridCtrl::SelectBlockTo(const CGridCellPos& cell, BOOL paintNow, BOOL select) {
    if (!m_selectionEnabled || !IsValid(cell) || cell.row < m_fixedRows || cell.col < m_fixedCols)
        return;
    // Minimum and maximum put the corners in order: from row 4, column 2 to row 1, column 5 the
    // block is rows 1 to 4 and columns 2 to 5.
    ApplySelection(std::min(m_selectionStart.row, cell.row), std::min(m_selectionStart.col, cell.col),
                   std::max(m_selectionStart.row, cell.row), std::max(m_selectionStart.col, cell.col),
                   paintNow, select);
}

// Each call gives the whole range from the start cell again, so a drag that turns back also drops
// the cells it leaves.
void CGridCtrl::ExtendSelection(const CGridCellPos& cell) {
    if (!m_selectionEnabled)
        return;
    switch (m_mouseMode) {
    case MOUSE_SELECT_COL:
        SelectColumnsTo(cell, FALSE, TRUE);
        break;
    case MOUSE_SELECT_ROW:
        SelectRowsTo(cell, FALSE, TRUE);
        break;
    case MOUSE_SELECT_CELLS:
        SelectBlockTo(cell, FALSE, TRUE);
        break;
    default:
        break;
    }
}

void CGridCtrl::OnRowHeaderClick(const CGridCellPos& cell) {
    if (!IsValid(cell) || !m_fixedRowSelection)
        return;
    // The mode must be set first, since ExtendSelection chooses the shape by it.
    m_mouseMode = cell.row >= m_fixedRows ? MOUSE_SELECT_ROW : MOUSE_SELECT_ALL;
    ExtendSelection(cell);
}

void CGridCtrl::OnColumnHeaderClick(const CGridCellPos& cell) {
    if (!IsValid(cell))
        return;
    if (m_headerSort) {
        // A click on the column sorted in ascending order turns it to descending; a second click
        // or another column gives ascending.
        const BOOL ascending = cell.col == m_sortColumn && m_sortAscending ? FALSE : TRUE;
        SortByColumn(cell.col, ascending, 0);
        InvalidateControl();
    }
    // Sorting and selecting are independent, so one click can do both, the selection coming after
    // the rows have been reordered.
    if (m_fixedColumnSelection) {
        m_mouseMode = cell.col >= m_fixedCols ? MOUSE_SELECT_COL : MOUSE_SELECT_ALL;
        ExtendSelection(cell);
    }
}

void CGridCtrl::MarkModified(BOOL modified, int row, int col) {
    if (col < 0 || col == m_sortColumn) {
        // A change in the sorted column may break its order, so the column no longer counts as
        // sorted. Its header is invalidated first, while the number is still known.
        if (m_sortColumn >= 0)
            InvalidateCell(0, m_sortColumn);
        m_sortColumn = -1;
    }
    if (row < 0 || col < 0) {
        m_modified = TRUE;
    } else if (CGridCellBase* cell = m_virtualMode ? nullptr : CellAt(row, col)) {
        if (modified) {
            // A modified cell marks the whole grid as modified too, which IsCellModified reports
            // for negative indices.
            cell->SetState(cell->GetState() | GRID_CELL_MODIFIED);
            m_modified = TRUE;
            return;
        }
        cell->SetState(cell->GetState() & ~GRID_CELL_MODIFIED);
    }
    if (!m_modified && !m_virtualMode)
        for (Row* line : m_rows)
            for (CGridCellBase* cell : *line)
                if (cell != nullptr)
                    cell->SetState(cell->GetState() & ~GRID_CELL_MODIFIED);
}

BOOL CGridCtrl::IsCellModified(int row, int col) const {
    if (row < 0 || col < 0)
        return m_modified;
    return (GetCellState(row, col) & GRID_CELL_MODIFIED) != 0;
}

CGridCellSpan CGridCtrl::SelectedBounds() const {
    // The bounds start inside out so that the first cell sets all four. Cells (2, 3) and (5, 1)
    // give rows 2 to 5 and columns 1 to 3. An empty selection returns the starting values,
    // recognisable by a last row of -1.
    CGridCellSpan bounds(m_rowCount, m_colCount, -1, -1);
    for (const auto& [key, cell] : m_selected) {
        bounds.minRow = std::min(bounds.minRow, cell.row);
        bounds.minCol = std::min(bounds.minCol, cell.col);
        bounds.maxRow = std::max(bounds.maxRow, cell.row);
        bounds.maxCol = std::max(bounds.maxCol, cell.col);
    }
    return bounds;
}

CGridCellPos CGridCtrl::FindNextCell(const CGridCellPos& start, UINT flags) const {
    // The low six bits name the states, any one of which is enough for a match. With none asked,
    // no cell could match and the search is skipped.
    const UINT asked = flags & 0x3F;
    if (asked == 0)
        return CGridCellPos();
    const auto matches = [&](int row, int col) {
        DWORD state = GetCellState(row, col);
        // The sixth bit asks for the modified state.
        if (state & GRID_CELL_MODIFIED)
            state |= 0x20;
        return (state & asked) != 0;
    };
    const bool above = flags & 0x100, below = flags & 0x200, left = flags & 0x400, right = flags & 0x800;
    // Below and right together search in reading order, row after row; other combinations look
    // only along the start cell's own row or column.
    if (below && right) {
        const int firstRow = start.row < 1 ? m_fixedRows : start.row;
        // One past the start, so that the search does not find the cell it came from.
        const int startCol = start.col < 0 ? m_fixedCols : start.col + 1;
        for (int row = firstRow; row < m_rowCount; ++row) {
            // With left also set, later rows begin at the first column that is not fixed. From (3,
            // 4) with one fixed column, row 3 starts at column 5 and row 4 at column 1; without
            // left, row 4 starts at 5 too.
            const int firstCol = row != firstRow && left ? m_fixedCols : startCol;
            for (int col = firstCol; col < m_colCount; ++col)
                if (matches(row, col))
                    return CGridCellPos(row, col);
        }
        return CGridCellPos();
    }
    // The directions are tried in the order above, below, left, right, and the nearest match in
    // the first that has one is returned.
    if (above)
        for (int row = start.row - 1; row >= m_fixedRows; --row)
            if (matches(row, start.col))
                return CGridCellPos(row, start.col);
    if (below)
        for (int row = start.row + 1; row < m_rowCount; ++row)
            if (matches(row, start.col))
                return CGridCellPos(row, start.col);
    if (left)
        for (int col = start.col - 1; col >= m_fixedCols; --col)
            if (matches(start.row, col))
                return CGridCellPos(start.row, col);
    if (right)
        for (int col = start.col + 1; col < m_colCount; ++col)
            if (matches(start.row, col))
                return CGridCellPos(start.row, col);
    return CGridCellPos();
}

BOOL CGridCtrl::SelectCell(int row, int col) {
    if (row >= m_rowCount || col >= m_colCount)
        return FALSE;
    // A negative index takes in the whole axis: row 3 and column -1 in ten columns give columns 0
    // to 9, from which ApplySelection leaves out the fixed ones.
    const int firstRow = row < 0 ? 0 : row;
    const int firstCol = col < 0 ? 0 : col;
    const int lastRow = row < 0 ? m_rowCount - 1 : row;
    const int lastCol = col < 0 ? m_colCount - 1 : col;
    // Scrolling comes first because ApplySelection reads the visible range once and paints by it.
    ScrollCellIntoView(firstRow, firstCol);
    ApplySelection(firstRow, firstCol, lastRow, lastCol, TRUE, TRUE);
    return TRUE;
}

namespace {

// Each whole line once, in the order the set yields them, then a trailing 0.
std::vector<LONG> WholeLines(const std::unordered_map<std::uint32_t, CGridCellPos>& selected,
                             const std::function<int(const CGridCellPos&)>& lineOf,
                             const std::function<bool(int)>& whole) {
    std::vector<LONG> lines;
    for (const auto& [key, cell] : selected) {
        const int line = lineOf(cell);
        // A line already listed is not tested again. One with a gap is tested for every selected
        // cell in it, so the cost grows with the selection.
        if (std::find(lines.begin(), lines.end(), line) != lines.end() || !whole(line))
            continue;
        lines.push_back(line);
    }
    // An empty selection therefore gives one entry, not an empty list. The lines before it are not
    // sorted, as the set has no fixed order.
    lines.push_back(0);
    return lines;
}

} // namespace

std::vector<LONG> CGridCtrl::SelectedRowsList() const {
    return WholeLines(
        m_selected, [](const CGridCellPos& cell) { return cell.row; },
        [this](int row) {
            // Fixed columns are left out, since they are not selected with the row. One unselected
            // cell is enough to drop it.
            for (int col = m_fixedCols; col < m_colCount; ++col)
                if (!IsCellSelected(row, col))
                    return false;
            return true;
        });
}

std::vector<LONG> CGridCtrl::SelectedColsList() const {
    return WholeLines(
        m_selected, [](const CGridCellPos& cell) { return cell.col; },
        [this](int col) {
            // The same test down a column, from the first row that is not fixed to the last.
            for (int row = m_fixedRows; row < m_rowCount; ++row)
                if (!IsCellSelected(row, col))
                    return false;
            return true;
        });
}
