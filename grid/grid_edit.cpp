// Editing cells in place with the cell's and the parent's checks, clearing
// texts the same way, and sorting the rows by a column.
#include "grid/grid_ctrl.h"

#include <type_traits>
#include <utility>

// Changes cell texts subject to the cell's and the parent's veto, and sorts rows in place. An
// in-place edit begins in StartEdit, which hands over to the cell's own editor; its result returns
// as a notification to OnEndInPlaceEdit, and OnEditEnded applies it. Clearing takes the shorter
// way through ReplaceTextChecked, with no editor. Both ways store the new text first, then ask,
// and put the old text back on refusal. Sorting exchanges cell pointers between rows, so the sort
// entry points drop selection and focus beforehand.
BOOL CGridCtrl::CanEditCell(int row, int col) const {
    if (!m_editable)
        return FALSE;
    return (GetCellState(row, col) & GRID_CELL_READONLY) == 0;
}

// Reads the state first so that the cell's other state bits survive the change.
BOOL CGridCtrl::SetCellEditable(int row, int col, BOOL editable) {
    const DWORD state = GetCellState(row, col);
    return ChangeCellState(row, col, editable ? state & ~GRID_CELL_READONLY : state | GRID_CELL_READONLY);
}

void CGridCtrl::StartEdit(int row, int col, CPoint point, UINT key) {
    if (!IsValid(row, col) || !CanEditCell(row, col))
        return;
    // Scrolling comes before the bounds are taken, since they depend on the scroll position; a
    // cell still not shown afterwards gets no editor.
    ScrollCellIntoView(row, col);
    CRect bounds;
    if (!IsCellShown(row, col) || !CellBounds(row, col, &bounds))
        return;
    // A negative answer from the parent vetoes the edit before any event is fired.
    if (NotifyParent(row, col, GVN_BEGINLABELEDIT) < 0)
        return;
    CGridCellBase* cell = CellAt(row, col);
    if (cell == nullptr)
        return;
    FireCellEvent(GridEventOnSetEdit, row, col);
    // The parent's answer may have changed the grid: look the cell up again.
    cell = CellAt(row, col);
    if (cell != nullptr)
        cell->Edit(row, col, bounds, point, GRID_INPLACE_CONTROL_ID, key);
}

void CGridCtrl::StopEditing() {
    if (!IsValid(m_focusCell))
        return;
    CGridCellBase* cell = CellAt(m_focusCell.row, m_focusCell.col);
    if (cell == nullptr)
        return;
    // Copied before EndEdit, so the event names the cell whose edit ended even if the focus moves
    // meanwhile.
    const CGridCellPos focus = m_focusCell;
    cell->EndEdit();
    FireCellEvent(GridEventOnEndEdit, focus.row, focus.col);
}

BOOL CGridCtrl::CheckEdit(int row, int col, LPCTSTR text) {
    CGridCellBase* cell = CellAt(row, col);
    return cell == nullptr ? TRUE : cell->ValidateEdit(text);
}

void CGridCtrl::OnEditEnded(int row, int col, LPCTSTR text) {
    const CString old = GetCellText(row, col);
    if (old != CString(text)) {
        // The text is stored before the checks, so the parent finds the new text in the grid when
        // it is asked; either refusal restores the old one.
        SetCellText(row, col, text);
        if (CheckEdit(row, col, text)) {
            if (NotifyParent(row, col, GVN_ENDLABELEDIT) < 0) {
                SetCellText(row, col, old);
            } else {
                MarkModified(TRUE, row, col);
                DrawCellNow(row, col);
            }
        } else {
            SetCellText(row, col, old);
        }
    }
    // Runs for unchanged and refused texts too, and looks the cell up only now because the
    // parent's handler has run in between.
    if (CGridCellBase* cell = CellAt(row, col))
        cell->AfterEdit();
}

LRESULT CGridCtrl::OnEndInPlaceEdit(WPARAM, LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr || header->idFrom != GRID_INPLACE_CONTROL_ID ||
        header->code != static_cast<UINT>(LVN_ENDLABELEDITW) || m_hWnd == nullptr)
        return Default();
    const auto* notify = reinterpret_cast<const GridEditNotify*>(lParam);
    const UINT key = static_cast<UINT>(notify->item.data);
    OnEditEnded(notify->item.row, notify->item.col, notify->item.text);
    // VK_PRIOR to VK_DOWN covers Page Up, Page Down, End, Home and the four arrows. A key that
    // ended the edit first moves the focus through OnKeyDown, then opens the editor on the newly
    // focused cell; the point (-1, -1) stands for no mouse position.
    if (key == VK_TAB || (key >= VK_PRIOR && key <= VK_DOWN)) {
        OnKeyDown(key, 1, 0);
        StartEdit(m_focusCell.row, m_focusCell.col, CPoint(-1, -1), key);
    }
    return 0;
}

// Asks the parent at both ends as an edit by hand does, but fires no edit events. An unchanged
// text returns after the begin notification, without an end notification.
void CGridCtrl::ReplaceTextChecked(int row, int col, LPCTSTR text) {
    if (!CanEditCell(row, col) || NotifyParent(row, col, GVN_BEGINLABELEDIT) < 0)
        return;
    const CString old = GetCellText(row, col);
    if (old == CString(text))
        return;
    SetCellText(row, col, text);
    if (CheckEdit(row, col, text) && NotifyParent(row, col, GVN_ENDLABELEDIT) >= 0) {
        MarkModified(TRUE, row, col);
        DrawCellNow(row, col);
    } else {
        SetCellText(row, col, old);
    }
}

void CGridCtrl::ClearSelectedCells() {
    if (!m_editable || m_selected.empty())
        return;
    // Loops over a copy because the parent is notified for each cell and may change the selection
    // meanwhile.
    const auto selected = m_selected;
    for (const auto& [key, cell] : selected)
        ReplaceTextChecked(cell.row, cell.col, u"");
}

void CGridCtrl::ClearRangeChecked(const CGridCellSpan& range) {
    for (int row = range.minRow; row <= range.maxRow; ++row)
        for (int col = range.minCol; col <= range.maxCol; ++col)
            if (RowHeightAt(row) > 0 && ColumnWidthAt(col) > 0)
                ReplaceTextChecked(row, col, u"");
    InvalidateControl();
}

// Repaints the header cell in row 0 of both the old and the new column; a negative column means
// unsorted.
void CGridCtrl::SetSortedColumn(int col) {
    if (m_sortColumn >= 0)
        InvalidateCell(0, m_sortColumn);
    m_sortColumn = col;
    if (col >= 0)
        InvalidateCell(0, col);
}

BOOL CGridCtrl::SortByColumn(int col, BOOL ascending, LPARAM value) {
    SetSortedColumn(col);
    m_sortAscending = ascending;
    // Selection and focus are positions, which would point at other rows' cells once the rows
    // move.
    ClearSelection();
    MoveFocusTo(-1, -1);
    return SortRows(m_compare != nullptr ? m_compare : &CompareCellText, col, ascending, value, m_fixedRows,
                    -1);
}

// Stops the build if the template's signature drifts from the type that SortRows calls through.
static_assert(std::is_same_v<decltype(&CompareCellNumber<CGridCellBase>), GridCompareFunction>,
              "the number comparison serves as a custom comparison");

BOOL CGridCtrl::SortByText(int col, BOOL ascending, LPARAM value) {
    SetSortedColumn(col);
    m_sortAscending = ascending;
    ClearSelection();
    MoveFocusTo(-1, -1);
    return SortRows(&CompareCellText, col, ascending, value, m_fixedRows, -1);
}

// Recursive quicksort over the rows low to high, both included. Ascending values 3, 1, 2 in rows 1
// to 3 take row 2's 1 as pivot; rows 1 and 2 swap, giving 1, 3, 2, and the call for rows 2 to 3
// swaps the rest. Equal rows may change their order.
BOOL CGridCtrl::SortRows(GridCompareFunction compare, int col, BOOL ascending, LPARAM value, int low,
                         int high) {
    if (col >= m_colCount)
        return FALSE;
    // -1 means the last row; the recursive calls never pass it, as their upper bound lies above
    // low.
    if (high == -1)
        high = m_rowCount - 1;
    if (high <= low)
        return FALSE;
    // The pivot is held as a cell pointer, so it stays the same cell when its row is swapped.
    CGridCellBase* pivot = CellAt((low + high) / 2, col);
    int lo = low;
    int hi = high;
    while (lo <= hi) {
        if (ascending) {
            while (lo < high && compare(CellAt(lo, col), pivot, value) < 0)
                ++lo;
            while (hi > low && compare(CellAt(hi, col), pivot, value) > 0)
                --hi;
        } else {
            while (lo < high && compare(CellAt(lo, col), pivot, value) > 0)
                ++lo;
            while (hi > low && compare(CellAt(hi, col), pivot, value) < 0)
                --hi;
        }
        if (lo <= hi) {
            // Equal cells stay put, and in virtual mode no row is moved at all.
            if (compare(CellAt(lo, col), CellAt(hi, col), value) != 0 && !m_virtualMode) {
                for (int c = 0; c < m_colCount; ++c) {
                    CGridCellBase* first = CellAt(lo, c);
                    CGridCellBase* second = CellAt(hi, c);
                    PutCellAt(lo, c, second);
                    PutCellAt(hi, c, first);
                }
                // The height travels with its row.
                std::swap(m_rowHeights[static_cast<std::size_t>(lo)],
                          m_rowHeights[static_cast<std::size_t>(hi)]);
            }
            ++lo;
            --hi;
        }
    }
    if (low < hi)
        SortRows(compare, col, ascending, value, low, hi);
    if (lo < high)
        SortRows(compare, col, ascending, value, lo, high);
    return TRUE;
}
