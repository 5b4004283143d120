// Rows and columns in client pixels: sizes, the first scrollable cell, the
// visible range, cell rectangles and hit tests, invalidation, and sizing to
// the contents or to the client area.
#include "grid/grid_ctrl.h"

#include "platform/ui/draw/system_metrics.h"

#include <algorithm>

// The -1 for an index outside the grid or past the stored heights keeps "no such row" apart from
// 0, a hidden row. Callers rely on this: SetRowHeightAt tests for less than 0, while the fitting
// and stretching code tests for 0 or less to leave hidden rows alone.
int CGridCtrl::RowHeightAt(int row) const {
    return row < 0 || row >= m_rowCount || row >= static_cast<int>(m_rowHeights.size())
               ? -1
               : m_rowHeights[static_cast<std::size_t>(row)];
}

// As RowHeightAt: -1 for a column that does not exist, 0 for a hidden one.
int CGridCtrl::ColumnWidthAt(int col) const {
    return col < 0 || col >= m_colCount || col >= static_cast<int>(m_colWidths.size())
               ? -1
               : m_colWidths[static_cast<std::size_t>(col)];
}

// The index check is left to RowHeightAt, whose -1 refuses a bad row. A height of 0 is accepted
// and hides the row. No repaint is asked for here; a caller such as OnLButtonUp follows with
// InvalidateControl.
BOOL CGridCtrl::SetRowHeightAt(int row, int height) {
    if (RowHeightAt(row) < 0 || height < 0)
        return FALSE;
    m_rowHeights[static_cast<std::size_t>(row)] = height;
    UpdateScrollBars();
    return TRUE;
}

BOOL CGridCtrl::SetColumnWidthAt(int col, int width) {
    if (ColumnWidthAt(col) < 0 || width < 0)
        return FALSE;
    m_colWidths[static_cast<std::size_t>(col)] = width;
    UpdateScrollBars();
    return TRUE;
}

// Fixed rows are counted too, so the sum can be compared directly with the height of the client
// area, as StretchRows does.
long CGridCtrl::TotalHeight() const {
    long total = 0;
    for (int row = 0; row < m_rowCount; ++row)
        total += RowHeightAt(row);
    return total;
}

long CGridCtrl::TotalWidth() const {
    long total = 0;
    for (int col = 0; col < m_colCount; ++col)
        total += ColumnWidthAt(col);
    return total;
}

// Also the y at which the first scrollable row is drawn: CellTopLeft, VisibleRange and
// CellFromPoint begin their sums here.
int CGridCtrl::FixedHeight() const {
    int total = 0;
    for (int row = 0; row < m_fixedRows; ++row)
        total += RowHeightAt(row);
    return total;
}

int CGridCtrl::FixedWidth() const {
    int total = 0;
    for (int col = 0; col < m_fixedCols; ++col)
        total += ColumnWidthAt(col);
    return total;
}

// The scroll bars shown lie inside the window's client rectangle, so their thickness is taken off
// here. The maximum keeps the rectangle from turning inside out in a tiny window: with a client
// width of 10 and a bar of 17, right becomes 0, not -7.
CRect CGridCtrl::ClientArea() const {
    CRect client;
    GetClientRect(&client);
    if (IsScrollBarShown(SB_VERT))
        client.right = std::max<LONG>(client.left, client.right - GetSystemMetrics(SM_CXVSCROLL));
    if (IsScrollBarShown(SB_HORZ))
        client.bottom = std::max<LONG>(client.top, client.bottom - GetSystemMetrics(SM_CYHSCROLL));
    return client;
}

// Turns the scroll positions into a cell by adding sizes from the first non-fixed one until the
// position is reached. A position inside a column rounds up: with columns 50 wide and a position
// of 60, the sums 50 and 100 step over two columns. The search stops at the last row and column,
// so some cell stays first however far the position goes.
CGridCellPos CGridCtrl::FirstScrollableCell(BOOL force) {
    // The kept result saves the sums on each hit test and cell rectangle. After scrolling, a
    // caller passes force to have it worked out again, as OnKeyDown does for Page Up and Page
    // Down.
    if (!force && m_firstScrollable.IsValid())
        return m_firstScrollable;
    const int vertical = ScrollPos(SB_VERT);
    const int horizontal = ScrollPos(SB_HORZ);
    CGridCellPos cell(m_fixedRows, m_fixedCols);
    for (int sum = 0; sum < horizontal && cell.col < m_colCount - 1; ++cell.col)
        sum += ColumnWidthAt(cell.col);
    for (int sum = 0; sum < vertical && cell.row < m_rowCount - 1; ++cell.row)
        sum += RowHeightAt(cell.row);
    m_firstScrollable = cell;
    return cell;
}

// Covers the scrollable cells only, up to and including the one that reaches or crosses the client
// edge, so the last row and column may be partly cut off. With 20 pixels of fixed rows, rows of 20
// and a client bottom of 100, the sums run 40, 60, 80, 100 and the fourth scrollable row is the
// last.
CGridCellSpan CGridCtrl::VisibleRange(CRect* rect, BOOL force) {
    const CRect client = ClientArea();
    const CGridCellPos first = FirstScrollableCell(force);
    int bottom = FixedHeight();
    int row = first.row;
    for (; row < m_rowCount; ++row) {
        bottom += RowHeightAt(row);
        if (bottom >= client.bottom)
            break;
    }
    // When the rows end before the client area does, the loop leaves row at m_rowCount, one too
    // many.
    const int lastRow = std::min<int>(row, m_rowCount - 1);
    int right = FixedWidth();
    int col = first.col;
    for (; col < m_colCount; ++col) {
        right += ColumnWidthAt(col);
        if (right >= client.right)
            break;
    }
    const int lastCol = std::min<int>(col, m_colCount - 1);
    // The rectangle starts at the origin and so takes in the fixed cells; it stops at the contents
    // where these are smaller than the client area.
    if (rect != nullptr)
        *rect = CRect(0, 0, std::min<LONG>(right, client.right), std::min<LONG>(bottom, client.bottom));
    return CGridCellSpan(first.row, first.col, lastRow, lastCol);
}

// Starts from VisibleRange and drops the last row or column if it is cut off. A range of one row
// or column keeps it even when cut, so the result does not shrink to nothing.
CGridCellSpan CGridCtrl::FullyVisibleRange(BOOL force) {
    const CRect client = ClientArea();
    CGridCellSpan range = VisibleRange(nullptr, force);
    if (range.maxRow >= 0 && range.maxRow > range.minRow) {
        CRect bounds;
        // CellBounds gives the last pixel inside the cell. With a client bottom of 100, a row from
        // 80 with height 20 ends at 99 and stays; with height 21 it ends at 100 and is dropped.
        if (CellBounds(range.maxRow, range.minCol < 0 ? 0 : range.minCol, &bounds) &&
            bounds.bottom >= client.bottom)
            --range.maxRow;
    }
    if (range.maxCol >= 0 && range.maxCol > range.minCol) {
        CRect bounds;
        if (CellBounds(range.minRow < 0 ? 0 : range.minRow, range.maxCol, &bounds) &&
            bounds.right >= client.right)
            --range.maxCol;
    }
    return range;
}

// Fails for a cell scrolled off at the top or left, but not for one beyond the right or bottom
// edge, which still gets its position. Callers that need it on screen ask IsCellShown.
BOOL CGridCtrl::CellTopLeft(int row, int col, CPoint* point) {
    if (!IsValid(row, col) || point == nullptr)
        return FALSE;
    const CGridCellPos first = FirstScrollableCell();
    // Each axis is judged alone: a heading in a fixed row is still refused when its column is
    // scrolled away.
    if ((row >= m_fixedRows && row < first.row) || (col >= m_fixedCols && col < first.col))
        return FALSE;
    int x = 0;
    if (col < m_fixedCols) {
        for (int c = 0; c < col; ++c)
            x += ColumnWidthAt(c);
    } else {
        // Scrollable columns are laid out from the end of the fixed ones, beginning with the first
        // one scrolled to, so the columns in between take no room.
        x = FixedWidth();
        for (int c = first.col; c < col; ++c)
            x += ColumnWidthAt(c);
    }
    int y = 0;
    if (row < m_fixedRows) {
        for (int r = 0; r < row; ++r)
            y += RowHeightAt(r);
    } else {
        y = FixedHeight();
        for (int r = first.row; r < row; ++r)
            y += RowHeightAt(r);
    }
    *point = CPoint(x, y);
    return TRUE;
}

// Right and bottom are the last pixels inside the cell, not one past them: a column at 50 with
// width 30 gives 50 to 79. Code that hands the rectangle to InvalidateRect or PtInRect has to add
// 1 to both first.
BOOL CGridCtrl::CellBounds(int row, int col, CRect* rect) {
    CPoint topLeft;
    if (rect == nullptr || !CellTopLeft(row, col, &topLeft))
        return FALSE;
    *rect = CRect(topLeft.x, topLeft.y, topLeft.x + ColumnWidthAt(col) - 1, topLeft.y + RowHeightAt(row) - 1);
    return TRUE;
}

// Only the two corner cells are located, and both must have a position. A range that begins above
// or left of the first scrollable cell fails, which is why InvalidateRange cuts its range first.
BOOL CGridCtrl::RangeBounds(const CGridCellSpan& range, CRect* rect) {
    CRect first;
    CRect last;
    if (rect == nullptr || !CellBounds(range.minRow, range.minCol, &first) ||
        !CellBounds(range.maxRow, range.maxCol, &last))
        return FALSE;
    *rect = CRect(first.left, first.top, last.right, last.bottom);
    return TRUE;
}

// A cell counts as shown once its top left corner is inside the client area, even if the rest is
// cut off: with a client right of 200, a column starting at 190 is shown whatever its width.
BOOL CGridCtrl::IsCellShown(int row, int col) {
    if (m_hWnd == nullptr || !IsValid(row, col))
        return FALSE;
    const CGridCellPos first = FirstScrollableCell();
    if ((row >= m_fixedRows && row < first.row) || (col >= m_fixedCols && col < first.col))
        return FALSE;
    const CRect client = ClientArea();
    int left = col < m_fixedCols ? 0 : FixedWidth();
    for (int c = col < m_fixedCols ? 0 : first.col; c < col; ++c) {
        left += ColumnWidthAt(c);
        // Leaving as soon as the edge is passed spares summing the rest of a large grid.
        if (left >= client.right)
            return FALSE;
    }
    int top = row < m_fixedRows ? 0 : FixedHeight();
    for (int r = row < m_fixedRows ? 0 : first.row; r < row; ++r) {
        top += RowHeightAt(r);
        if (top >= client.bottom)
            return FALSE;
    }
    return left < client.right && top < client.bottom;
}

// Finds column and row separately, so one can be found while the other is not; callers check the
// result with IsValid. Without fixedAllowed, a point over the fixed rows or columns gives -1 on
// that axis.
CGridCellPos CGridCtrl::CellFromPoint(CPoint point, BOOL fixedAllowed) {
    const CGridCellPos first = FirstScrollableCell();
    // With all rows or columns fixed, the first scrollable cell lies past the end and there is
    // nothing to hit.
    if (!fixedAllowed && !IsValid(first))
        return CGridCellPos();
    const int fixedWidth = FixedWidth();
    const int fixedHeight = FixedHeight();
    CGridCellPos cell;
    if (point.x < 0 || (!fixedAllowed && point.x < fixedWidth)) {
        cell.col = -1;
    } else if (point.x < fixedWidth) {
        int right = 0;
        for (int c = 0; c < m_fixedCols; ++c) {
            right += ColumnWidthAt(c);
            if (right > point.x) {
                cell.col = c;
                break;
            }
        }
    } else {
        int right = fixedWidth;
        // A hidden column adds nothing to the sum and so cannot be hit. With 40 fixed pixels, then
        // widths 0 and 30, x = 50 passes the hidden column at 40 and stops at the next, at 70.
        for (int c = first.col; c < m_colCount; ++c) {
            right += ColumnWidthAt(c);
            if (right > point.x) {
                cell.col = c;
                break;
            }
        }
    }
    if (point.y < 0 || (!fixedAllowed && point.y < fixedHeight)) {
        cell.row = -1;
    } else if (point.y < fixedHeight) {
        int bottom = 0;
        for (int r = 0; r < m_fixedRows; ++r) {
            bottom += RowHeightAt(r);
            if (bottom > point.y) {
                cell.row = r;
                break;
            }
        }
    } else {
        int bottom = fixedHeight;
        for (int r = first.row; r < m_rowCount; ++r) {
            bottom += RowHeightAt(r);
            if (bottom > point.y) {
                cell.row = r;
                break;
            }
        }
    }
    return cell;
}

// The order of the tests matters: while drawing is off or there is no window the flag stays
// untouched, so the request made when drawing is turned on again still goes through.
void CGridCtrl::InvalidateControl() {
    // A whole repaint already due covers every later change until it is
    // done: a fill that sets thousands of cells asks for it once.
    if (m_allowDraw && m_hWnd != nullptr && !m_repaintDue.exchange(true))
        Invalidate(TRUE);
}

BOOL CGridCtrl::InvalidateCell(int row, int col) {
    if (m_hWnd == nullptr || !m_allowDraw || !IsValid(row, col))
        return FALSE;
    CRect rect;
    if (!CellBounds(row, col, &rect))
        return FALSE;
    // CellBounds ends on the last pixel inside the cell, while InvalidateRect leaves out the right
    // and bottom edges.
    rect.right++;
    rect.bottom++;
    InvalidateRect(&rect, TRUE);
    return TRUE;
}

// Cutting to the visible cells keeps the corners where RangeBounds can place them: rows 0 to 1000
// with 200 to 220 in view become 200 to 220. FALSE means nothing was invalidated.
BOOL CGridCtrl::InvalidateRange(const CGridCellSpan& range) {
    if (m_hWnd == nullptr || !m_allowDraw)
        return FALSE;
    const CGridCellSpan visible = VisibleRange();
    CGridCellSpan cut(std::max(range.minRow, visible.minRow), std::max(range.minCol, visible.minCol),
                      std::min(range.maxRow, visible.maxRow), std::min(range.maxCol, visible.maxCol));
    CRect rect;
    if (!cut.IsValid() || !RangeBounds(cut, &rect))
        return FALSE;
    rect.right++;
    rect.bottom++;
    InvalidateRect(&rect, TRUE);
    return TRUE;
}

// Requests made while drawing is off are dropped, so turning it on asks for one whole repaint to
// make up for them. The flag is stored first because InvalidateControl tests it.
void CGridCtrl::SetDrawingEnabled(BOOL allow, BOOL updateBars) {
    const BOOL was = m_allowDraw;
    m_allowDraw = allow;
    if (allow && !was)
        InvalidateControl();
    if (updateBars)
        UpdateScrollBars();
}

// Bit 1 of style measures the fixed rows and bit 2 the others; 0 takes the grid's own setting.
// With 1 fixed row out of 10, style 1 measures row 0, style 2 rows 1 to 9, style 3 all ten. A
// hidden column is refused, so fitting does not bring it back.
BOOL CGridCtrl::AutoFitColumn(int col, int style, BOOL updateBars) {
    if (ColumnWidthAt(col) <= 0)
        return FALSE;
    if (style == 0)
        style = m_autoSizeStyle;
    const int first = (style & 1) != 0 ? 0 : m_fixedRows;
    const int last = (style & 2) != 0 ? m_rowCount : m_fixedRows;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CGridCellSpan hint(first, col, last - 1, col);
    // In virtual mode the cells about to be read are announced first, and a null hint follows when
    // the reading is done. Both calls belong together.
    if (m_virtualMode)
        SendRangeHint(&hint);
    int width = 0;
    for (int row = first; row < last; ++row)
        if (CGridCellBase* cell = CellAt(row, col))
            width = std::max<int>(width, cell->GetCellExtent(&dc).cx);
    if (m_virtualMode)
        SendRangeHint(nullptr);
    // Stored directly, not through SetColumnWidthAt, so that AutoFitColumns can fit many columns
    // and update the scroll bars once at the end.
    m_colWidths[static_cast<std::size_t>(col)] = width;
    if (updateBars)
        UpdateScrollBars();
    return TRUE;
}

// Takes the tallest cell of the whole row, fixed columns included. A hidden row is refused, as in
// AutoFitColumn.
BOOL CGridCtrl::AutoFitRow(int row, BOOL updateBars) {
    if (RowHeightAt(row) <= 0)
        return FALSE;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CGridCellSpan hint(row, 0, row, m_colCount - 1);
    if (m_virtualMode)
        SendRangeHint(&hint);
    int height = 0;
    for (int col = 0; col < m_colCount; ++col)
        if (CGridCellBase* cell = CellAt(row, col))
            height = std::max<int>(height, cell->GetCellExtent(&dc).cy);
    if (m_virtualMode)
        SendRangeHint(nullptr);
    m_rowHeights[static_cast<std::size_t>(row)] = height;
    if (updateBars)
        UpdateScrollBars();
    return TRUE;
}

// Each column is fitted without touching the bars, which are updated once after the loop.
void CGridCtrl::AutoFitColumns(int style) {
    for (int col = 0; col < m_colCount; ++col)
        if (ColumnWidthAt(col) > 0)
            AutoFitColumn(col, style, FALSE);
    UpdateScrollBars();
}

void CGridCtrl::AutoFitRows() {
    for (int row = 0; row < m_rowCount; ++row)
        if (RowHeightAt(row) > 0)
            AutoFitRow(row, FALSE);
    UpdateScrollBars();
}

// Fits widths and heights in one pass, measuring a cell once instead of once for its column and
// again for its row. Sizes are first reset to almost nothing and then only grow to the largest
// cell found. Rows outside the chosen style keep their height.
void CGridCtrl::AutoFitAll(int style) {
    if (style == 0)
        style = m_autoSizeStyle;
    const int first = (style & 1) != 0 ? 0 : m_fixedRows;
    const int last = (style & 2) != 0 ? m_rowCount : m_fixedRows;
    // Reset to 1 and not 0, because the measuring loop below skips rows of height 0 as hidden.
    for (int row = first; row < last; ++row)
        if (RowHeightAt(row) > 0)
            m_rowHeights[static_cast<std::size_t>(row)] = 1;
    for (int col = 0; col < m_colCount; ++col)
        if (ColumnWidthAt(col) > 0)
            m_colWidths[static_cast<std::size_t>(col)] = 0;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    for (int col = 0; col < m_colCount; ++col) {
        for (int row = first; row < last; ++row) {
            if (RowHeightAt(row) <= 0)
                continue;
            CGridCellBase* cell = CellAt(row, col);
            if (cell == nullptr)
                continue;
            const CSize size = cell->GetCellExtent(&dc);
            int& width = m_colWidths[static_cast<std::size_t>(col)];
            int& height = m_rowHeights[static_cast<std::size_t>(row)];
            width = std::max<int>(width, size.cx);
            height = std::max<int>(height, size.cy);
        }
    }
    UpdateScrollBars();
    InvalidateControl();
}

// Shares the difference between client width and total width among the columns that are not
// hidden; a negative difference shrinks them. Fixed columns left out of the sharing still count in
// the total, so the result fills the client area exactly.
void CGridCtrl::StretchColumns(BOOL includeFixed) {
    const int start = includeFixed ? 0 : m_fixedCols;
    if (m_colCount <= start)
        return;
    SetScrollBarShown(SB_HORZ, false);
    std::vector<int> counted;
    for (int col = start; col < m_colCount; ++col)
        if (ColumnWidthAt(col) > 0)
            counted.push_back(col);
    if (counted.empty())
        return;
    const int count = static_cast<int>(counted.size());
    const long spare = ClientArea().Width() - TotalWidth();
    // Division rounds toward zero and the remainder goes out one pixel at a time. With 3 columns,
    // a spare of 10 gives 3 each and 1 more to the first; a spare of -10 takes 3 from each and 1
    // more from the first.
    const int each = static_cast<int>(spare / count);
    for (int col : counted)
        m_colWidths[static_cast<std::size_t>(col)] += each;
    const int extra = static_cast<int>(spare > 0 ? spare % count : (-spare) % count);
    for (int i = 0; i < extra; ++i)
        m_colWidths[static_cast<std::size_t>(counted[static_cast<std::size_t>(i)])] += spare > 0 ? 1 : -1;
    InvalidateControl();
    UpdateScrollBars();
}

// The same sharing as StretchColumns, for heights: hidden rows stay out of the count and the
// leftover pixels go to the first rows.
void CGridCtrl::StretchRows(BOOL includeFixed) {
    const int start = includeFixed ? 0 : m_fixedRows;
    if (m_rowCount <= start)
        return;
    SetScrollBarShown(SB_VERT, false);
    std::vector<int> counted;
    for (int row = start; row < m_rowCount; ++row)
        if (RowHeightAt(row) > 0)
            counted.push_back(row);
    if (counted.empty())
        return;
    const int count = static_cast<int>(counted.size());
    const long spare = ClientArea().Height() - TotalHeight();
    const int each = static_cast<int>(spare / count);
    for (int row : counted)
        m_rowHeights[static_cast<std::size_t>(row)] += each;
    const int extra = static_cast<int>(spare > 0 ? spare % count : (-spare) % count);
    for (int i = 0; i < extra; ++i)
        m_rowHeights[static_cast<std::size_t>(counted[static_cast<std::size_t>(i)])] += spare > 0 ? 1 : -1;
    InvalidateControl();
    UpdateScrollBars();
}

// Widens the last column that is not hidden and leaves the rest alone. It only grows: when the
// columns already fill or overrun the client area, the width stays.
void CGridCtrl::StretchLastColumn() {
    int last = -1;
    for (int col = m_colCount - 1; col >= 0; --col)
        if (ColumnWidthAt(col) > 0) {
            last = col;
            break;
        }
    // Covers both no visible column and column 0 being the only one left, which is not stretched.
    if (last <= 0)
        return;
    SetScrollBarShown(SB_HORZ, false);
    const long spare = ClientArea().Width() - TotalWidth();
    if (spare > 0)
        m_colWidths[static_cast<std::size_t>(last)] += static_cast<int>(spare);
    UpdateScrollBars();
}

// The columns are stretched twice because StretchRows hides the vertical bar. If that bar was
// showing in the first pass, the client area is wider afterwards and the second pass hands out the
// width it had taken.
void CGridCtrl::StretchToFit(BOOL includeFixed) {
    StretchColumns(includeFixed);
    StretchRows(includeFixed);
    StretchColumns(includeFixed);
    InvalidateControl();
}

void CGridCtrl::FillClientWithCells() {
    if (m_hWnd == nullptr)
        return;
    const CRect client = ClientArea();
    // One more than the whole default cells that fit: a width of 500 with cells of 80 gives 6 + 1
    // = 7 columns. This also guarantees at least one row and column to become the fixed ones
    // below; the stretch then fits them to the window. The maximum prevents a division by zero.
    ResizeColumns(client.Width() / std::max(1, m_defaultNormal.GetWidth()) + 1);
    ResizeRows(client.Height() / std::max(1, m_defaultNormal.GetHeight()) + 1);
    SetFixedRows(1);
    SetFixedColumns(1);
    StretchToFit(TRUE);
}
