// Scrolling and the parent's notifications: the two scroll bars the grid
// keeps for itself, scrolling by line, page and thumb, bringing a cell into
// view, and the WM_NOTIFY records sent to the parent.
#include "grid/grid_ctrl.h"

#include "platform/ui/draw/system_metrics.h"

#include <algorithm>

// Turns scroll messages and content sizes into clamped pixel positions, and reports to the parent
// through records it can read or fill during the call. Positions, maxima, pages and tracked
// positions sit in arrays where index 0 is horizontal and 1 vertical. UpdateScrollBars derives
// ranges and pages from the content, and SetScrollPosTo is where a new position is clamped.
// OnHScroll and OnVScroll set a thumb position themselves and leave other codes to ScrollLine.
// ScrollCellIntoView sends the same messages to the grid, so it follows that path too.
LRESULT CGridCtrl::NotifyParent(int row, int col, int code) {
    CWnd* target = GetParent();
    // Without a window on both sides nothing is sent, and the caller gets 0, the same as from a
    // parent that answers 0.
    if (m_hWnd == nullptr || target == nullptr || target->m_hWnd == nullptr)
        return 0;
    // The record lives on the stack. SendMessage returns only after the parent has handled it, so
    // the pointer is good for that time and the parent must not keep it.
    GridViewNotify notify;
    notify.header.hwndFrom = m_hWnd;
    notify.header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    notify.header.code = static_cast<UINT>(code);
    notify.row = row;
    notify.col = col;
    return target->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()),
                               reinterpret_cast<LPARAM>(&notify));
}

// The parent answers by writing into the caller's own info, as its address travels in the message.
// Without a parent window the record comes back as the caller prepared it, so its fields need
// usable values beforehand.
void CGridCtrl::RequestItemInfo(GridDisplayInfo& info) {
    CWnd* target = GetParent();
    if (m_hWnd == nullptr || target == nullptr || target->m_hWnd == nullptr)
        return;
    info.header.hwndFrom = m_hWnd;
    info.header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    info.header.code = static_cast<UINT>(GVN_GETDISPINFO);
    target->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&info));
}

void CGridCtrl::SendRangeHint(const CGridCellSpan* range) {
    CWnd* target = GetParent();
    if (m_hWnd == nullptr || target == nullptr || target->m_hWnd == nullptr)
        return;
    GridRangeHint hint;
    hint.header.hwndFrom = m_hWnd;
    hint.header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    hint.header.code = static_cast<UINT>(GVN_ODCACHEHINT);
    // A null range goes out as a default span, so the parent still gets the hint.
    hint.range = range == nullptr ? CGridCellSpan() : *range;
    target->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&hint));
}

// The tracked position counts only when it is asked for and this bar's thumb is being dragged;
// otherwise the settled position is returned.
int CGridCtrl::ScrollPos(int bar, BOOL track) const {
    const int index = bar == SB_VERT ? 1 : 0;
    return track && IsThumbDragged(bar) ? m_trackPos[index] : m_scrollPos[index];
}

void CGridCtrl::SetScrollPosTo(int bar, int pos, BOOL redraw) {
    // The first scrollable cell depends on the position, so the stored one is reset before the
    // position changes.
    m_firstScrollable = CGridCellPos();
    const int index = bar == SB_VERT ? 1 : 0;
    // As the platform keeps it: the page's last place is the furthest.
    const int furthest = std::max(0, m_scrollMax[index] - std::max(0, m_scrollPage[index] - 1));
    const int before = m_scrollPos[index];
    // With a maximum of 399 and a page of 283 the furthest place is 399 - 282 = 117, so a request
    // for 200 ends at 117 and one for -5 at 0. Callers may therefore pass a position outside the
    // range.
    m_scrollPos[index] = std::clamp(pos, 0, furthest);
    if (redraw && m_scrollPos[index] != before)
        InvalidateBar(bar);
}

void CGridCtrl::SetScrollBarShown(int bar, bool shown) {
    const UINT bit = bar == SB_VERT ? 2 : 1;
    m_barState = shown ? (m_barState | bit) : (m_barState & ~bit);
    // A hidden bar must leave no offset behind, or the cells would stay scrolled with no bar to
    // bring them back.
    if (!shown) {
        m_scrollMax[bar == SB_VERT ? 1 : 0] = 0;
        m_scrollPos[bar == SB_VERT ? 1 : 0] = 0;
    }
}

void CGridCtrl::UpdateScrollBars() {
    m_firstScrollable = CGridCellPos();
    if (!m_allowDraw || m_hWnd == nullptr)
        return;
    // The whole client area, the bars' room included.
    CRect rect;
    GetClientRect(&rect);
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    const int fixedWidth = FixedWidth();
    const int fixedHeight = FixedHeight();
    // When the fixed rows or columns fill the client area there is no room left to scroll in, so
    // both bars go and both positions return to 0.
    if (rect.right - fixedWidth <= 0 || rect.bottom - fixedHeight <= 0) {
        SetScrollBarShown(SB_VERT, false);
        SetScrollBarShown(SB_HORZ, false);
        return;
    }
    const long contentHeight = TotalHeight() - fixedHeight;
    const long contentWidth = TotalWidth() - fixedWidth;
    long available = rect.bottom - fixedHeight;
    long availableWidth = rect.right - fixedWidth;
    // The bars take room from each other, so the order matters. With 300 by 400 pixels of height
    // and width, content of 400 by 390 and bars 17 thick, the height is short and the width drops
    // to 383. That is now less than 390, so a horizontal bar is needed too and the height drops to
    // 283.
    if (available < contentHeight)
        availableWidth -= GetSystemMetrics(SM_CXVSCROLL);
    if (availableWidth < contentWidth)
        available -= GetSystemMetrics(SM_CYHSCROLL);
    const bool vertical = available < contentHeight;
    const bool horizontal = availableWidth < contentWidth;
    SetScrollBarShown(SB_VERT, vertical);
    SetScrollBarShown(SB_HORZ, horizontal);
    // The maximum is the last pixel and not the size, because SetScrollPosTo takes a page less one
    // from it. Content of 400 in 283 pixels gives 399, and the furthest position 117 puts the last
    // content pixel at the edge.
    m_scrollMax[1] = vertical ? static_cast<int>(contentHeight - 1) : 0;
    m_scrollMax[0] = horizontal ? static_cast<int>(contentWidth - 1) : 0;
    m_scrollPage[0] = m_scrollMax[0] < 1 ? 0 : static_cast<int>(availableWidth);
    m_scrollPage[1] = m_scrollMax[1] < 1 ? 0 : static_cast<int>(available);
    // Setting the old positions again clamps them to the new ranges, which matters after the
    // content has shrunk or the window has grown. It has to follow the new maxima and pages.
    SetScrollPosTo(SB_HORZ, m_scrollPos[0]);
    SetScrollPosTo(SB_VERT, m_scrollPos[1]);
    InvalidateBar(SB_HORZ);
    InvalidateBar(SB_VERT);
}

void CGridCtrl::OnSize(UINT, int, int) {
    // The flag keeps a size message that arrives during the update from starting a second one
    // inside it.
    if (m_sizing || m_hWnd == nullptr)
        return;
    m_sizing = true;
    UpdateScrollBars();
    m_sizing = false;
}

// Walks from one column to the limit, both included, and skips columns of no width, which a line
// scroll would otherwise spend a step on without moving. The sign of step chooses the direction
// and it must not be 0. The answer is -1 when none is left.
int CGridCtrl::NextWidthColumn(int from, int step, int limit) const {
    for (int col = from; step > 0 ? col <= limit : col >= limit; col += step)
        if (ColumnWidthAt(col) > 0)
            return col;
    return -1;
}

int CGridCtrl::NextHeightRow(int from, int step, int limit) const {
    for (int row = from; step > 0 ? row <= limit : row >= limit; row += step)
        if (RowHeightAt(row) > 0)
            return row;
    return -1;
}

// One routine serves both axes: the lambdas and the chosen sizes hide which one it is. Editing
// ends first, before the cells move. Codes without a case, such as SB_ENDSCROLL, end the editing
// and move nothing.
void CGridCtrl::ScrollLine(int bar, UINT code) {
    const bool vertical = bar == SB_VERT;
    StopEditing();
    const int position = ScrollPos(bar);
    const CGridCellPos first = FirstScrollableCell();
    const CRect client = ClientArea();
    const int fixedSize = vertical ? FixedHeight() : FixedWidth();
    const int clientSize = vertical ? client.bottom : client.right;
    const int maximum = ScrollMax(bar);
    // The fixed band along the scrolled axis stays in place, so line and page steps repaint only
    // the area beyond it.
    const CRect scrolled = vertical ? CRect(client.left, fixedSize, client.right, client.bottom)
                                    : CRect(fixedSize, client.top, client.right, client.bottom);
    const int firstLine = vertical ? first.row : first.col;
    const int fixedCount = vertical ? m_fixedRows : m_fixedCols;
    const int count = vertical ? m_rowCount : m_colCount;
    const auto sizeOf = [&](int line) { return vertical ? RowHeightAt(line) : ColumnWidthAt(line); };
    const auto nextLine = [&](int from, int step, int limit) {
        return vertical ? NextHeightRow(from, step, limit) : NextWidthColumn(from, step, limit);
    };
    // The position is read back after clamping, so a step that could not move causes no repaint.
    const auto setAndInvalidate = [&](int next, const CRect& area) {
        SetScrollPosTo(bar, next);
        if (ScrollPos(bar) != position)
            InvalidateRect(&area, TRUE);
    };
    switch (code) {
    case SB_LINEUP:
        if (position > 0 && firstLine > fixedCount) {
            // The step is the size of the nearest shown line before the first one. If row 5 is
            // first, row 4 is hidden and row 3 is 20 high, position 80 becomes 60.
            const int line = nextLine(firstLine - 1, -1, fixedCount);
            if (line >= 0)
                setAndInvalidate(std::max(0, position - sizeOf(line)), scrolled);
        }
        break;
    case SB_LINEDOWN:
        if (position < maximum) {
            // The first line may lie past the end, so the search starts at the last line at most.
            // No upper bound is needed on the sum, as SetScrollPosTo clamps it.
            const int line = nextLine(std::min(firstLine, count - 1), 1, count - 1);
            if (line >= 0)
                setAndInvalidate(position + sizeOf(line), scrolled);
        }
        break;
    case SB_PAGEUP:
        // A page is the client size less the fixed band: 300 pixels with 20 fixed move position
        // 500 to 220.
        if (position >= 1)
            setAndInvalidate(std::max(0, position - (clientSize - fixedSize)), scrolled);
        break;
    case SB_PAGEDOWN:
        if (position < maximum)
            setAndInvalidate(std::min(maximum, position + (clientSize - fixedSize)), scrolled);
        break;
    case 6: // to the start
        if (position >= 1)
            setAndInvalidate(0, client);
        break;
    case 7: // to the end
        if (position < maximum)
            setAndInvalidate(maximum, client);
        break;
    default:
        break;
    }
}

void CGridCtrl::OnHScroll(UINT code, UINT pos, CScrollBar*) {
    if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) {
        StopEditing();
        // The first cell is read before the position changes, to compare with afterwards. Movement
        // inside one column leaves it the same, and then the cells are not repainted.
        const CGridCellPos before = FirstScrollableCell();
        // A drag on the grid's own bar carries the whole position; the
        // message's 16 bits suffice for a sender of its own.
        SetScrollPosTo(SB_HORZ, IsThumbDragged(SB_HORZ) ? ScrollPos(SB_HORZ, TRUE) : static_cast<int>(pos));
        if (FirstScrollableCell(TRUE).col != before.col)
            InvalidateControl();
        return;
    }
    ScrollLine(SB_HORZ, code);
}

void CGridCtrl::OnVScroll(UINT code, UINT pos, CScrollBar*) {
    if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) {
        StopEditing();
        const CGridCellPos before = FirstScrollableCell();
        // A drag on the grid's own bar carries the whole position; the
        // message's 16 bits suffice for a sender of its own.
        SetScrollPosTo(SB_VERT, IsThumbDragged(SB_VERT) ? ScrollPos(SB_VERT, TRUE) : static_cast<int>(pos));
        if (FirstScrollableCell(TRUE).row != before.row)
            InvalidateControl();
        return;
    }
    ScrollLine(SB_VERT, code);
}

// Works in whole lines first and then corrects a cell that is still cut. A fixed column or row is
// not scrolled for, since it does not move along that axis.
void CGridCtrl::ScrollCellIntoView(int row, int col) {
    if (!m_allowDraw || !IsValid(row, col))
        return;
    CWnd* focus = CWnd::GetFocus();
    // The handle is kept, not the object, because the scrolling ends any editing and the focus may
    // change with it. The window is looked up again at the end and gets the focus back if it is
    // found and has lost it.
    const HWND focusHandle = focus == nullptr ? nullptr : focus->m_hWnd;
    const CGridCellSpan visible = VisibleRange();
    const auto send = [&](UINT message, UINT code) { SendMessage(message, MAKEWPARAM(code, 0), 0); };
    if (col >= m_fixedCols) {
        // The visible range is read once, and each shown column beyond it costs one message. With
        // column 5 last in view, target 8 and column 7 hidden, columns 6 and 8 give two steps.
        for (int c = visible.maxCol + 1; c <= col; ++c)
            if (ColumnWidthAt(c) > 0)
                send(WM_HSCROLL, SB_LINEDOWN);
        for (int c = col; c < visible.minCol; ++c)
            if (ColumnWidthAt(c) > 0)
                send(WM_HSCROLL, SB_LINEUP);
    }
    if (row >= m_fixedRows) {
        for (int r = visible.maxRow + 1; r <= row; ++r)
            if (RowHeightAt(r) > 0)
                send(WM_VSCROLL, SB_LINEDOWN);
        for (int r = row; r < visible.minRow; ++r)
            if (RowHeightAt(r) > 0)
                send(WM_VSCROLL, SB_LINEUP);
    }
    // A cell cut by the client edge is scrolled on until it shows whole or
    // reaches the fixed band; a position that no longer moves ends it.
    CRect bounds;
    const CRect client = ClientArea();
    while (CellBounds(row, col, &bounds) && client.right < bounds.right && FixedWidth() < bounds.left) {
        const int before = ScrollPos(SB_HORZ);
        send(WM_HSCROLL, SB_LINEDOWN);
        if (ScrollPos(SB_HORZ) == before)
            break;
    }
    while (CellBounds(row, col, &bounds) && client.bottom < bounds.bottom && FixedHeight() < bounds.top) {
        const int before = ScrollPos(SB_VERT);
        send(WM_VSCROLL, SB_LINEDOWN);
        if (ScrollPos(SB_VERT) == before)
            break;
    }
    if (focusHandle != nullptr)
        if (CWnd* window = CWnd::FromHandle(focusHandle); window != nullptr && window != CWnd::GetFocus())
            window->SetFocus();
}
