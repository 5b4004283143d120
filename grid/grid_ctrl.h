#pragma once

// The grid control's window: rows and columns of cells with fixed heading
// rows and columns, painted through the layer's device contexts, with
// selection, in-place editing, sorting, scrolling, mouse and keyboard input.
// It runs on its container's GUI thread and fires its automation events
// through the connection point its object gives it.
#include "grid/grid_cell.h"
#include "platform/com/connection_point.h"
#include "platform/ui/draw/image_list.h"
#include "platform/ui/wnd.h"

#include <atomic>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

using GridCompareFunction = int (*)(const CGridCellBase*, const CGridCellBase*, LPARAM);

// Event ids of the outgoing interface.
enum GridEvent : DISPID {
    GridEventLeftButtonDown = 1,
    GridEventRightButtonDown = 2,
    GridEventDoubleClick = 3,
    GridEventCheckBoxClicked = 4,
    GridEventURLClicked = 5,
    GridEventDateTimeChanged = 6,
    GridEventComboValueChanged = 7,
    GridEventRangeSelected = 8,
    GridEventOnSetEdit = 9,
    GridEventOnEndEdit = 10,
    GridEventGridButtonClicked = 11,
};

// Mouse modes.
enum GridMouseMode {
    MOUSE_NOTHING = 0,
    MOUSE_SELECT_ALL = 1,
    MOUSE_SELECT_COL = 2,
    MOUSE_SELECT_ROW = 3,
    MOUSE_SELECT_CELLS = 4,
    MOUSE_OVER_ROW_DIVIDE = 6,
    MOUSE_SIZING_ROW = 7,
    MOUSE_OVER_COL_DIVIDE = 8,
    MOUSE_SIZING_COL = 9,
    MOUSE_PREPARE_EDIT = 10,
};

inline constexpr UINT_PTR kAutoScrollTimer = 513;
// Repeats a held press on a scroll bar's arrow or page area.
inline constexpr UINT_PTR kBarRepeatTimer = 514;
inline constexpr UINT ID_EDIT_SELECT_ALL = 0xE12A;

class CGridCtrl : public CWnd {
public:
    CGridCtrl();
    ~CGridCtrl() override;

    // The object's outgoing interface; null for a grid without one.
    void SetEventPoint(platform::ConnectionPoint* point) { m_events = point; }

    // Window creation as the control object does it, and the explicit one.
    BOOL CreateGridWindow(CWnd* parent, LPCTSTR name, DWORD style, const RECT& rect, UINT id);

    // Properties (persisted switches and counts).
    int GetRowCount() const { return m_rowCount; }
    int GetColumnCount() const { return m_colCount; }
    int GetFixedRowCount() const { return m_fixedRows; }
    int GetFixedColumnCount() const { return m_fixedCols; }
    void PutRowCount(int count);
    void PutColumnCount(int count);
    void PutFixedRowCount(int count);
    void PutFixedColumnCount(int count);
    BOOL IsWindowInitialised() const { return m_windowInitialised; }
    BOOL IsVirtualMode() const { return m_virtualMode; }
    void SetVirtual(BOOL on);
    void SwitchListMode(BOOL on);
    BOOL GetListMode() const { return m_listMode; }
    int GetGridLines() const { return m_gridLines; }
    void SetGridLines(int mode);
    int GetSortColumn() const { return m_sortColumn; }
    void SetSortedColumn(int col);
    void SetSelectionEnabled(BOOL on);
    void SetModifiedFlag(BOOL modified) { m_modified = modified; }
    BOOL GetModifiedFlag() const { return m_modified; }

    // Switches and colours reached by the automation interface.
    COLORREF m_gridBkColor = 0;
    COLORREF m_gridLineColor = RGB(192, 192, 192);
    COLORREF m_titleTipBackColor = CLR_DEFAULT;
    COLORREF m_titleTipTextColor = CLR_DEFAULT;
    COLORREF m_fixedTextColor = CLR_DEFAULT;
    COLORREF m_fixedBackColor = CLR_DEFAULT;
    BOOL m_editable = TRUE;
    BOOL m_dragAndDrop = FALSE;
    BOOL m_singleRowSelection = FALSE;
    BOOL m_singleColSelection = FALSE;
    BOOL m_fixedRowSelection = TRUE;
    BOOL m_fixedColumnSelection = TRUE;
    BOOL m_headerSort = FALSE;
    BOOL m_handleTabKey = TRUE;
    BOOL m_titleTips = TRUE;
    BOOL m_hiddenColUnhide = TRUE;
    BOOL m_hiddenRowUnhide = TRUE;
    BOOL m_colHideEnabled = TRUE;
    BOOL m_rowHideEnabled = TRUE;
    BOOL m_trackFocusCell = TRUE;
    BOOL m_frameFocusCell = TRUE;
    BOOL m_rowResize = TRUE;
    BOOL m_columnResize = TRUE;
    BOOL m_sortAscending = TRUE;
    int m_autoSizeStyle = 3;
    BOOL GetSelectionEnabled() const { return m_selectionEnabled; }

    // The persisted properties by name: saved into `values`, or loaded from
    // those present (then the default cells, sizes and background are set
    // up). The reset at creation loads from no values.
    using PropertyValues = std::map<std::string, LONG>;
    void ExchangeProperties(PropertyValues& values, bool loading);
    void ResetProperties();
    void SetupDefaultCells();
    void OnSystemColorChange();

    // Structure.
    BOOL ResizeRows(int count);
    BOOL ResizeColumns(int count);
    BOOL SetFixedRows(int count);
    BOOL SetFixedColumns(int count);
    int InsertRowAt(LPCTSTR heading, int row);
    int InsertColumnAt(LPCTSTR heading, DWORD format, int col);
    BOOL DeleteRowAt(int row);
    BOOL DeleteRowsAt(int row, int count);
    BOOL DeleteColumnAt(int col);
    BOOL DeleteScrollableRows();
    BOOL DeleteEverything();

    // Cells.
    CGridCellBase* CellAt(int row, int col) const;
    BOOL PutCellAt(int row, int col, CGridCellBase* cell);
    BOOL SetCellClass(int row, int col, const CRuntimeClass* cellClass);
    BOOL SetDefaultCellType(const CRuntimeClass* cellClass);
    virtual CGridCellBase* CreateCell(int row, int col);
    virtual void DestroyCell(int row, int col);
    CGridDefaultCell* DefaultCellFor(BOOL fixedRow, BOOL fixedCol) const;
    BOOL IsValid(int row, int col) const {
        return row >= 0 && row < m_rowCount && col >= 0 && col < m_colCount;
    }
    BOOL IsValid(const CGridCellPos& cell) const { return IsValid(cell.row, cell.col); }
    BOOL IsValid(const CGridCellSpan& range) const;
    BOOL IsFixed(int row, int col) const { return row < m_fixedRows || col < m_fixedCols; }

    CString GetCellText(int row, int col) const;
    BOOL SetCellText(int row, int col, LPCTSTR text);
    BOOL SetCellData(int row, int col, LPARAM data);
    BOOL SetCellImage(int row, int col, int image);
    DWORD GetCellState(int row, int col) const;
    BOOL SetCellFormat(int row, int col, DWORD format);
    DWORD GetCellFormat(int row, int col) const;
    // TRUE when the cell is there and its colour changed.
    BOOL SetCellBackColor(int row, int col, COLORREF colour);
    BOOL SetCellTextColor(int row, int col, COLORREF colour);
    BOOL SetItem(const GridItemInfo* item);
    BOOL GetItem(GridItemInfo* item) const;
    CImageList* GetImageList() const { return m_imageList.get(); }
    // Replaces the image list by one cut from the bitmap file; FALSE (and the
    // error shown) when it does not load.
    BOOL LoadImageList(LPCTSTR devicePath, int height, int width);

    // Geometry.
    int RowHeightAt(int row) const;
    int ColumnWidthAt(int col) const;
    BOOL SetRowHeightAt(int row, int height);
    BOOL SetColumnWidthAt(int col, int width);
    long TotalHeight() const;
    long TotalWidth() const;
    int FixedHeight() const;
    int FixedWidth() const;
    CGridCellPos FirstScrollableCell(BOOL force = FALSE);
    CGridCellSpan VisibleRange(CRect* rect = nullptr, BOOL force = FALSE);
    CGridCellSpan FullyVisibleRange(BOOL force = FALSE);
    BOOL CellTopLeft(int row, int col, CPoint* point);
    BOOL CellBounds(int row, int col, CRect* rect);
    BOOL RangeBounds(const CGridCellSpan& range, CRect* rect);
    BOOL IsCellShown(int row, int col);
    CGridCellPos CellFromPoint(CPoint point, BOOL fixedAllowed = TRUE);
    BOOL InvalidateCell(int row, int col);
    BOOL InvalidateRange(const CGridCellSpan& range);
    BOOL DrawCellNow(int row, int col, CDC* dc = nullptr);
    BOOL DrawRowNow(int row, CDC* dc = nullptr);
    BOOL DrawColumnNow(int col, CDC* dc = nullptr);
    void SetDrawingEnabled(BOOL allow, BOOL updateBars = TRUE);
    BOOL AutoFitColumn(int col, int style = 0, BOOL updateBars = TRUE);
    BOOL AutoFitRow(int row, BOOL updateBars = TRUE);
    void AutoFitColumns(int style = 0);
    void AutoFitRows();
    void AutoFitAll(int style = 0);
    void StretchColumns(BOOL includeFixed);
    void StretchRows(BOOL includeFixed);
    void StretchLastColumn();
    void StretchToFit(BOOL includeFixed);
    void FillClientWithCells();
    virtual void DrawGrid(CDC* dc);
    void InvalidateControl();
    // The client area without the scroll bars the grid shows.
    CRect ClientArea() const;

    // Selection, focus and state.
    BOOL IsCellSelected(int row, int col) const;
    BOOL ChangeCellState(int row, int col, DWORD state);
    CGridCellPos MoveFocusTo(int row, int col);
    CGridCellPos MoveFocusTo(const CGridCellPos& cell) { return MoveFocusTo(cell.row, cell.col); }
    CGridCellPos GetFocusCell() const { return m_focusCell; }
    void ApplySelection(int minRow, int minCol, int maxRow, int maxCol, BOOL paintNow, BOOL select);
    void ClearSelection();
    void SelectEverything();
    virtual void OnSelectAll();
    void SelectColumnsTo(const CGridCellPos& cell, BOOL paintNow, BOOL select);
    void SelectRowsTo(const CGridCellPos& cell, BOOL paintNow, BOOL select);
    void SelectBlockTo(const CGridCellPos& cell, BOOL paintNow, BOOL select);
    void ExtendSelection(const CGridCellPos& cell);
    virtual void OnRowHeaderClick(const CGridCellPos& cell);
    virtual void OnColumnHeaderClick(const CGridCellPos& cell);
    void MarkModified(BOOL modified, int row, int col);
    BOOL IsCellModified(int row, int col) const;
    CGridCellSpan SelectedBounds() const;
    CGridCellPos FindNextCell(const CGridCellPos& start, UINT flags) const;
    BOOL SelectCell(int row, int col);
    // The fully selected rows (or columns) in the array form of the
    // automation interface: each once, then a trailing 0.
    std::vector<LONG> SelectedRowsList() const;
    std::vector<LONG> SelectedColsList() const;

    // Scrolling and notifications.
    LRESULT NotifyParent(int row, int col, int code);
    void RequestItemInfo(GridDisplayInfo& info);
    void SendRangeHint(const CGridCellSpan* range);
    int ScrollPos(int bar, BOOL track = FALSE) const;
    void SetScrollPosTo(int bar, int pos, BOOL redraw = TRUE);
    int ScrollMax(int bar) const { return m_scrollMax[bar == SB_VERT ? 1 : 0]; }
    int ScrollPage(int bar) const { return m_scrollPage[bar == SB_VERT ? 1 : 0]; }
    BOOL IsScrollBarShown(int bar) const { return (m_barState & (bar == SB_VERT ? 2 : 1)) != 0; }
    void UpdateScrollBars();
    void ScrollCellIntoView(int row, int col);
    // The parts of the scroll bars the grid draws inside its window.
    enum class BarPart { None, LineUp, PageUp, Thumb, PageDown, LineDown };
    struct BarHit {
        int bar = -1; // SB_HORZ, SB_VERT, or -1 outside both
        BarPart part = BarPart::None;
    };
    BarHit ScrollBarHit(CPoint point) const;

    // Editing.
    BOOL CanEditCell(int row, int col) const;
    BOOL SetCellEditable(int row, int col, BOOL editable);
    virtual void StartEdit(int row, int col, CPoint point, UINT key);
    virtual void OnEditEnded(int row, int col, LPCTSTR text);
    virtual BOOL CheckEdit(int row, int col, LPCTSTR text);
    virtual void StopEditing();
    void ReplaceTextChecked(int row, int col, LPCTSTR text);
    void ClearSelectedCells();
    void ClearRangeChecked(const CGridCellSpan& range);

    // Sorting.
    BOOL SortRows(GridCompareFunction compare, int col, BOOL ascending, LPARAM value, int low, int high);
    BOOL SortByColumn(int col, BOOL ascending, LPARAM value = 0);
    BOOL SortByText(int col, BOOL ascending, LPARAM value = 0);
    void SetCompareFunction(GridCompareFunction compare) { m_compare = compare; }

    // Events of the outgoing interface.
    void FireCellEvent(GridEvent event, int row, int col);
    void FireRangeSelected(int fromRow, int fromCol, int toRow, int toCol);
    void FireCheckBoxClicked(int row, int col, LONG value, LPCTSTR text);
    void FireComboValueChanged(int row, int col, LPCTSTR text);

    // Input handlers (also reached by messages).
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnTimer(UINT_PTR id);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    GridMouseMode MouseMode() const { return m_mouseMode; }

protected:
    LRESULT OnEndInPlaceEdit(WPARAM wParam, LPARAM lParam);
    void OnInPlaceListChosen();
    LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetCursorMessage(WPARAM wParam, LPARAM lParam);
    // The painting covers the whole client area: nothing to erase first.
    LRESULT OnEraseBackground(WPARAM, LPARAM) { return TRUE; }
    LRESULT OnSetFontMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetFontMessage(WPARAM wParam, LPARAM lParam);
    void PreSubclassWindow() override;
    DECLARE_MESSAGE_MAP()

private:
    friend class GridTestAccess;
    using Row = std::vector<CGridCellBase*>;

    static std::uint32_t SelectionKey(int row, int col) {
        return static_cast<std::uint32_t>(static_cast<std::uint16_t>(row)) |
               (static_cast<std::uint32_t>(static_cast<std::uint16_t>(col)) << 16);
    }
    void InitialiseGrid();
    void FillBackground(CDC& dc, const CRect& clip, const CRect& visible);
    void DrawScrollBars(CDC& dc);
    struct BarLayout {
        CRect whole, lineUp, track, thumb, lineDown;
    };
    bool BarLayoutOf(int bar, BarLayout* layout) const;
    void InvalidateBar(int bar);
    // Presses, drags and releases on the scroll bars; false when the point
    // (or the press being held) is not the bars' business.
    bool OnBarPress(CPoint point);
    bool OnBarMove(CPoint point);
    bool OnBarRelease();
    void OnBarRepeat();
    void SendBarCode(int bar, UINT code, int pos = 0);
    bool IsThumbDragged(int bar) const { return m_barPress.bar == bar && m_barPress.part == BarPart::Thumb; }
    void DrawCellAt(CDC& dc, int row, int col, const CRect& rect, BOOL erase);
    void SetScrollBarShown(int bar, bool shown);
    // Shows a standard cursor of the layer.
    static void SetStandardCursor(UINT id);
    bool MouseOverColumnResizeArea(CPoint point);
    bool MouseOverRowResizeArea(CPoint point);
    void ScrollLine(int bar, UINT code);
    void DrawTrackingLine(CDC& dc, const CRect& line);
    CGridCellBase* VirtualCell(int row, int col) const;
    int NextWidthColumn(int from, int step, int limit) const;
    int NextHeightRow(int from, int step, int limit) const;

    platform::ConnectionPoint* m_events = nullptr;
    BOOL m_virtualMode = FALSE;
    int m_gridLines = 3;
    BOOL m_modified = FALSE;
    BOOL m_listMode = FALSE;
    BOOL m_allowDraw = TRUE;
    // The whole control was invalidated and has not been painted since.
    std::atomic<bool> m_repaintDue{false};
    BOOL m_selectionEnabled = TRUE;
    UINT m_barState = 0;
    short m_rowCount = 0;
    short m_fixedRows = 0;
    short m_colCount = 0;
    short m_fixedCols = 0;
    std::vector<int> m_rowHeights;
    std::vector<int> m_colWidths;
    int m_scrollMax[2] = {0, 0};
    int m_scrollPage[2] = {0, 0};
    int m_scrollPos[2] = {0, 0};
    int m_trackPos[2] = {0, 0};
    BarHit m_barPress;   // the bar part held down
    CPoint m_barPoint;   // where the pointer is while it is held
    int m_thumbGrab = 0; // the press's distance from the thumb's start
    const CRuntimeClass* m_cellClass;
    CGridDefaultCell m_defaultNormal;
    CGridDefaultCell m_defaultFixedCol;
    CGridDefaultCell m_defaultFixedRow;
    CGridDefaultCell m_defaultCorner;
    std::unique_ptr<CImageList> m_imageList;
    std::vector<Row*> m_rows;
    GridMouseMode m_mouseMode = MOUSE_NOTHING;
    BOOL m_leftButtonDown = FALSE;
    CPoint m_clickDownPoint;
    CPoint m_lastMousePoint;
    CGridCellPos m_clickDownCell;
    CGridCellPos m_selectionStart;
    CGridCellPos m_focusCell;
    mutable CGridCellPos m_firstScrollable;
    UINT_PTR m_timerId = 0;
    int m_timerInterval = 25;
    int m_resizeCapture = 3;
    std::unordered_map<std::uint32_t, CGridCellPos> m_selected;
    std::unordered_map<std::uint32_t, CGridCellPos> m_previousSelected;
    int m_sortColumn = -1;
    GridCompareFunction m_compare = nullptr;
    bool m_windowInitialised = false;
    bool m_rowsBuilt = false;
    bool m_colsBuilt = false;
    bool m_initialising = false;
    bool m_sizing = false;
    COLORREF m_sysWindowText = 0;
    COLORREF m_sysWindow = 0;
    COLORREF m_sysFace = 0;
    COLORREF m_sysShadow = 0;
};

// The virtual-mode cell that CellAt hands out: one per process, refilled
// from the parent's answer at every call.
CGridCell& SharedVirtualCell();
