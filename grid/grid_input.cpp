// The left mouse button, mouse movement, the auto-scroll timer and the
// keyboard: focus moves, selections, border drags that size rows and
// columns, and the starts of in-place edits.
#include "grid/grid_ctrl.h"

#include "platform/ui/cursor.h"
#include "platform/ui/key_state.h"
#include "platform/ui/paint_dc.h"

#include <algorithm>

namespace {

bool CtrlHeld() {
    // The top bit of the state marks a key held down, which makes the value negative.
    return GetKeyState(VK_CONTROL) < 0;
}

bool ShiftHeld() {
    return GetKeyState(VK_SHIFT) < 0;
}

} // namespace

// True only over the fixed rows, within m_resizeCapture pixels of a column's left or right border.
// For a column from 100 to 180 and a capture of 3, that is x 100 to 102 and 178 to 179. The left
// border of column 0 does not count, as no column before it could be sized.
bool CGridCtrl::MouseOverColumnResizeArea(CPoint point) {
    if (point.y >= FixedHeight())
        return false;
    const CGridCellPos cell = CellFromPoint(point);
    CPoint start;
    if (!IsValid(cell) || !CellTopLeft(cell.row, cell.col, &start))
        return false;
    const int end = start.x + ColumnWidthAt(cell.col);
    return (point.x - start.x < m_resizeCapture && cell.col != 0) || end - point.x < m_resizeCapture;
}

// The counterpart for row borders, tested over the fixed columns; the top border of row 0 does not
// count.
bool CGridCtrl::MouseOverRowResizeArea(CPoint point) {
    if (point.x >= FixedWidth())
        return false;
    const CGridCellPos cell = CellFromPoint(point);
    CPoint start;
    if (!IsValid(cell) || !CellTopLeft(cell.row, cell.col, &start))
        return false;
    const int end = start.y + RowHeightAt(cell.row);
    return (point.y - start.y < m_resizeCapture && cell.row != 0) || end - point.y < m_resizeCapture;
}

void CGridCtrl::SetStandardCursor(UINT id) {
    SetCursor(LoadCursor(nullptr, id));
}

// Outside the client area the system chooses the cursor. Inside, a border found by OnMouseMove
// comes first, then the cell under the pointer, then the arrow.
LRESULT CGridCtrl::OnSetCursorMessage(WPARAM, LPARAM lParam) {
    if (LOWORD(static_cast<std::uintptr_t>(lParam)) != HTCLIENT)
        return Default();
    if (m_mouseMode == MOUSE_OVER_ROW_DIVIDE) {
        SetStandardCursor(IDC_SIZENS);
        return TRUE;
    }
    if (m_mouseMode == MOUSE_OVER_COL_DIVIDE) {
        SetStandardCursor(IDC_SIZEWE);
        return TRUE;
    }
    // In virtual mode the cell is not fetched just to choose a cursor.
    if (!m_virtualMode) {
        const DWORD position = GetMessagePos();
        // The casts to SHORT keep the sign: on a monitor left of or above the main one the
        // coordinates are negative, and 0xFFF6 has to read as -10.
        CPoint point(static_cast<SHORT>(LOWORD(position)), static_cast<SHORT>(HIWORD(position)));
        ScreenToClient(&point);
        const CGridCellPos under = CellFromPoint(point);
        if (CGridCellBase* cell = IsValid(under) ? CellAt(under.row, under.col) : nullptr)
            return cell->OnSetCursor();
    }
    SetStandardCursor(IDC_ARROW);
    return TRUE;
}

LRESULT CGridCtrl::OnGetDlgCode(WPARAM, LPARAM) {
    // With Ctrl held the answer is the same as with m_handleTabKey off.
    return m_handleTabKey && !CtrlHeld() ? 0x83 : 0x81;
}

// Records the pressed cell and picks the m_mouseMode that OnMouseMove and OnLButtonUp then act on:
// preparing an edit, sizing a column or row, or selecting. The order is fixed: scroll bars first,
// then the selection anchor, then the end of an open edit, and only then the choice of mode.
void CGridCtrl::OnLButtonDown(UINT, CPoint point) {
    if (OnBarPress(point))
        return;
    SetFocus();
    m_leftButtonDown = TRUE;
    m_clickDownPoint = point;
    m_clickDownCell = CellFromPoint(point);
    // The cell stays recorded as invalid, so OnMouseMove treats later movement as hovering and not
    // as a drag.
    if (!IsValid(m_clickDownCell))
        return;
    const CGridCellPos down = m_clickDownCell;
    FireCellEvent(GridEventLeftButtonDown, down.row, down.col);
    // The anchor is the corner a selection grows from. A plain press moves it here; Shift keeps it
    // so that the selection extends, or takes the focus cell when there is none yet.
    if (m_singleColSelection) {
        ClearSelection();
        m_selectionStart = down;
    } else if (!ShiftHeld()) {
        m_selectionStart = down;
    } else if (!IsValid(m_selectionStart)) {
        m_selectionStart = m_focusCell;
    }
    // Any open edit ends before the cell is fetched, so the pointer used below is taken after the
    // edit's result has been handled.
    StopEditing();
    CGridCellBase* cell = CellAt(down.row, down.col);
    bool onText = false;
    CPoint topLeft;
    if (cell != nullptr && CellTopLeft(down.row, down.col, &topLeft)) {
        cell->OnMouseDown(point - topLeft);
        CRect text;
        // GetTextRect narrows the cell's rectangle to its text. PtInRect leaves out the right and
        // bottom edges, hence the added 1.
        if (CellBounds(down.row, down.col, &text) && cell->GetTextRect(&text))
            onText = CRect(text.left, text.top, text.right + 1, text.bottom + 1).PtInRect(point);
    }
    // A press on the text of the cell that already has the focus prepares an edit, which
    // OnLButtonUp starts on release. It returns before the mouse is captured, so no drag or scroll
    // timer begins.
    if (down == m_focusCell && !CtrlHeld() && onText && CanEditCell(down.row, down.col)) {
        m_mouseMode = MOUSE_PREPARE_EDIT;
        return;
    }
    if (!IsCellSelected(down.row, down.col)) {
        if (m_mouseMode != MOUSE_OVER_COL_DIVIDE && m_mouseMode != MOUSE_OVER_ROW_DIVIDE) {
            // Pressing a heading takes the focus off the cells; a press on a border leaves it
            // where it is.
            if (IsFixed(down.row, down.col))
                MoveFocusTo(-1, -1);
            else
                MoveFocusTo(down);
        }
    } else if (CtrlHeld()) {
        // Ctrl on a cell already selected is complete here and starts no drag.
        MoveFocusTo(down);
        if (m_listMode)
            SelectRowsTo(down, TRUE, FALSE);
        else
            SelectBlockTo(down, TRUE, FALSE);
        return;
    }
    // With the capture, movement and the release still arrive when the pointer leaves the window;
    // OnLButtonUp gives it up again.
    SetCapture();
    // OnMouseMove normally has found the border already; this covers a press that no movement came
    // before.
    if (m_mouseMode == MOUSE_NOTHING) {
        if (m_columnResize && MouseOverColumnResizeArea(point)) {
            SetStandardCursor(IDC_SIZEWE);
            m_mouseMode = MOUSE_OVER_COL_DIVIDE;
        } else if (m_rowResize && MouseOverRowResizeArea(point)) {
            SetStandardCursor(IDC_SIZENS);
            m_mouseMode = MOUSE_OVER_ROW_DIVIDE;
        }
    }
    const CRect client = ClientArea();
    if (m_mouseMode == MOUSE_OVER_COL_DIVIDE) {
        m_mouseMode = MOUSE_SIZING_COL;
        CGridCellPos target = down;
        CPoint start;
        if (!CellTopLeft(0, target.col, &start))
            return;
        const bool nearLeft = point.x - start.x < m_resizeCapture;
        // Unless hidden columns may be pulled open, the border belongs to the nearest visible
        // column. Pressing just right of the left border of column 4 with column 3 hidden walks
        // the target to 3, and the step below makes it 2. With unhiding allowed the target is 3,
        // the hidden column itself.
        if (!m_hiddenColUnhide) {
            if (nearLeft) {
                while (target.col > 0 && ColumnWidthAt(target.col - 1) == 0)
                    --target.col;
                if (target.col == 0 && ColumnWidthAt(0) == 0)
                    return;
            } else if (target.col < m_colCount - 1) {
                while (target.col > 0 && ColumnWidthAt(target.col) == 0)
                    --target.col;
            }
        }
        if (nearLeft && target.col > 0)
            --target.col;
        // From here on the recorded cell names the column being sized, not the one pressed;
        // OnLButtonUp reads it.
        m_clickDownCell.col = target.col;
        CClientDC dc(this);
        // Each tracking line is drawn again at the same place later: OnMouseMove and OnLButtonUp
        // repeat it at m_lastMousePoint before going on. That point must therefore match the last
        // line drawn.
        DrawTrackingLine(dc, CRect(point.x, client.top, point.x + 2, client.bottom));
    } else if (m_mouseMode == MOUSE_OVER_ROW_DIVIDE) {
        m_mouseMode = MOUSE_SIZING_ROW;
        CGridCellPos target = down;
        CPoint start;
        if (!CellTopLeft(target.row, 0, &start))
            return;
        const bool nearTop = point.y - start.y < m_resizeCapture;
        // The same walk over hidden rows as for columns above.
        if (!m_hiddenRowUnhide) {
            if (nearTop) {
                while (target.row > 0 && RowHeightAt(target.row - 1) == 0)
                    --target.row;
                if (target.row == 0 && RowHeightAt(0) == 0)
                    return;
            } else if (target.row < m_rowCount - 1) {
                while (target.row > 0 && RowHeightAt(target.row) == 0)
                    --target.row;
            }
        }
        if (nearTop && target.row > 0)
            --target.row;
        m_clickDownCell.row = target.row;
        CClientDC dc(this);
        DrawTrackingLine(dc, CRect(client.left, point.y, client.right, point.y + 2));
    } else {
        NotifyParent(down.row, down.col, GVN_SELCHANGING);
        // The earlier selection is kept only with Ctrl, so that the new one adds to it.
        m_previousSelected.clear();
        if (CtrlHeld() && !m_selected.empty())
            m_previousSelected = m_selected;
        // Rows are tested first, so the corner where fixed rows and columns meet acts as a column
        // heading.
        if (down.row < m_fixedRows) {
            OnColumnHeaderClick(down);
        } else if (down.col < m_fixedCols) {
            OnRowHeaderClick(down);
        } else {
            m_mouseMode = m_listMode ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
            ExtendSelection(down);
            // The timer scrolls while the pointer is held beyond the cells; see OnTimer.
            m_timerId = SetTimer(kAutoScrollTimer, static_cast<UINT>(m_timerInterval), nullptr);
        }
    }
    m_lastMousePoint = point;
}

// With the button down on a valid cell it continues the drag that OnLButtonDown chose. Otherwise
// it looks for a border under the pointer and leaves the answer in m_mouseMode, where the next
// press and OnSetCursorMessage find it.
void CGridCtrl::OnMouseMove(UINT, CPoint point) {
    if (OnBarMove(point))
        return;
    if (m_leftButtonDown && m_mouseMode != MOUSE_NOTHING && IsValid(m_clickDownCell)) {
        switch (m_mouseMode) {
        case MOUSE_SELECT_COL:
        case MOUSE_SELECT_ROW:
        case MOUSE_SELECT_CELLS: {
            const CGridCellPos cell = CellFromPoint(point);
            // Movement within the focus cell changes nothing, so the selection is not rebuilt for
            // each pixel.
            if (!IsValid(cell) || cell == m_focusCell)
                break;
            ExtendSelection(cell);
            // While cells are being selected the focus does not step onto a heading; while whole
            // rows or columns are, it may.
            if (!IsFixed(cell.row, cell.col) || m_mouseMode == MOUSE_SELECT_COL ||
                m_mouseMode == MOUSE_SELECT_ROW)
                MoveFocusTo(cell);
            break;
        }
        case MOUSE_SIZING_ROW: {
            CClientDC dc(this);
            const CRect client = ClientArea();
            // The line at the last position is drawn a second time before the new one, pairing
            // with the earlier call.
            DrawTrackingLine(dc,
                             CRect(client.left, m_lastMousePoint.y, client.right, m_lastMousePoint.y + 2));
            DrawTrackingLine(dc, CRect(client.left, point.y, client.right, point.y + 2));
            break;
        }
        case MOUSE_SIZING_COL: {
            CClientDC dc(this);
            const CRect client = ClientArea();
            DrawTrackingLine(dc,
                             CRect(m_lastMousePoint.x, client.top, m_lastMousePoint.x + 2, client.bottom));
            DrawTrackingLine(dc, CRect(point.x, client.top, point.x + 2, client.bottom));
            break;
        }
        default:
            break;
        }
    } else {
        if (m_columnResize && MouseOverColumnResizeArea(point)) {
            if (m_mouseMode != MOUSE_OVER_COL_DIVIDE)
                SetStandardCursor(IDC_SIZEWE);
            m_mouseMode = MOUSE_OVER_COL_DIVIDE;
        } else if (m_rowResize && MouseOverRowResizeArea(point)) {
            if (m_mouseMode != MOUSE_OVER_ROW_DIVIDE)
                SetStandardCursor(IDC_SIZENS);
            m_mouseMode = MOUSE_OVER_ROW_DIVIDE;
        } else if (m_mouseMode != MOUSE_NOTHING) {
            m_mouseMode = MOUSE_NOTHING;
            SetStandardCursor(IDC_ARROW);
        }
        // In virtual mode a cell is fetched for hovering only when title tips need it.
        if (m_mouseMode == MOUSE_NOTHING && (!m_virtualMode || m_titleTips)) {
            const CGridCellPos cell = CellFromPoint(point);
            CPoint topLeft;
            if (CGridCellBase* hovered = CellAt(cell.row, cell.col);
                hovered != nullptr && CellTopLeft(cell.row, cell.col, &topLeft))
                hovered->OnHover(point - topLeft);
        }
    }
    m_lastMousePoint = point;
}

// Finishes what m_mouseMode says was under way and then returns to MOUSE_NOTHING, without which
// OnKeyDown would not change the selection and OnChar would not start an edit.
void CGridCtrl::OnLButtonUp(UINT, CPoint point) {
    if (OnBarRelease())
        return;
    m_leftButtonDown = FALSE;
    // A press that prepared an edit captured nothing, so there is no timer to stop either.
    if (CWnd::GetCapture() == this) {
        ReleaseCapture();
        KillTimer(kAutoScrollTimer);
        m_timerId = 0;
    }
    const CGridCellPos down = m_clickDownCell;
    CPoint topLeft;
    if (m_mouseMode == MOUSE_PREPARE_EDIT) {
        if (CellTopLeft(m_focusCell.row, m_focusCell.col, &topLeft))
            StartEdit(m_focusCell.row, m_focusCell.col, point - topLeft, GRID_EDIT_BY_MOUSE);
    } else if (m_mouseMode == MOUSE_SIZING_COL) {
        CClientDC dc(this);
        const CRect client = ClientArea();
        DrawTrackingLine(dc, CRect(m_lastMousePoint.x, client.top, m_lastMousePoint.x + 2, client.bottom));
        CPoint start;
        // A release at the very point of the press is a click on the border, not a drag, and
        // leaves the width alone. A double click can thus fit the column without sizing it first.
        if (!(point == m_clickDownPoint) && !(point == CPoint(0, 0)) && CellTopLeft(0, down.col, &start)) {
            // The new width runs from the column's left edge to the pointer. With a start of 100
            // and a release at 95 it would be -5, which becomes 0 and hides the column if that is
            // allowed, otherwise 1.
            const int width = std::max<int>(point.x - start.x, m_colHideEnabled ? 0 : 1);
            if (ColumnWidthAt(down.col) != 0 || m_hiddenColUnhide) {
                SetColumnWidthAt(down.col, width);
                UpdateScrollBars();
                InvalidateControl();
            }
        }
    } else if (m_mouseMode == MOUSE_SIZING_ROW) {
        CClientDC dc(this);
        const CRect client = ClientArea();
        DrawTrackingLine(dc, CRect(client.left, m_lastMousePoint.y, client.right, m_lastMousePoint.y + 2));
        CPoint start;
        if (!(point == m_clickDownPoint) && !(point == CPoint(0, 0)) && CellTopLeft(down.row, 0, &start)) {
            SetRowHeightAt(down.row, std::max<int>(point.y - start.y, m_rowHideEnabled ? 0 : 1));
            UpdateScrollBars();
            InvalidateControl();
        }
    } else {
        // The end of a selection: the change is reported first, then the focus cell gets its
        // release, then come the click and the range from the pressed cell to the focus cell.
        NotifyParent(m_focusCell.row, m_focusCell.col, GVN_SELCHANGED);
        if (CGridCellBase* cell = CellAt(m_focusCell.row, m_focusCell.col);
            cell != nullptr && CellTopLeft(m_focusCell.row, m_focusCell.col, &topLeft))
            cell->OnMouseUp(point - topLeft);
        NotifyParent(down.row, down.col, NM_CLICK);
        FireRangeSelected(down.row, down.col, m_focusCell.row, m_focusCell.col);
    }
    m_mouseMode = MOUSE_NOTHING;
    SetStandardCursor(IDC_ARROW);
    if (IsValid(down))
        if (CWnd* target = GetParent())
            target->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(GetDlgCtrlID()), BN_CLICKED),
                                reinterpret_cast<LPARAM>(m_hWnd));
}

void CGridCtrl::OnLButtonDblClk(UINT, CPoint point) {
    // A second press on a bar is one more press.
    if (OnBarPress(point))
        return;
    const CGridCellPos cell = CellFromPoint(point);
    if (!IsValid(cell))
        return;
    FireCellEvent(GridEventDoubleClick, cell.row, cell.col);
    CPoint start;
    if (m_columnResize && MouseOverColumnResizeArea(point) && CellTopLeft(cell.row, cell.col, &start)) {
        // Near the left border the column before is meant. Hidden ones are stepped over, since
        // AutoFitColumn refuses them: with column 3 hidden, the left border of column 4 fits
        // column 2.
        int col = point.x - start.x < m_resizeCapture ? cell.col - 1 : cell.col;
        while (col >= 0 && ColumnWidthAt(col) == 0)
            --col;
        if (col >= 0) {
            AutoFitColumn(col, m_autoSizeStyle, TRUE);
            InvalidateControl();
        }
    } else if (m_rowResize && MouseOverRowResizeArea(point) && CellTopLeft(cell.row, cell.col, &start)) {
        int row = point.y - start.y < m_resizeCapture ? cell.row - 1 : cell.row;
        while (row >= 0 && RowHeightAt(row) == 0)
            --row;
        if (row >= 0) {
            AutoFitRow(row, TRUE);
            InvalidateControl();
        }
    } else if (m_mouseMode == MOUSE_NOTHING) {
        CGridCellBase* target = CellAt(cell.row, cell.col);
        CRect text;
        if (target != nullptr && !IsFixed(cell.row, cell.col) && CellBounds(cell.row, cell.col, &text) &&
            target->GetTextRect(&text) &&
            CRect(text.left, text.top, text.right + 1, text.bottom + 1).PtInRect(point) &&
            (IsValid(m_clickDownCell) || m_listMode) && CellTopLeft(cell.row, cell.col, &start))
            StartEdit(cell.row, cell.col, point - start, GRID_EDIT_BY_MOUSE);
        // Fetched again, because starting the edit may have replaced the cell that target points
        // to.
        if (CGridCellBase* again = CellAt(cell.row, cell.col);
            again != nullptr && CellTopLeft(cell.row, cell.col, &start))
            again->OnDoubleClick(point - start);
        NotifyParent(cell.row, cell.col, NM_DBLCLK);
    }
}

// While a drag is held outside the scrollable area, each tick sends the arrow key for that side,
// which moves the focus and scrolls, and then a mouse move just inside the edge, which extends the
// selection. The two axes are tested apart, so a drag past a corner scrolls both ways.
void CGridCtrl::OnTimer(UINT_PTR id) {
    if (id == kBarRepeatTimer) {
        OnBarRepeat();
        return;
    }
    if (id != kAutoScrollTimer || m_mouseMode == MOUSE_NOTHING)
        return;
    const CPoint at = m_lastMousePoint;
    const CRect client = ClientArea();
    const int height = FixedHeight();
    const int width = FixedWidth();
    // Pulls the other coordinate inside the client area, so that the made-up point can hit a cell.
    const auto clampX = [&](LONG x) { return std::clamp<LONG>(x, client.left, client.right - 1); };
    const auto clampY = [&](LONG y) { return std::clamp<LONG>(y, client.top, client.bottom - 1); };
    if (at.y > client.bottom) {
        SendMessage(WM_KEYDOWN, VK_DOWN, 0);
        OnMouseMove(MK_LBUTTON, CPoint(clampX(at.x), client.bottom - 1));
    } else if (at.y < height) {
        SendMessage(WM_KEYDOWN, VK_UP, 0);
        OnMouseMove(MK_LBUTTON, CPoint(clampX(at.x), height + 1));
    }
    if (at.x > client.right) {
        SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
        OnMouseMove(MK_LBUTTON, CPoint(client.right - 1, clampY(at.y)));
    } else if (at.x < width) {
        SendMessage(WM_KEYDOWN, VK_LEFT, 0);
        OnMouseMove(MK_LBUTTON, CPoint(width + 1, clampY(at.y)));
    }
    // OnMouseMove has stored the made-up point. Without the real one put back, the next tick would
    // find the pointer inside and the scrolling would stop.
    m_lastMousePoint = at;
}

// Works out the next focus cell from the key, then selects, moves the focus and scrolls, in that
// order. Keys it does not know go to the default handling, as do all keys while no cell has the
// focus.
void CGridCtrl::OnKeyDown(UINT key, UINT, UINT) {
    if (!IsValid(m_focusCell)) {
        Default();
        return;
    }
    if (key == 'A' && CtrlHeld())
        OnSelectAll();
    CGridCellPos next = m_focusCell;
    bool lineChange = false;
    bool handled = true;
    bool horizontalEnd = false;
    bool verticalEnd = false;
    const int lastRow = m_rowCount - 1;
    const int lastCol = m_colCount - 1;
    switch (key) {
    case VK_LEFT:
        // A negative answer means there is no column to go to; next then stays as it is and the
        // key has no effect.
        if (int col = NextWidthColumn(next.col - 1, -1, m_fixedCols); col >= 0)
            next.col = col;
        break;
    case VK_RIGHT:
        if (int col = NextWidthColumn(next.col + 1, 1, lastCol); col >= 0)
            next.col = col;
        break;
    case VK_UP:
        if (int row = NextHeightRow(next.row - 1, -1, m_fixedRows); row >= 0)
            next.row = row;
        break;
    case VK_DOWN:
        if (int row = NextHeightRow(next.row + 1, 1, lastRow); row >= 0)
            next.row = row;
        break;
    case VK_TAB:
        if (ShiftHeld()) {
            if (int col = NextWidthColumn(next.col - 1, -1, m_fixedCols); col >= 0) {
                next.col = col;
            } else if (int row = NextHeightRow(next.row - 1, -1, m_fixedRows);
                       row >= 0 && next.row > m_fixedRows) {
                next = CGridCellPos(row, lastCol);
                lineChange = true;
            }
        } else {
            // Past the last column Tab goes on at the first scrollable column of the next row;
            // with Shift it goes from the first back to the last column of the row above.
            // lineChange tells the scrolling code below that the row changed.
            if (int col = NextWidthColumn(next.col + 1, 1, lastCol); col >= 0) {
                next.col = col;
            } else if (int row = NextHeightRow(next.row + 1, 1, lastRow); row >= 0) {
                next = CGridCellPos(row, m_fixedCols);
                lineChange = true;
            }
        }
        if (!lineChange)
            Default();
        break;
    case VK_PRIOR: {
        // The page is scrolled first and the focus then moves by as many rows: if the first row
        // goes from 30 to 10, a focus on row 32 moves to 12. When nothing scrolled the top is
        // reached, and the focus goes to the first scrollable row.
        const int before = FirstScrollableCell().row;
        SendMessage(WM_VSCROLL, SB_PAGEUP, 0);
        const int after = FirstScrollableCell(TRUE).row;
        next.row = after == before ? m_fixedRows : std::max<int>(m_fixedRows, next.row - (before - after));
        verticalEnd = true;
        break;
    }
    case VK_NEXT: {
        const int before = FirstScrollableCell().row;
        SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
        const int after = FirstScrollableCell(TRUE).row;
        // With the first row going from 10 to 30, a focus on row 12 moves to 32, but not past the
        // last row; when nothing scrolled it goes to the last row.
        next.row = after == before ? lastRow : std::min(lastRow, next.row + (after - before));
        verticalEnd = true;
        break;
    }
    case VK_END:
        SendMessage(WM_HSCROLL, 7, 0);
        next.col = lastCol;
        if (CtrlHeld()) {
            SendMessage(WM_VSCROLL, 7, 0);
            next.row = lastRow;
            verticalEnd = true;
        }
        // The last column may be hidden, so the focus steps back to one with a width: with column
        // 9 hidden and 8 shown it lands on 8. Home steps forward in the same way.
        while (next.col > m_fixedCols + 1 && ColumnWidthAt(next.col) == 0)
            --next.col;
        while (next.row > m_fixedRows + 1 && RowHeightAt(next.row) == 0)
            --next.row;
        horizontalEnd = true;
        break;
    case VK_HOME:
        SendMessage(WM_HSCROLL, 6, 0);
        next.col = m_fixedCols;
        if (CtrlHeld()) {
            SendMessage(WM_VSCROLL, 6, 0);
            next.row = m_fixedRows;
            verticalEnd = true;
        }
        while (next.col < lastCol && ColumnWidthAt(next.col) == 0)
            ++next.col;
        while (next.row < lastRow && RowHeightAt(next.row) == 0)
            ++next.row;
        horizontalEnd = true;
        break;
    case VK_F2:
        // Started as if by the mouse: no character is typed into the text editor, and its arrow
        // keys move within the text instead of ending the edit. The point (-1, -1) stands for no
        // mouse position.
        StartEdit(m_focusCell.row, m_focusCell.col, CPoint(-1, -1), GRID_EDIT_BY_MOUSE);
        break;
    case VK_DELETE:
        ClearSelectedCells();
        break;
    default:
        handled = false;
        break;
    }
    if (!handled) {
        Default();
        return;
    }
    // Nothing moved; F2 and Delete also end here.
    if (next == m_focusCell)
        return;
    // During a mouse drag, the arrow keys sent by OnTimer included, the selection is left to
    // OnMouseMove and only the focus moves here.
    if (m_mouseMode == MOUSE_NOTHING) {
        m_previousSelected.clear();
        m_mouseMode = m_listMode ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
        // Shift keeps the anchor so that the selection grows, except with Tab, where Shift only
        // means backwards.
        if (!ShiftHeld() || key == VK_TAB)
            m_selectionStart = next;
        NotifyParent(next.row, next.col, GVN_SELCHANGING);
        ExtendSelection(next);
        NotifyParent(next.row, next.col, GVN_SELCHANGED);
        m_mouseMode = MOUSE_NOTHING;
    }
    MoveFocusTo(next);
    FireRangeSelected(m_selectionStart.row, m_selectionStart.col, next.row, next.col);
    // Scrolls one line in the key's direction first; whatever is still missing is left to
    // ScrollCellIntoView.
    if (!IsCellShown(next.row, next.col)) {
        switch (key) {
        case VK_LEFT:
            SendMessage(WM_HSCROLL, SB_LINEUP, 0);
            horizontalEnd = true;
            break;
        case VK_RIGHT:
            SendMessage(WM_HSCROLL, SB_LINEDOWN, 0);
            horizontalEnd = true;
            break;
        case VK_UP:
            SendMessage(WM_VSCROLL, SB_LINEUP, 0);
            verticalEnd = true;
            break;
        case VK_DOWN:
            SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
            verticalEnd = true;
            break;
        case VK_TAB:
            if (lineChange) {
                SendMessage(WM_VSCROLL, ShiftHeld() ? SB_LINEUP : SB_LINEDOWN, 0);
                // A new line begins at the other end, so the horizontal position jumps to the
                // start, or to the far end when going backwards.
                SetScrollPosTo(SB_HORZ, ShiftHeld() ? ScrollMax(SB_HORZ) : 0);
                verticalEnd = true;
            } else {
                SendMessage(WM_HSCROLL, ShiftHeld() ? SB_LINEUP : SB_LINEDOWN, 0);
                horizontalEnd = true;
            }
            break;
        default:
            break;
        }
        ScrollCellIntoView(next.row, next.col);
        InvalidateControl();
    }
    // Needed even for a cell that passed the test above, since IsCellShown accepts one that is
    // partly cut off.
    ScrollCellIntoView(next.row, next.col);
    // Closes the scrolling along each axis the key has used.
    if (horizontalEnd)
        SendMessage(WM_HSCROLL, SB_ENDSCROLL, 0);
    if (verticalEnd)
        SendMessage(WM_VSCROLL, SB_ENDSCROLL, 0);
}

// A character typed on the focus cell starts an edit and is handed over as its first character.
// Escape, Ctrl combinations and a Tab that the grid handles itself do not, nor does anything typed
// during a mouse action.
void CGridCtrl::OnChar(UINT ch, UINT, UINT) {
    if (!CtrlHeld() && m_mouseMode == MOUSE_NOTHING && ch != VK_ESCAPE && !(ch == VK_TAB && m_handleTabKey))
        StartEdit(m_focusCell.row, m_focusCell.col, CPoint(-1, -1), ch);
    Default();
}
