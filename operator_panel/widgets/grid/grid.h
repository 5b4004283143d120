#pragma once

// The panel's typed proxy of one grid control: the control is an in-process
// server made by class id, and each member is one call of its automation
// interface with a fixed dispatch id and fixed argument types. The proxy
// keeps no state of its own: rows, cells, selection and editing live in the
// control. Rows and columns are 16-bit in the control's interface, so a
// screen never addresses more than 32767 of them.
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/ui/draw/gdi_types.h"
#include "platform/ui/wnd.h"

// The grid control's class ("GRID.GridCtrl.1").
inline constexpr CLSID CLSID_GridCtrl = {
    0xE9FF3815, 0x4BFB, 0x4FEB, {0xA8, 0x5E, 0xE0, 0xBB, 0xBE, 0x42, 0x9D, 0x77}};

// The grid's events that the panel's screens sink (in their event sink maps,
// by the grid's control id).
enum GridEvent : DISPID {
    kGridLeftButtonDown = 1,
    kGridDoubleClick = 3,
    kGridComboValueChanged = 7,
    kGridRangeSelected = 8,
    kGridButtonClicked = 11,
};

// Kinds of cells of SetCellType; any other value is plain text.
enum GridCellType : short {
    kGridCheckBox = 0,
    kGridComboBox = 1,
    kGridNumeric = 2,
    kGridDateTime = 3,
    kGridLink = 4,
    kGridButton = 6,
};

class CGrid : public CWnd {
public:
    using CWnd::Create;
    // The control as a child of `parent`, its events going to `parent`'s sink
    // map under `id`. FALSE when the control cannot be made.
    BOOL Create(LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The control's own window (moving, showing, focus); null before Create.
    CWnd* GetGridWindow() const { return GetControlWindow(); }

    int GetRowCount() const;
    void SetRowCount(short rows);
    int GetColumnCount() const;
    void SetColumnCount(short columns);
    void SetFixedRowCount(short rows);
    void SetFixedColumnCount(short columns);
    void SetTitleTipBackClr(COLORREF color);
    void SetTitleTipTextClr(COLORREF color);
    void SetEditable(BOOL editable);
    void SetSingleRowSelection(BOOL single);
    void SetRowResize(BOOL resize);
    void SetHiddenColUnhide(BOOL unhide);
    void SetColHideEnabled(BOOL enabled);
    void SetRowHeight(short row, short height);
    void SetColumnWidth(short column, short width);
    short GetColumnWidth(short column) const;
    // Every shown column as wide as its widest cell: of the heading rows
    // (style bit 1) and of the other rows (bit 2).
    void AutoSizeColumnsEx(short sizeStyle);

    void SetItemTextEx(short row, short column, LPCTSTR text);
    void SetCellType(short row, short column, short type);
    void AppendOption(short row, short column, LPCTSTR option);
    void SetImageListEx(LPCTSTR bitmapFile, short width, short height);
    void SetImageEx(short row, short column, short image);
    void InsertRowEx(short row, short count);
    void DeleteRowEx(short row, short count);
    void SetItemBkColorEx(short row, short column, COLORREF color);
    void SetItemTextColorEx(short row, short column, COLORREF color);
    CString GetItemTextEx(short row, short column) const;
    void SetItemIntEx(short row, short column, short value);
    short GetItemIntEx(short row, short column) const;
    void SetItemDoubleEx(short row, short column, double value, short decimals);
    void SetTextAlignment(long row, long column, short alignment);
    // A variant holding the rows whose cells are all selected, followed by one
    // spare element; the caller clears it. SelectedGridRows reads it.
    VARIANT GetSelectedRowsEx() const;
    void SetCellEditableEx(short row, short column, BOOL editable);
    void SetColumnEditableEx(short column, BOOL editable);
    void SetRowEditableEx(short row, BOOL editable);
    void SetComboStyleEx(short row, short column, short style);
    void RedrawCellRange(short firstRow, short firstColumn, short lastRow, short lastColumn);
    // TRUE and the cell's rectangle in the control's client coordinates when
    // the cell is visible, else FALSE and zeros.
    BOOL GetCellRectangle(short row, short column, short* x, short* y, short* width, short* height) const;
    BOOL EnsureCellVisible(short row, short column);
    BOOL GetModifiedFlagEx() const;
    void SetModifiedFlagEx(BOOL modified);
    BOOL IsCellSelectedEx(short row, short column) const;

private:
    // One call of the control's interface; `args` in their natural order.
    // The result is empty when the control is missing or refuses the call.
    VARIANT Call(DISPID id, WORD flags, std::vector<VARIANT> args) const;
    // A method call whose result is not read.
    void Method(DISPID id, std::vector<VARIANT> args);
    void Put(DISPID id, std::vector<VARIANT> index, VARIANT value);
};

// The row numbers of the completely selected rows of the grid, in the order
// the selection lists them; empty when none.
std::vector<int> SelectedGridRows(const CGrid& grid);

// Empties a list up to its heading row.
void ClearGridRows(CGrid& grid);

// The rectangle of a dialog's placeholder control in the dialog's client
// coordinates (empty without one), where a grid or graph is created.
CRect PlaceholderRect(CWnd& dialog, UINT placeholderId);
