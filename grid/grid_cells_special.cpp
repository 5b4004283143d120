/*
 * Draws and handles cells that differ from plain text: a check box, a push button, a link and a
 * number. The check and button cells remember the rectangle they were last drawn in, and their
 * mouse handling depends on it, so a click before the first drawing is ignored. A click is
 * converted to grid coordinates, tested against the box and then reported through the grid's
 * events. The link cell changes its colour while drawing, and the numeric cell opens the usual
 * text editor with a different style.
 */
#include "grid/grid_cells_special.h"

#include "grid/grid_ctrl.h"
#include "grid/grid_inplace_edit.h"
#include "platform/ui/draw/system_metrics.h"

GRID_IMPLEMENT_DYNCREATE(CGridCellCheck, CGridCell)
GRID_IMPLEMENT_DYNCREATE(CGridCellButton, CGridCell)
GRID_IMPLEMENT_DYNCREATE(CGridURLCell, CGridCell)
GRID_IMPLEMENT_DYNCREATE(CGridCellNumeric, CGridCell)

namespace {

// The text rectangle of a cell with a box at its left.
void MovePastBox(LPRECT rect, UINT margin) {
    // With a left edge of 10, a box of 17 and a margin of 3 the text starts at 33. If the cell
    // ends at 20, the left edge stops there, so the rectangle becomes empty instead of inverted.
    const LONG left = rect->left + GetSystemMetrics(SM_CXHSCROLL) + 2 * static_cast<LONG>(margin);
    rect->left = std::min(left, rect->right);
}

// The cell under a point given relative to the cell whose drawn rectangle
// is `drawn`.
CGridCellPos CellUnder(CGridCtrl* grid, const CRect& drawn, CPoint& point) {
    // Changes the caller's point as well: after the call it is in grid coordinates, which the hit
    // tests in the OnMouseUp methods rely on.
    point.x += drawn.left;
    point.y += drawn.top;
    return grid == nullptr ? CGridCellPos() : grid->CellFromPoint(point, TRUE);
}

} // namespace

BOOL CGridCellCheck::Draw(CDC* dc, int row, int col, CRect rect, BOOL erase) {
    const BOOL result = CGridCell::Draw(dc, row, col, rect, erase);
    if (result) {
        // Stored before GetCheckRect is called, since that method works from m_rect.
        m_rect = rect;
        CRect box = GetCheckRect();
        dc->DrawFrameControl(&box, DFC_BUTTON, DFCS_BUTTONCHECK | (m_checked ? DFCS_CHECKED : 0));
    }
    return result;
}

BOOL CGridCellCheck::GetTextRect(LPRECT rect) {
    const BOOL result = CGridCell::GetTextRect(rect);
    MovePastBox(rect, GetMargin());
    return result;
}

CSize CGridCellCheck::GetCellExtent(CDC* dc) {
    CSize size = CGridCell::GetCellExtent(dc);
    const LONG extra = GetSystemMetrics(SM_CXHSCROLL) + 2 * static_cast<LONG>(GetMargin());
    return CSize(size.cx + extra, size.cy + extra);
}

// A cell drawn at (10, 20) with a margin of 3 and a box of 17 gives (13, 23) to (30, 40).
CRect CGridCellCheck::GetCheckRect() const {
    const LONG margin = static_cast<LONG>(GetMargin());
    const int side = GetSystemMetrics(SM_CXHSCROLL);
    return CRect(m_rect.left + margin, m_rect.top + margin, m_rect.left + margin + side,
                 m_rect.top + margin + side);
}

// Returns the previous tick and fires no event; that happens on a click alone. The repaint needs a
// cell that has been drawn and a grid with a window.
BOOL CGridCellCheck::SetCheck(BOOL checked) {
    const BOOL previous = m_checked;
    m_checked = checked;
    if (!m_rect.IsRectEmpty() && m_grid != nullptr && m_grid->m_hWnd != nullptr)
        m_grid->InvalidateRect(&m_rect, TRUE);
    return previous;
}

void CGridCellCheck::OnMouseUp(CPoint point) {
    if (m_rect.IsRectEmpty())
        return;
    const CGridCellPos cell = CellUnder(m_grid, m_rect, point);
    if (!GetCheckRect().PtInRect(point))
        return;
    // Flipped before the event is fired, so both the state and the text passed on describe the new
    // tick.
    m_checked = !m_checked;
    if (m_grid == nullptr)
        return;
    m_grid->InvalidateRect(&m_rect, TRUE);
    m_grid->FireCheckBoxClicked(cell.row, cell.col, m_checked ? 1 : 0,
                                m_grid->GetCellText(cell.row, cell.col));
}

BOOL CGridCellButton::Draw(CDC* dc, int, int, CRect rect, BOOL) {
    m_rect = rect;
    if (IsSelected())
        dc->FillSolidRect(&rect, GetSysColor(COLOR_HIGHLIGHT));
    CRect face(rect);
    // The face is one pixel smaller on each side, so the highlight of a selected cell stays
    // visible as a border.
    face.DeflateRect(1, 1);
    dc->DrawFrameControl(&face, DFC_BUTTON, DFCS_BUTTONPUSH);
    // Keeps the text from painting a background over the button face; the earlier mode is put back
    // afterwards.
    const int mode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(GetText(), &face, GetFormat() | DT_NOPREFIX);
    dc->SetBkMode(mode);
    return TRUE;
}

BOOL CGridCellButton::GetTextRect(LPRECT rect) {
    const BOOL result = CGridCell::GetTextRect(rect);
    MovePastBox(rect, GetMargin());
    return result;
}

CSize CGridCellButton::GetCellExtent(CDC* dc) {
    const CSize size = CGridCell::GetCellExtent(dc);
    return CSize(size.cx + GetSystemMetrics(SM_CXVSCROLL), size.cy + GetSystemMetrics(SM_CYHSCROLL));
}

CRect CGridCellButton::GetButtonRect() const {
    const LONG margin = static_cast<LONG>(GetMargin());
    return CRect(m_rect.left + margin, m_rect.top + margin,
                 m_rect.left + margin + GetSystemMetrics(SM_CXHSCROLL),
                 m_rect.top + margin + GetSystemMetrics(SM_CXVSCROLL));
}

void CGridCellButton::OnMouseUp(CPoint point) {
    if (m_rect.IsRectEmpty())
        return;
    const CGridCellPos cell = CellUnder(m_grid, m_rect, point);
    if (!GetButtonRect().PtInRect(point) || m_grid == nullptr)
        return;
    m_grid->InvalidateRect(&m_rect, TRUE);
    m_grid->FireCellEvent(GridEventGridButtonClicked, cell.row, cell.col);
}

CGridURLCell::CGridURLCell() : m_linkColor(GetSysColor(COLOR_HIGHLIGHT)) {}

// A prefix counts anywhere in the text, not just at its start: "see ftp: server" is taken as a
// link.
BOOL CGridURLCell::HasUrl(const CString& text) {
    static const char16_t* const kPrefixes[] = {u"www.",   u"http:", u"mailto:", u"ftp:",
                                                u"https:", u"news:", u"gopher:", u"telnet:",
                                                u"url:",   u"file:", u"ftp."};
    if (text.IsEmpty())
        return FALSE;
    for (const char16_t* prefix : kPrefixes)
        if (text.Find(prefix) >= 0)
            return TRUE;
    return FALSE;
}

BOOL CGridURLCell::Draw(CDC* dc, int row, int col, CRect rect, BOOL erase) {
    if (HasUrl(GetText()))
        SetTextColor(m_linkColor);
    m_rect = rect;
    return CGridCell::Draw(dc, row, col, rect, erase);
}

// ES_NUMBER makes the edit control accept only digits as typed characters; the text already in the
// cell is passed in as it stands.
BOOL CGridCellNumeric::Edit(int row, int col, CRect rect, CPoint, UINT id, UINT character) {
    m_editing = TRUE;
    CGridInPlaceEdit* editor =
        CGridInPlaceEdit::Make(m_grid, rect, ES_NUMBER, id, row, col, GetText(), character);
    m_editor = editor == nullptr ? nullptr : editor->m_hWnd;
    return TRUE;
}
