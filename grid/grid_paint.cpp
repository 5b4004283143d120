// Painting: the background by areas, the cells of the fixed bands and of the
// visible range, the grid lines, and single cells drawn at once.
#include "grid/grid_ctrl.h"

#include "platform/ui/draw/system_metrics.h"
#include "platform/ui/paint_dc.h"

#include <algorithm>

void CGridCtrl::OnPaint() {
    // Cleared before drawing, so that a mark set again while the grid draws is not lost. The
    // scroll bars come last, in the room DrawGrid leaves free.
    m_repaintDue = false;
    CPaintDC dc(this);
    DrawGrid(&dc);
    DrawScrollBars(dc);
}

// The cell learns its position before it draws, and the order matters to a cell that relies on it.
// A null cell is skipped, leaving the filled background in view.
void CGridCtrl::DrawCellAt(CDC& dc, int row, int col, const CRect& rect, BOOL erase) {
    if (CGridCellBase* cell = CellAt(row, col)) {
        cell->SetPosition(row, col);
        cell->Draw(&dc, row, col, rect, erase);
    }
}

void CGridCtrl::FillBackground(CDC& dc, const CRect& clip, const CRect& visible) {
    CBrush corner(m_defaultCorner.GetBackColor());
    CBrush fixedRow(m_defaultFixedRow.GetBackColor());
    CBrush fixedCol(m_defaultFixedCol.GetBackColor());
    CBrush normal(m_defaultNormal.GetBackColor());
    CBrush background(m_gridBkColor);
    const int width = FixedWidth();
    const int height = FixedHeight();
    if (clip.left < width && clip.top < height) {
        const CRect area(clip.left, clip.top, width, height);
        dc.FillRect(&area, &corner);
    }
    if (clip.left < width && clip.top < visible.bottom) {
        const CRect area(clip.left, clip.top, width, visible.bottom);
        dc.FillRect(&area, &fixedCol);
    }
    if (clip.top < height && width < visible.right) {
        const CRect area(width - 1, clip.top, visible.right, height);
        dc.FillRect(&area, &fixedRow);
    }
    // The scrollable cells' part is what the clip box shares with the visible range, pushed past
    // the fixed bands. With bands 50 wide and 20 high, a shared area of (10, 0, 200, 100) is
    // filled as (50, 20, 200, 100).
    CRect both;
    if (both.IntersectRect(clip, visible)) {
        const CRect area(std::max<LONG>(both.left, width), std::max<LONG>(both.top, height), both.right,
                         both.bottom);
        dc.FillRect(&area, &normal);
    }
    // The strip right of the cells takes the whole clip height, and the strip below them stops at
    // visible.right, so the two do not overlap.
    if (visible.right < clip.right) {
        const CRect area(visible.right, clip.top, clip.right, clip.bottom);
        dc.FillRect(&area, &background);
    }
    if (visible.bottom < clip.bottom && clip.left < visible.right) {
        const CRect area(clip.left, visible.bottom, visible.right, clip.bottom);
        dc.FillRect(&area, &background);
    }
}

// Paints in layers: background, corner, fixed bands, scrollable cells, then grid lines. Cells are
// drawn with erase FALSE because the background is already filled, so FillBackground has to stay
// ahead of them.
void CGridCtrl::DrawGrid(CDC* dc) {
    CRect clip;
    if (!m_allowDraw || dc == nullptr || dc->GetClipBox(&clip) == 0)
        return;
    // The scroll bars' room is not the grid's.
    const CRect client = ClientArea();
    clip.IntersectRect(clip, client);
    CRect visibleRect;
    const int fixedHeight = FixedHeight();
    const int fixedWidth = FixedWidth();
    FirstScrollableCell();
    const CGridCellSpan visible = VisibleRange(&visibleRect);
    FillBackground(*dc, clip, visibleRect);
    // In virtual mode the range is announced before the first cell is fetched, and the null hint
    // at the end closes it.
    if (m_virtualMode)
        SendRangeHint(&visible);
    // The corner.
    int top = 0;
    for (int row = 0; row < m_fixedRows; ++row) {
        const int height = RowHeightAt(row);
        if (height <= 0)
            continue;
        int left = 0;
        for (int col = 0; col < m_fixedCols; ++col) {
            const int width = ColumnWidthAt(col);
            if (width <= 0)
                continue;
            // The rectangle ends one pixel short of the next cell's start: a width of 60 at left 0
            // gives a right edge of 59, and the next cell starts at 60.
            DrawCellAt(*dc, row, col, CRect(left, top, left + width - 1, top + height - 1), FALSE);
            left += width;
        }
        top += height;
    }
    // Walks `rows` by `cols` from the given origin, skipping what lies
    // outside the clip box.
    const auto drawBlock = [&](int firstRow, int lastRow, int firstCol, int lastCol, int originX,
                               int originY) {
        int y = originY;
        for (int row = firstRow; row <= lastRow; ++row) {
            const int height = RowHeightAt(row);
            if (y > clip.bottom)
                break;
            // A row wholly above the clip box is skipped but still moves y on. With clip.top 100,
            // a row at 70 of height 25 ends at 94 and is passed over; the next, at 95, ends at 119
            // and is drawn.
            if (height > 0 && y + height - 1 >= clip.top) {
                int x = originX;
                for (int col = firstCol; col <= lastCol; ++col) {
                    const int width = ColumnWidthAt(col);
                    if (x > clip.right)
                        break;
                    if (width > 0 && x + width - 1 >= clip.left)
                        DrawCellAt(*dc, row, col, CRect(x, y, x + width - 1, y + height - 1), FALSE);
                    x += width;
                }
            }
            y += height;
        }
    };
    // Each band depends on its own axis only, so the fixed columns are still drawn when no
    // scrollable column is visible, and the fixed rows when no scrollable row is.
    if (visible.minRow >= 0 && visible.maxRow >= visible.minRow)
        drawBlock(visible.minRow, visible.maxRow, 0, m_fixedCols - 1, 0, fixedHeight);
    if (visible.minCol >= 0 && visible.maxCol >= visible.minCol)
        drawBlock(0, m_fixedRows - 1, visible.minCol, visible.maxCol, fixedWidth, 0);
    if (visible.IsValid())
        drawBlock(visible.minRow, visible.maxRow, visible.minCol, visible.maxCol, fixedWidth, fixedHeight);
    CPen linePen(PS_SOLID, 1, m_gridLineColor);
    CPen* previous = dc->SelectObject(&linePen);
    // Value 2 gives the vertical lines, 1 the horizontal ones and 3 both.
    if (visible.IsValid() && (m_gridLines == 3 || m_gridLines == 2)) {
        int x = fixedWidth;
        for (int col = visible.minCol; col <= visible.maxCol; ++col) {
            const int width = ColumnWidthAt(col);
            if (width <= 0)
                continue;
            // x moves to the column's end first, and the line takes the last pixel inside it: a
            // column of 60 starting at 40 brings x to 100 and its line to 99. Hidden columns add
            // no line.
            x += width;
            dc->MoveTo(x - 1, fixedHeight);
            dc->LineTo(x - 1, visibleRect.bottom);
        }
    }
    if (visible.IsValid() && (m_gridLines == 3 || m_gridLines == 1)) {
        int y = fixedHeight;
        for (int row = visible.minRow; row <= visible.maxRow; ++row) {
            const int height = RowHeightAt(row);
            if (height <= 0)
                continue;
            y += height;
            dc->MoveTo(fixedWidth, y - 1);
            dc->LineTo(visibleRect.right, y - 1);
        }
    }
    // The former pen goes back in before linePen is destroyed on return, since GDI objects must
    // not be deleted while selected.
    dc->SelectObject(previous);
    dc->SelectStockObject(NULL_PEN);
    if (m_virtualMode)
        SendRangeHint(nullptr);
}

// Draws one cell outside the paint cycle, on the given context or on a temporary one. FALSE means
// that drawing is off, the cell is not shown or has no bounds, or its own Draw failed.
BOOL CGridCtrl::DrawCellNow(int row, int col, CDC* dc) {
    CRect rect;
    if (!m_allowDraw || !IsCellShown(row, col) || !CellBounds(row, col, &rect))
        return FALSE;
    std::unique_ptr<CClientDC> own;
    if (dc == nullptr) {
        // Without a window there is nothing to draw on, so the cell is only invalidated and the
        // call counts as done.
        if (m_hWnd == nullptr) {
            InvalidateCell(row, col);
            return TRUE;
        }
        own = std::make_unique<CClientDC>(this);
        dc = own.get();
    }
    CGridCellBase* cell = CellAt(row, col);
    BOOL result = TRUE;
    if (cell != nullptr) {
        cell->SetPosition(row, col);
        // Erase is TRUE here because no background fill precedes a single cell.
        result = cell->Draw(dc, row, col, rect, TRUE);
    }
    // Fixed cells get no lines here, just as the lines in DrawGrid begin past the fixed bands.
    if (!IsFixed(row, col)) {
        CPen linePen(PS_SOLID, 1, m_gridLineColor);
        CPen* previous = dc->SelectObject(&linePen);
        if (m_gridLines == 3 || m_gridLines == 1) {
            dc->MoveTo(rect.left, rect.bottom);
            // LineTo leaves out its end point, so the extra pixel carries the line into the
            // corner.
            dc->LineTo(rect.right + 1, rect.bottom);
        }
        if (m_gridLines == 3 || m_gridLines == 2) {
            dc->MoveTo(rect.right, rect.top);
            dc->LineTo(rect.right, rect.bottom + 1);
        }
        dc->SelectObject(previous);
    }
    return result;
}

// One context serves the whole row instead of one per cell. With neither context nor window, dc
// stays null and DrawCellNow falls back to invalidating.
BOOL CGridCtrl::DrawRowNow(int row, CDC* dc) {
    std::unique_ptr<CClientDC> own;
    if (dc == nullptr && m_hWnd != nullptr) {
        own = std::make_unique<CClientDC>(this);
        dc = own.get();
    }
    BOOL all = TRUE;
    // The call stands before the && so that every cell is tried even after a failure. One cell out
    // of view makes the result FALSE although the others are drawn.
    for (int col = 0; col < m_colCount; ++col)
        all = DrawCellNow(row, col, dc) && all;
    return all;
}

// Works as DrawRowNow does, down the rows of one column, fixed rows included.
BOOL CGridCtrl::DrawColumnNow(int col, CDC* dc) {
    std::unique_ptr<CClientDC> own;
    if (dc == nullptr && m_hWnd != nullptr) {
        own = std::make_unique<CClientDC>(this);
        dc = own.get();
    }
    BOOL all = TRUE;
    for (int row = 0; row < m_rowCount; ++row)
        all = DrawCellNow(row, col, dc) && all;
    return all;
}

LRESULT CGridCtrl::OnSetFontMessage(WPARAM wParam, LPARAM) {
    LOGFONT font;
    // GetObject returns the number of bytes it copied, so the comparison turns away a null handle
    // or an object that is no font, and the fonts then stay as they are.
    if (GetObject(reinterpret_cast<HGDIOBJ>(wParam), sizeof font, &font) == sizeof font) {
        for (CGridDefaultCell* cell :
             {&m_defaultNormal, &m_defaultFixedRow, &m_defaultFixedCol, &m_defaultCorner})
            cell->SetFont(&font);
        InvalidateControl();
    }
    return 0;
}

// The normal default cell answers for the control; OnSetFontMessage gives all four default cells
// the same font. The result is 0 when that cell has no font object.
LRESULT CGridCtrl::OnGetFontMessage(WPARAM, LPARAM) {
    CFont* font = m_defaultNormal.GetFontObject();
    return font == nullptr ? 0 : reinterpret_cast<LRESULT>(font->GetSafeHandle());
}

// Flips each colour bit inside the client area, so drawing the same line again takes it away:
// 0x102030 becomes 0xEFDFCF and then 0x102030 once more. Nothing else may repaint those pixels in
// between.
void CGridCtrl::DrawTrackingLine(CDC& dc, const CRect& line) {
    // The platform's rectangle inversion, pixel by pixel.
    CRect area;
    if (!area.IntersectRect(line, ClientArea()))
        return;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const COLORREF pixel = dc.GetPixel(x, y);
            // GetPixel gives CLR_INVALID for a point outside the clipping region; there is no
            // colour to invert there.
            if (pixel != CLR_INVALID)
                dc.SetPixel(x, y, pixel ^ 0xFFFFFF);
        }
}
