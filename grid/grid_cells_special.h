#pragma once

// The cells that are not plain text: check box, push button, link text and
// numeric cells (combo and date/time cells have their own headers).
#include "grid/grid_cell.h"

class CGridCellCheck : public CGridCell {
    GRID_DECLARE_DYNCREATE(CGridCellCheck)
public:
    BOOL Draw(CDC* dc, int row, int col, CRect rect, BOOL erase = TRUE) override;
    BOOL GetTextRect(LPRECT rect) override;
    CSize GetCellExtent(CDC* dc) override;
    void OnMouseUp(CPoint point) override;
    CRect GetCheckRect() const;
    BOOL SetCheck(BOOL checked);
    BOOL GetCheck() const { return m_checked; }

private:
    BOOL m_checked = FALSE;
    // Where the cell was last drawn; empty until then, so that a click
    // before the first drawing hits nothing.
    CRect m_rect;
};

class CGridCellButton : public CGridCell {
    GRID_DECLARE_DYNCREATE(CGridCellButton)
public:
    BOOL Draw(CDC* dc, int row, int col, CRect rect, BOOL erase = TRUE) override;
    BOOL GetTextRect(LPRECT rect) override;
    CSize GetCellExtent(CDC* dc) override;
    void OnMouseUp(CPoint point) override;
    CRect GetButtonRect() const;

private:
    CRect m_rect;
};

class CGridURLCell : public CGridCell {
    GRID_DECLARE_DYNCREATE(CGridURLCell)
public:
    CGridURLCell();
    BOOL Draw(CDC* dc, int row, int col, CRect rect, BOOL erase = TRUE) override;
    BOOL Edit(int, int, CRect, CPoint, UINT, UINT) override { return FALSE; }
    static BOOL HasUrl(const CString& text);

private:
    COLORREF m_linkColor;
    CRect m_rect;
};

class CGridCellNumeric : public CGridCell {
    GRID_DECLARE_DYNCREATE(CGridCellNumeric)
public:
    BOOL Edit(int row, int col, CRect rect, CPoint point, UINT id, UINT character) override;
};
