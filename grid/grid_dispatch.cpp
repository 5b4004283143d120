// The members of the dispatch interface _DGrid, by dispatch id: 34
// properties, 43 methods, two indexed properties and the stock members
// (font, caption, about box).
#include "grid/grid_cell_combo.h"
#include "grid/grid_cell_datetime.h"
#include "grid/grid_cells_special.h"
#include "grid/grid_control.h"
#include "platform/com/safearray.h"
#include "platform/core/datetime.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

using platform::DispatchCall;
using platform::DispatchKind;
using platform::DispatchMember;
using platform::VT_BOOL_ANY;
using platform::VT_I2_REF;

namespace {

// The table carries the object as void*, so no compiler check backs this cast. Invoke passes its
// own this, a GridControl pointer, and only that exact type may come back here: the class has
// several bases, and a pointer to one of them turned into void* could hold another address.
GridControl& Object(void* object) {
    return *static_cast<GridControl*>(object);
}

CGridCtrl& Grid(void* object) {
    return Object(object).Grid();
}

// Gives a newly allocated BSTR, or null when memory runs out, which callers turn into
// E_OUTOFMEMORY. The length is passed along, so a zero character inside the text does not cut it
// short, and an empty text still gives a real BSTR of length 0.
BSTR NewString(const CString& text) {
    return SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
}

// The leading number of a text as the C library reads it.
std::wstring Wide(const CString& text) {
    // Nothing is parsed here: the text is copied into the wide string that wcstod and wcstol take.
    // GetItemDoubleEx, GetItemIntEx and GetItemLongEx then read as far as the number goes, so a
    // cell text of 12 kg yields 12, while an empty text or abc yields 0 without an error for the
    // caller.
    return std::wstring(text.Utf16().begin(), text.Utf16().end());
}

// A BOOL switch of the grid as a property that only stores.
#define GRID_SWITCH(dispid, name, member)                                                                    \
    DispatchMember {                                                                                         \
        name, dispid, DispatchKind::Property, {}, VT_BOOL_ANY,                                               \
            [](void* o, DispatchCall& c) -> HRESULT {                                                        \
                c.ReturnBool(Grid(o).member);                                                                \
                return S_OK;                                                                                 \
            },                                                                                               \
            [](void* o, DispatchCall& c) -> HRESULT {                                                        \
                Grid(o).member = c.Bool(0);                                                                  \
                Grid(o).SetModifiedFlag(TRUE);                                                               \
                return S_OK;                                                                                 \
            }                                                                                                \
    }

// Colours travel as VT_I4 with their bits unchanged, so CLR_DEFAULT, 0xFF000000, reads as
// -16777216 and can be put back as that number. The put only stores and sets the modified flag; it
// asks for no repaint.
#define GRID_COLOUR(dispid, name, member)                                                                    \
    DispatchMember {                                                                                         \
        name, dispid, DispatchKind::Property, {}, VT_I4,                                                     \
            [](void* o, DispatchCall& c) -> HRESULT {                                                        \
                c.ReturnI4(static_cast<LONG>(Grid(o).member));                                               \
                return S_OK;                                                                                 \
            },                                                                                               \
            [](void* o, DispatchCall& c) -> HRESULT {                                                        \
                Grid(o).member = static_cast<COLORREF>(c.I4(0));                                             \
                Grid(o).SetModifiedFlag(TRUE);                                                               \
                return S_OK;                                                                                 \
            }                                                                                                \
    }

// The body comes last and is variadic, because its commas would otherwise be split into further
// macro arguments. For the same reason a Types list with a comma in it must stand in parentheses,
// while Types{} and Types{VT_I2} need none. The body may use o and c, must return an HRESULT on
// each path, and fills the reading slot of the entry; the put slot stays null.
#define GRID_METHOD(dispid, name, params, result, ...)                                                       \
    DispatchMember {                                                                                         \
        name, dispid, DispatchKind::Method, params, result,                                                  \
            []([[maybe_unused]] void* o, [[maybe_unused]] DispatchCall& c) -> HRESULT { __VA_ARGS__ },       \
            nullptr                                                                                          \
    }

using Types = std::vector<VARTYPE>;
// Two shorts. They are a row and a column for the cell members, but a first place and a count for
// the members that insert or delete rows and columns.
const Types kCell = {VT_I2, VT_I2};

// The combo cell at a place; `mismatch` when a cell of another class is there.
CGridCellCombo* ComboAt(CGridCtrl& grid, int row, int col, bool& mismatch) {
    // In virtual mode no cell is looked up, so the result is null without a mismatch, and
    // AppendOption and SetComboStyleEx do nothing and return S_OK.
    CGridCellBase* cell = grid.IsVirtualMode() ? nullptr : grid.CellAt(row, col);
    auto* combo = dynamic_cast<CGridCellCombo*>(cell);
    // An empty place is no mismatch either. Only a cell that is there and is not a combo makes the
    // callers answer DISP_E_TYPEMISMATCH.
    mismatch = cell != nullptr && combo == nullptr;
    return combo;
}

// "%0.<decimals>lf" of the value; the number of decimals is the
// container's and is bounded here.
CString DecimalText(double value, int decimals) {
    // The largest double has 309 digits before the point; with a sign, the point, 30 decimals and
    // the terminator that makes 342 characters, so the buffer holds every value as long as the
    // limit of 30 stays.
    char buffer[512];
    // With 2 decimals 3.14159 becomes 3.14. A negative count is taken as 0 and gives 3, and 50 is
    // taken as 30. SetItemDoubleEx stores just this text, so the digits dropped here cannot be
    // read back from the cell.
    std::snprintf(buffer, sizeof buffer, "%0.*f", std::clamp(decimals, 0, 30), value);
    return CString(buffer);
}

HRESULT SetCellType(CGridCtrl& grid, int row, int col, int type) {
    // The cell is made a plain one before the type is looked at, so a number with no case below,
    // such as 5, leaves a plain text cell. If this first change is refused, the type is not tried
    // at all, and the caller still gets S_OK.
    if (!grid.SetCellClass(row, col, RUNTIME_CLASS(CGridCell))) {
        grid.InvalidateControl();
        return S_OK;
    }
    switch (type) {
    case 0:
        grid.SetCellClass(row, col, RUNTIME_CLASS(CGridCellCheck));
        break;
    case 1:
        // The static_cast holds only because SetCellClass has just reported success; without that
        // test CellAt could give null or a cell of another class.
        if (grid.SetCellClass(row, col, RUNTIME_CLASS(CGridCellCombo)))
            static_cast<CGridCellCombo*>(grid.CellAt(row, col))->SetStyle(CBS_DROPDOWN);
        break;
    case 2:
        grid.SetCellClass(row, col, RUNTIME_CLASS(CGridCellNumeric));
        break;
    case 3:
        // A date cell needs its style set up before it is drawn. The width of 100 applies to the
        // whole column, so cells above and below in that column change width too.
        if (grid.SetCellClass(row, col, RUNTIME_CLASS(CGridCellDateTime))) {
            static_cast<CGridCellDateTime*>(grid.CellAt(row, col))->InitStyle(DTS_SHORTDATEFORMAT);
            grid.SetColumnWidthAt(col, 100);
            grid.DrawCellNow(row, col);
        }
        break;
    case 4:
        grid.SetCellClass(row, col, RUNTIME_CLASS(CGridURLCell));
        break;
    case 6:
        grid.SetCellClass(row, col, RUNTIME_CLASS(CGridCellButton));
        break;
    default:
        break;
    }
    grid.InvalidateControl();
    return S_OK;
}

HRESULT GetItemDateTime(CGridCtrl& grid, DispatchCall& c) {
    CGridCellBase* cell = grid.CellAt(c.I2(0), c.I2(1));
    auto* dated = dynamic_cast<CGridCellDateTime*>(cell);
    // Three cases are told apart: a cell of another class is a type mismatch, a place without a
    // cell answers date 0, which is 30 December 1899, and a date cell goes on to have its time
    // converted.
    if (cell != nullptr && dated == nullptr)
        return DISP_E_TYPEMISMATCH;
    if (dated == nullptr) {
        c.ReturnDate(0);
        return S_OK;
    }
    platform::SystemTime fields;
    // The date is rebuilt from the fields year to second, so a fraction of a second is not carried
    // over. When the split fails, the fields have not been filled reliably, and a date made of
    // out-of-range values is used in their place.
    const bool split = CGridCellDateTime::SplitLocal(*dated->GetTime(), fields);
    const COleDateTime date = split ? COleDateTime(fields.wYear, fields.wMonth, fields.wDay, fields.wHour,
                                                   fields.wMinute, fields.wSecond)
                                    : COleDateTime(0, 0, 0, -1, -1, -1);
    c.ReturnDate(date.m_dt);
    return S_OK;
}

HRESULT SelectedLines(DispatchCall& c, const std::vector<LONG>& lines) {
    // The array has lower bound 0 and takes the list as it comes, with its closing 0. Rows 2 and 5
    // selected give the elements 2, 5, 0 and an upper bound of 2, and no selection gives a single
    // 0, so a script must not take the array's size for the number of selected lines.
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(lines.size()));
    if (array == nullptr)
        return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(lines.size()); ++i) {
        LONG value = lines[static_cast<std::size_t>(i)];
        SafeArrayPutElement(array, &i, &value);
    }
    VARIANT result;
    VariantInit(&result);
    // These flags must agree with the element type given to SafeArrayCreateVector, since the
    // receiver reads the elements by them.
    result.vt = VT_ARRAY | VT_I4;
    result.parray = array;
    c.ReturnVariant(result);
    return S_OK;
}

// Only the scrollable cells are touched: with 1 fixed row and 5 rows in all, a column call reaches
// rows 1 to 4 and leaves the heading as it was. The index that runs in the loop is ignored as an
// argument, and callers pass -1 for it.
void SetEditableLine(CGridCtrl& grid, int row, int col, BOOL editable, bool wholeColumn) {
    if (wholeColumn) {
        for (int r = grid.GetFixedRowCount(); r < grid.GetRowCount(); ++r)
            grid.SetCellEditable(r, col, editable);
    } else {
        for (int c = grid.GetFixedColumnCount(); c < grid.GetColumnCount(); ++c)
            grid.SetCellEditable(row, c, editable);
    }
}

// Draws the cells of the range at once; only cells of the grid can draw,
// so the walk keeps to them.
void RedrawRange(CGridCtrl& grid, int fromRow, int fromCol, int toRow, int toCol) {
    // In a grid of 10 rows and 5 columns, a range from (-1, 2) to (20, 20) is cut to rows 0 to 9
    // and columns 2 to 4. A range whose end lies before its start draws nothing, because the
    // corners are not swapped.
    toRow = std::min(toRow, grid.GetRowCount() - 1);
    toCol = std::min(toCol, grid.GetColumnCount() - 1);
    for (int row = std::max(fromRow, 0); row <= toRow; ++row)
        for (int col = std::max(fromCol, 0); col <= toCol; ++col)
            grid.DrawCellNow(row, col);
}

// Inserts at first, first + 1, ...; refused places are skipped, and a
// memory failure (the count did not grow past a valid place) ends the run.
void InsertLines(CGridCtrl& grid, int first, int count, bool rows) {
    // Each new line goes one place further on: first 3 and count 2 insert at 3 and then at 4, just
    // behind the one before. A count of 0 or less inserts nothing.
    for (int i = 0; i < count; ++i) {
        const int before = rows ? grid.GetRowCount() : grid.GetColumnCount();
        const int place = rows ? grid.InsertRowAt(u"", first + i)
                               : grid.InsertColumnAt(u"", DT_CENTER | DT_VCENTER | DT_SINGLELINE, first + i);
        const int after = rows ? grid.GetRowCount() : grid.GetColumnCount();
        // Both tests are needed. A negative place is a refusal, after which the next place is
        // still tried; a valid place with an unchanged count means the insertion failed, and going
        // on would only repeat that.
        if (place >= 0 && after == before)
            break;
    }
}

// A negative number lifts the limit for its direction: (-1, -1) empties the whole grid, (-1, 2)
// column 2 and (4, -1) row 4. The loops start at 0, so heading cells lose their texts too. The
// cells themselves stay, and the one repaint comes after the last text.
void ClearTexts(CGridCtrl& grid, int onlyRow, int onlyCol) {
    for (int row = 0; row < grid.GetRowCount(); ++row)
        for (int col = 0; col < grid.GetColumnCount(); ++col)
            if ((onlyRow < 0 || row == onlyRow) && (onlyCol < 0 || col == onlyCol))
                grid.SetCellText(row, col, u"");
    grid.InvalidateControl();
}

// An entry holds the name, the dispatch id, the kind, the parameter types, the type of the value
// or result, the function that reads or calls, and the one that puts. Arguments count from 0 in
// the order of the parameter types, and a put finds its new value after any index. Clients may
// have the ids compiled in, so a new member needs a new id and the existing ones must keep theirs.
// The functions capture nothing and reach their control through o alone.
std::vector<DispatchMember> Members() {
    std::vector<DispatchMember> members = {
        {"RowCount",
         1,
         DispatchKind::Property,
         {},
         VT_I2,
         [](void* o, DispatchCall& c) -> HRESULT {
             // The narrowing loses nothing, as the grid itself keeps this count in a short.
             c.ReturnI2(static_cast<SHORT>(Grid(o).GetRowCount()));
             return S_OK;
         },
         [](void* o, DispatchCall& c) -> HRESULT {
             // Refused before the grid is touched, so a negative count leaves the rows as they
             // were. Zero is let through.
             if (c.I2(0) < 0)
                 return E_INVALIDARG;
             Grid(o).PutRowCount(c.I2(0));
             return S_OK;
         }},
        {"ColumnCount",
         2,
         DispatchKind::Property,
         {},
         VT_I2,
         [](void* o, DispatchCall& c) -> HRESULT {
             c.ReturnI2(static_cast<SHORT>(Grid(o).GetColumnCount()));
             return S_OK;
         },
         [](void* o, DispatchCall& c) -> HRESULT {
             if (c.I2(0) < 0)
                 return E_INVALIDARG;
             Grid(o).PutColumnCount(c.I2(0));
             return S_OK;
         }},
        {"FixedRowCount",
         3,
         DispatchKind::Property,
         {},
         VT_I2,
         [](void* o, DispatchCall& c) -> HRESULT {
             c.ReturnI2(static_cast<SHORT>(Grid(o).GetFixedRowCount()));
             return S_OK;
         },
         [](void* o, DispatchCall& c) -> HRESULT {
             // Only the sign is checked here; a fixed count above the number of rows is passed on
             // for the grid to deal with.
             if (c.I2(0) < 0)
                 return E_INVALIDARG;
             Grid(o).PutFixedRowCount(c.I2(0));
             return S_OK;
         }},
        {"FixedColumnCount",
         4,
         DispatchKind::Property,
         {},
         VT_I2,
         [](void* o, DispatchCall& c) -> HRESULT {
             c.ReturnI2(static_cast<SHORT>(Grid(o).GetFixedColumnCount()));
             return S_OK;
         },
         [](void* o, DispatchCall& c) -> HRESULT {
             if (c.I2(0) < 0)
                 return E_INVALIDARG;
             Grid(o).PutFixedColumnCount(c.I2(0));
             return S_OK;
         }},
        GRID_COLOUR(5, "GridBkColor", m_gridBkColor),
        GRID_COLOUR(6, "TitleTipBackClr", m_titleTipBackColor),
        GRID_COLOUR(7, "TitleTipTextClr", m_titleTipTextColor),
        {"VirtualMode",
         8,
         DispatchKind::Property,
         {},
         VT_BOOL_ANY,
         [](void* o, DispatchCall& c) -> HRESULT {
             c.ReturnBool(Grid(o).IsVirtualMode());
             return S_OK;
         },
         [](void* o, DispatchCall& c) -> HRESULT {
             // GRID_SWITCH cannot serve here, because m_virtualMode is private and the change has
             // to go through SetVirtual. The same holds for the list mode, grid lines, selection
             // and sort column entries, each of which calls its own setter and then sets the
             // modified flag.
             Grid(o).SetVirtual(c.Bool(0));
             Grid(o).SetModifiedFlag(TRUE);
             return S_OK;
         }},
        {"GridLines",
         9,
         DispatchKind::Property,
         {},
         VT_I2,
         [](void* o, DispatchCall& c) -> HRESULT {
             c.ReturnI2(static_cast<SHORT>(Grid(o).GetGridLines()));
             return S_OK;
         },
         [](void* o, DispatchCall& c) -> HRESULT {
             Grid(o).SetGridLines(c.I2(0));
             Grid(o).SetModifiedFlag(TRUE);
             return S_OK;
         }},
        GRID_SWITCH(10, "Editable", m_editable),
        {"ListMode",
         11,
         DispatchKind::Property,
         {},
         VT_BOOL_ANY,
         [](void* o, DispatchCall& c) -> HRESULT {
             c.ReturnBool(Grid(o).GetListMode());
             return S_OK;
         },
         [](void* o, DispatchCall& c) -> HRESULT {
             Grid(o).SwitchListMode(c.Bool(0));
             Grid(o).SetModifiedFlag(TRUE);
             return S_OK;
         }},
        {"SingleRowSelection",
         12,
         DispatchKind::Property,
         {},
         VT_BOOL_ANY,
         [](void* o, DispatchCall& c) -> HRESULT {
             // The get combines the switch with the list mode, while the put stores it whatever
             // that mode is. With list mode off the property therefore reads FALSE even right
             // after TRUE was put, so a client cannot check its put by reading it back.
             c.ReturnBool(Grid(o).m_singleRowSelection & Grid(o).GetListMode());
             return S_OK;
         },
         [](void* o, DispatchCall& c) -> HRESULT {
             Grid(o).m_singleRowSelection = c.Bool(0);
             Grid(o).SetModifiedFlag(TRUE);
             return S_OK;
         }},
        GRID_SWITCH(13, "SingleColSelection", m_singleColSelection),
        {"SelectionEnabled",
         14,
         DispatchKind::Property,
         {},
         VT_BOOL_ANY,
         [](void* o, DispatchCall& c) -> HRESULT {
             c.ReturnBool(Grid(o).GetSelectionEnabled());
             return S_OK;
         },
         [](void* o, DispatchCall& c) -> HRESULT {
             Grid(o).SetSelectionEnabled(c.Bool(0));
             Grid(o).SetModifiedFlag(TRUE);
             return S_OK;
         }},
        GRID_SWITCH(15, "FixedColumnSelection", m_fixedColumnSelection),
        GRID_SWITCH(16, "FixedRowSelection", m_fixedRowSelection),
        GRID_SWITCH(17, "DragNDropEnabled", m_dragAndDrop),
        GRID_SWITCH(18, "RowResize", m_rowResize),
        GRID_SWITCH(19, "ColumnResize", m_columnResize),
        GRID_SWITCH(20, "HeaderSort", m_headerSort),
        GRID_SWITCH(21, "HandleTabKey", m_handleTabKey),
        GRID_SWITCH(22, "TitleTipsEnabled", m_titleTips),
        // The column index itself: -1 on a new control.
        {"SortColumn",
         23,
         DispatchKind::Property,
         {},
         VT_I4,
         [](void* o, DispatchCall& c) -> HRESULT {
             c.ReturnI4(Grid(o).GetSortColumn());
             return S_OK;
         },
         [](void* o, DispatchCall& c) -> HRESULT {
             Grid(o).SetSortedColumn(c.I4(0));
             Grid(o).SetModifiedFlag(TRUE);
             return S_OK;
         }},
        GRID_SWITCH(24, "SortAscending", m_sortAscending),
        GRID_SWITCH(25, "TrackfocusCell", m_trackFocusCell),
        GRID_SWITCH(26, "FrameFocusCell", m_frameFocusCell),
        {"AutoSizeStyle",
         27,
         DispatchKind::Property,
         {},
         VT_I2,
         [](void* o, DispatchCall& c) -> HRESULT {
             c.ReturnI2(static_cast<SHORT>(Grid(o).m_autoSizeStyle));
             return S_OK;
         },
         [](void* o, DispatchCall& c) -> HRESULT {
             Grid(o).m_autoSizeStyle = c.I2(0);
             Grid(o).SetModifiedFlag(TRUE);
             return S_OK;
         }},
        GRID_SWITCH(28, "HiddenColUnhide", m_hiddenColUnhide),
        GRID_SWITCH(29, "HiddenRowUnhide", m_hiddenRowUnhide),
        GRID_SWITCH(30, "ColHideEnabled", m_colHideEnabled),
        GRID_SWITCH(31, "RowHideEnabled", m_rowHideEnabled),
        GRID_COLOUR(32, "GridLineColor", m_gridLineColor),
        GRID_COLOUR(33, "FixedTextColor", m_fixedTextColor),
        GRID_COLOUR(34, "FixedBackColor", m_fixedBackColor),

        GRID_METHOD(35, "SetItemTextEx", (Types{VT_I2, VT_I2, VT_BSTR}), VT_EMPTY,
                    Grid(o).SetCellText(c.I2(0), c.I2(1), c.Str(2));
                    return S_OK;),
        GRID_METHOD(36, "SetCellType", (Types{VT_I2, VT_I2, VT_I2}), VT_EMPTY,
                    return SetCellType(Grid(o), c.I2(0), c.I2(1), c.I2(2));),
        GRID_METHOD(37, "AppendOption", (Types{VT_I2, VT_I2, VT_BSTR}), VT_EMPTY, bool mismatch = false;
                    CGridCellCombo* combo = ComboAt(Grid(o), c.I2(0), c.I2(1), mismatch);
                    if (combo != nullptr) combo->AddOption(c.Str(2));
                    return mismatch ? DISP_E_TYPEMISMATCH : S_OK;),
        GRID_METHOD(38, "SetImageListEx", (Types{VT_BSTR, VT_I2, VT_I2}), VT_EMPTY,
                    Grid(o).LoadImageList(c.Str(0), c.I2(1), c.I2(2));
                    return S_OK;),
        GRID_METHOD(39, "SetImageEx", (Types{VT_I2, VT_I2, VT_I2}), VT_EMPTY, CGridCtrl& grid = Grid(o);
                    const int index = c.I2(2); CImageList* list = grid.GetImageList();
                    if (index >= 0 && list != nullptr && index >= list->GetImageCount()) return S_OK;
                    if (grid.SetCellImage(c.I2(0), c.I2(1), index)) grid.InvalidateControl(); return S_OK;),
        GRID_METHOD(40, "PrintEx", Types{}, VT_EMPTY, return S_OK;),
        GRID_METHOD(41, "InsertRowEx", kCell, VT_EMPTY, InsertLines(Grid(o), c.I2(0), c.I2(1), true);
                    Grid(o).InvalidateControl(); return S_OK;),
        GRID_METHOD(42, "InsertColumnEx", kCell, VT_EMPTY, InsertLines(Grid(o), c.I2(0), c.I2(1), false);
                    Grid(o).InvalidateControl(); return S_OK;),
        GRID_METHOD(43, "DeleteRowEx", kCell, VT_EMPTY, Grid(o).DeleteRowsAt(c.I2(0), c.I2(1));
                    Grid(o).InvalidateControl(); return S_OK;),
        GRID_METHOD(44, "DeleteColumnEx", kCell, VT_EMPTY,
                    for (int i = 0; i < c.I2(1); ++i) Grid(o).DeleteColumnAt(c.I2(0));
                    Grid(o).InvalidateControl(); return S_OK;),
        GRID_METHOD(45, "SetItemBkColorEx", (Types{VT_I2, VT_I2, VT_I4}), VT_EMPTY,
                    // A cell already of that colour needs no repaint.
                    const bool changed =
                        Grid(o).SetCellBackColor(c.I2(0), c.I2(1), static_cast<COLORREF>(c.I4(2)));
                    if (changed) Grid(o).InvalidateControl(); return S_OK;),
        GRID_METHOD(46, "SetItemTextColorEx", (Types{VT_I2, VT_I2, VT_I4}), VT_EMPTY,
                    Grid(o).SetCellTextColor(c.I2(0), c.I2(1), static_cast<COLORREF>(c.I4(2)));
                    Grid(o).InvalidateControl(); return S_OK;),
        GRID_METHOD(47, "DeleteAllItemsEx", Types{}, VT_EMPTY, Grid(o).DeleteEverything(); return S_OK;),
        GRID_METHOD(48, "SaveEx", (Types{VT_BSTR, VT_I2}), VT_EMPTY, return S_OK;),
        GRID_METHOD(49, "LoadEx", (Types{VT_BSTR, VT_I2}), VT_EMPTY, return S_OK;),
        GRID_METHOD(50, "GetItemTextEx", kCell, VT_BSTR,
                    BSTR text = NewString(Grid(o).GetCellText(c.I2(0), c.I2(1)));
                    if (text == nullptr) return E_OUTOFMEMORY; c.ReturnBstr(text); return S_OK;),
        GRID_METHOD(51, "GetItemDoubleEx", kCell, VT_R8,
                    c.ReturnR8(std::wcstod(Wide(Grid(o).GetCellText(c.I2(0), c.I2(1))).c_str(), nullptr));
                    return S_OK;),
        GRID_METHOD(52, "SetItemIntEx", (Types{VT_I2, VT_I2, VT_I2}), VT_EMPTY, CString text;
                    text.Format(u"%d", static_cast<int>(c.I2(2)));
                    Grid(o).SetCellText(c.I2(0), c.I2(1), text); return S_OK;),
        GRID_METHOD(53, "GetItemIntEx", kCell, VT_I2,
                    c.ReturnI2(static_cast<SHORT>(
                        std::wcstol(Wide(Grid(o).GetCellText(c.I2(0), c.I2(1))).c_str(), nullptr, 10)));
                    return S_OK;),
        GRID_METHOD(54, "SetItemLongEx", (Types{VT_I2, VT_I2, VT_I4}), VT_EMPTY, CString text;
                    text.Format(u"%ld", static_cast<long>(c.I4(2)));
                    Grid(o).SetCellText(c.I2(0), c.I2(1), text); return S_OK;),
        GRID_METHOD(55, "GetItemLongEx", kCell, VT_I4,
                    c.ReturnI4(static_cast<LONG>(
                        std::wcstol(Wide(Grid(o).GetCellText(c.I2(0), c.I2(1))).c_str(), nullptr, 10)));
                    return S_OK;),
        GRID_METHOD(56, "GetItemDateTimeEx", kCell, VT_DATE, return GetItemDateTime(Grid(o), c);),
        GRID_METHOD(57, "SetItemDoubleEx", (Types{VT_I2, VT_I2, VT_R8, VT_I2}), VT_EMPTY,
                    Grid(o).SetCellText(c.I2(0), c.I2(1), DecimalText(c.R8(2), c.I2(3)));
                    return S_OK;),
        GRID_METHOD(58, "SetItemDateTime", (Types{VT_I2, VT_I2, VT_DATE, VT_BSTR}), VT_EMPTY, return S_OK;),
        GRID_METHOD(59, "ExpandToFitEx", Types{}, VT_EMPTY, Grid(o).StretchToFit(TRUE);
                    Grid(o).InvalidateControl(); return S_OK;),
        GRID_METHOD(60, "ClearEx", Types{}, VT_EMPTY, ClearTexts(Grid(o), -1, -1); return S_OK;),
        GRID_METHOD(61, "SetTextAlignment", (Types{VT_I4, VT_I4, VT_I2}), VT_EMPTY, CGridCtrl& grid = Grid(o);
                    const int row = c.I4(0); const int col = c.I4(1); const int style = c.I2(2);
                    if (style == 1 || style == 2) grid.SetCellFormat(
                        row, col, grid.GetCellFormat(row, col) | (style == 1 ? DT_CENTER : DT_RIGHT));
                    return S_OK;),
        GRID_METHOD(62, "AutoSizeColumnsEx", Types{VT_I2}, VT_EMPTY, Grid(o).AutoFitColumns(c.I2(0));
                    return S_OK;),
        GRID_METHOD(63, "GetSelectedRowsEx", Types{}, VT_VARIANT,
                    return SelectedLines(c, Grid(o).SelectedRowsList());),
        GRID_METHOD(64, "GetSelectedColsEx", Types{}, VT_VARIANT,
                    return SelectedLines(c, Grid(o).SelectedColsList());),
        GRID_METHOD(65, "ClearColEx", Types{VT_I2}, VT_EMPTY, ClearTexts(Grid(o), -1, c.I2(0)); return S_OK;),
        GRID_METHOD(66, "ClearRowEx", Types{VT_I2}, VT_EMPTY, ClearTexts(Grid(o), c.I2(0), -1); return S_OK;),
        GRID_METHOD(67, "SetCellEditableEx", (Types{VT_I2, VT_I2, VT_BOOL_ANY}), VT_EMPTY,
                    Grid(o).SetCellEditable(c.I2(0), c.I2(1), c.Bool(2));
                    return S_OK;),
        GRID_METHOD(68, "SetColumnEditableEx", (Types{VT_I2, VT_BOOL_ANY}), VT_EMPTY,
                    SetEditableLine(Grid(o), -1, c.I2(0), c.Bool(1), true);
                    return S_OK;),
        GRID_METHOD(69, "SetRowEditableEx", (Types{VT_I2, VT_BOOL_ANY}), VT_EMPTY,
                    SetEditableLine(Grid(o), c.I2(0), -1, c.Bool(1), false);
                    return S_OK;),
        GRID_METHOD(70, "SetComboStyleEx", (Types{VT_I2, VT_I2, VT_I2}), VT_EMPTY, bool mismatch = false;
                    CGridCellCombo* combo = ComboAt(Grid(o), c.I2(0), c.I2(1), mismatch);
                    if (combo != nullptr) combo->SetStyle(static_cast<DWORD>(c.I2(2)));
                    return mismatch ? DISP_E_TYPEMISMATCH : S_OK;),
        GRID_METHOD(71, "RedrawCellRange", (Types{VT_I2, VT_I2, VT_I2, VT_I2}), VT_EMPTY,
                    RedrawRange(Grid(o), c.I2(0), c.I2(1), c.I2(2), c.I2(3));
                    return S_OK;),
        GRID_METHOD(
            72, "GetCellRectangle", (Types{VT_I2, VT_I2, VT_I2_REF, VT_I2_REF, VT_I2_REF, VT_I2_REF}),
            VT_BOOL, SHORT * out[] = {c.I2Ref(2), c.I2Ref(3), c.I2Ref(4), c.I2Ref(5)};
            for (SHORT* place
                 : out) if (place == nullptr) {
                // All four references are checked before any is written, so with one missing the
                // others keep their values and the answer is FALSE. With all present, a cell
                // without bounds sets the four to 0. Otherwise they receive left, top, width and
                // height: bounds from (10, 20) to (90, 40) give 10, 20, 80 and 20.
                c.ReturnBool(FALSE);
                return S_OK;
            } CRect bounds;
            const bool found = Grid(o).CellBounds(c.I2(0), c.I2(1), &bounds) != FALSE;
            const LONG values[] = {bounds.left, bounds.top, bounds.right - bounds.left,
                                   bounds.bottom - bounds.top};
            for (int i = 0; i < 4; ++i) * out[i] = found ? static_cast<SHORT>(values[i]) : 0;
            c.ReturnBool(found); return S_OK;),
        GRID_METHOD(73, "EnsureCellVisible", kCell, VT_BOOL, Grid(o).ScrollCellIntoView(c.I2(0), c.I2(1));
                    c.ReturnBool(TRUE); return S_OK;),
        GRID_METHOD(74, "SelectCell", kCell, VT_BOOL, c.ReturnBool(Grid(o).SelectCell(c.I2(0), c.I2(1)));
                    return S_OK;),
        GRID_METHOD(75, "GetModifiedFlagEx", Types{}, VT_BOOL, c.ReturnBool(Grid(o).GetModifiedFlag());
                    return S_OK;),
        GRID_METHOD(76, "SetModifiedFlagEx", Types{VT_BOOL_ANY}, VT_EMPTY, Grid(o).SetModifiedFlag(c.Bool(0));
                    return S_OK;),
        GRID_METHOD(77, "IsCellSelectedEx", kCell, VT_BOOL,
                    c.ReturnBool(Grid(o).IsCellSelected(c.I2(0), c.I2(1)));
                    return S_OK;),
        {"RowHeight", 78, DispatchKind::Property, Types{VT_I2}, VT_I2,
         [](void* o, DispatchCall& c) -> HRESULT {
             c.ReturnI2(static_cast<SHORT>(Grid(o).RowHeightAt(c.I2(0))));
             return S_OK;
         },
         [](void* o, DispatchCall& c) -> HRESULT {
             // The row comes first and the new height second, so setting RowHeight(3) to 40
             // arrives as 3 and 40. The repaint depends on the grid accepting the height, but the
             // modified flag is set in either case.
             if (Grid(o).SetRowHeightAt(c.I2(0), c.I2(1)))
                 Grid(o).InvalidateControl();
             Grid(o).SetModifiedFlag(TRUE);
             return S_OK;
         }},
        {"ColumnWidth", 79, DispatchKind::Property, Types{VT_I2}, VT_I2,
         [](void* o, DispatchCall& c) -> HRESULT {
             c.ReturnI2(static_cast<SHORT>(Grid(o).ColumnWidthAt(c.I2(0))));
             return S_OK;
         },
         [](void* o, DispatchCall& c) -> HRESULT {
             // The arguments come as for RowHeight: column, then width. A width the grid does not
             // take costs no repaint.
             if (Grid(o).SetColumnWidthAt(c.I2(0), c.I2(1)))
                 Grid(o).InvalidateControl();
             Grid(o).SetModifiedFlag(TRUE);
             return S_OK;
         }},
        {"Caption",
         DISPID_CAPTION,
         DispatchKind::Property,
         {},
         VT_BSTR,
         [](void* o, DispatchCall& c) -> HRESULT {
             // The caption belongs to the control object, not to the grid window, and each get
             // makes a fresh string from it.
             BSTR text = NewString(Object(o).Caption());
             if (text == nullptr)
                 return E_OUTOFMEMORY;
             c.ReturnBstr(text);
             return S_OK;
         },
         [](void* o, DispatchCall& c) -> HRESULT {
             // Only the string changes: the put neither repaints nor sets the grid's modified
             // flag.
             Object(o).Caption() = c.Str(0);
             return S_OK;
         }},
        {"Font",
         DISPID_FONT,
         DispatchKind::Property,
         {},
         VT_DISPATCH,
         [](void* o, DispatchCall& c) -> HRESULT {
             // The control can live without a stock font when making it failed at construction;
             // get and put then both report the lack of memory.
             if (Object(o).Font() == nullptr)
                 return E_OUTOFMEMORY;
             // This is the control's own font object, not a snapshot, so a client that changes it
             // sets off the redraw handler installed by the constructor.
             c.ReturnDispatch(Object(o).Font());
             return S_OK;
         },
         // The font put is copied into the stock font, which stays the
         // control's own.
         [](void* o, DispatchCall& c) -> HRESULT {
             if (Object(o).Font() == nullptr)
                 return E_OUTOFMEMORY;
             // The outcome of the copy is the outcome of the put, so a source that cannot be
             // copied is reported to the caller.
             return Object(o).Font()->CopyFrom(c.Dispatch(0));
         }},
        GRID_METHOD(DISPID_ABOUTBOX, "AboutBox", Types{}, VT_EMPTY, ShowGridAboutBox(Grid(o).GetParent());
                    return S_OK;),
    };
    return members;
}

} // namespace

const platform::DispatchTable& GridControl::Table() {
    // The table is built at the first call and then shared by all controls, which works because
    // its entries hold no state of a particular one. The language guards this first construction
    // against concurrent callers. Members() reads kCell, which is itself set up during program
    // start, so Table() must not be called from the static initialisers of another source file,
    // where kCell may still be empty.
    static const platform::DispatchTable table(Members());
    return table;
}
