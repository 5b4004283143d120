#pragma once

// The grid's small value types: cell state bits, positions and ranges, the
// item record, and the records of the notifications it sends its parent.
#include "platform/ui/draw/gdi_object.h"
#include "platform/ui/message_map.h"

inline constexpr UINT GRID_CELL_FOCUSED = 0x01;
inline constexpr UINT GRID_CELL_SELECTED = 0x02;
inline constexpr UINT GRID_CELL_DROP_TARGET = 0x04;
inline constexpr UINT GRID_CELL_READONLY = 0x08;
inline constexpr UINT GRID_CELL_FIXED = 0x10;
inline constexpr UINT GRID_CELL_FIXED_ROW = 0x20;
inline constexpr UINT GRID_CELL_FIXED_COL = 0x40;
inline constexpr UINT GRID_CELL_MODIFIED = 0x80;

// The control id of every in-place editor, and the end-of-edit code.
inline constexpr UINT GRID_INPLACE_CONTROL_ID = 8;
inline constexpr int LVN_ENDLABELEDITW = -176;

// The key that starts an edit by the left mouse button (and by F2).
inline constexpr UINT GRID_EDIT_BY_MOUSE = 1;
inline constexpr UINT VK_F2 = 0x71;

// Codes of the parent notifications.
inline constexpr int GVN_SELCHANGING = -100;
inline constexpr int GVN_SELCHANGED = -101;
inline constexpr int NM_CLICK = -2;
inline constexpr int NM_DBLCLK = -3;
inline constexpr int GVN_BEGINLABELEDIT = -175;
inline constexpr int GVN_ENDLABELEDIT = -176;
inline constexpr int GVN_GETDISPINFO = -177;
inline constexpr int GVN_ODCACHEHINT = -113;

// Item record mask bits.
inline constexpr UINT GVIF_TEXT = 0x1;
inline constexpr UINT GVIF_IMAGE = 0x2;
inline constexpr UINT GVIF_PARAM = 0x4;
inline constexpr UINT GVIF_STATE = 0x8;
inline constexpr UINT GVIF_BKCLR = 0x10;
inline constexpr UINT GVIF_FGCLR = 0x20;
inline constexpr UINT GVIF_FORMAT = 0x40;
inline constexpr UINT GVIF_FONT = 0x80;
inline constexpr UINT GVIF_MARGIN = 0x100;
inline constexpr UINT GVIF_ALL = 0x1FF;

struct CGridCellPos {
    int row = -1;
    int col = -1;
    CGridCellPos() = default;
    CGridCellPos(int r, int c) : row(r), col(c) {}
    bool IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const CGridCellPos& other) const = default;
};

struct CGridCellSpan {
    int minRow = -1;
    int minCol = -1;
    int maxRow = -1;
    int maxCol = -1;
    CGridCellSpan() = default;
    CGridCellSpan(int r1, int c1, int r2, int c2) : minRow(r1), minCol(c1), maxRow(r2), maxCol(c2) {}
    bool IsValid() const {
        return minRow >= 0 && minCol >= 0 && maxRow >= 0 && maxCol >= 0 && maxRow >= minRow &&
               maxCol >= minCol;
    }
    bool Contains(int row, int col) const {
        return row >= minRow && row <= maxRow && col >= minCol && col <= maxCol;
    }
};

struct GridItemInfo {
    int row = 0;
    int col = 0;
    UINT mask = 0;
    UINT state = 0;
    DWORD format = 0;
    int image = -1;
    COLORREF backColor = 0;
    COLORREF textColor = 0;
    LPARAM data = 0;
    UINT margin = 0;
    LOGFONT font;
    CString text;
};

struct GridEditNotify {
    NMHDR header;
    GridItemInfo item;
};

struct GridViewNotify {
    NMHDR header;
    int row = -1;
    int col = -1;
};

struct GridRangeHint {
    NMHDR header;
    CGridCellSpan range;
};

struct GridDisplayInfo {
    NMHDR header;
    GridItemInfo item;
};
