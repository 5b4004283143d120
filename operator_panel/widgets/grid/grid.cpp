/*
 * Turns typed C++ calls into IDispatch calls on the grid control. The members pack their arguments
 * into VARIANTs with the small helpers and hand them to Call, Method or Put, which release those
 * arguments whether or not the control answers. A result comes back as a VARIANT that TakeNumber,
 * TakeBool or the receiving member converts and clears, so a missing control reads as 0, FALSE or
 * empty text. The free functions at the end combine these members for whole lists of rows and find
 * the place for a control in a dialog.
 */
#include "operator_panel/widgets/grid/grid.h"

#include "platform/com/bstr.h"
#include "platform/com/connection_point.h"
#include "platform/com/safearray.h"

#include <algorithm>
#include <utility>

namespace {

// Dispatch ids of the grid's properties and methods that the panel calls.
enum : DISPID {
    // The numbers are the control's own, so a changed value would call a different member or none.
    kRowCount = 1,
    kColumnCount = 2,
    kFixedRowCount = 3,
    kFixedColumnCount = 4,
    kTitleTipBackClr = 6,
    kTitleTipTextClr = 7,
    kEditable = 10,
    kSingleRowSelection = 12,
    kRowResize = 18,
    kHiddenColUnhide = 28,
    kColHideEnabled = 30,
    kSetItemTextEx = 0x23,
    kSetCellType = 0x24,
    kAppendOption = 0x25,
    kSetImageListEx = 0x26,
    kSetImageEx = 0x27,
    kInsertRowEx = 0x29,
    kDeleteRowEx = 0x2B,
    kSetItemBkColorEx = 0x2D,
    kSetItemTextColorEx = 0x2E,
    kGetItemTextEx = 0x32,
    kSetItemIntEx = 0x34,
    kGetItemIntEx = 0x35,
    kSetItemDoubleEx = 0x39,
    kSetTextAlignment = 0x3D,
    kAutoSizeColumnsEx = 0x3E,
    kGetSelectedRowsEx = 0x3F,
    kSetCellEditableEx = 0x43,
    kSetColumnEditableEx = 0x44,
    kSetRowEditableEx = 0x45,
    kSetComboStyleEx = 0x46,
    kRedrawCellRange = 0x47,
    kGetCellRectangle = 0x48,
    kEnsureCellVisible = 0x49,
    kGetModifiedFlagEx = 0x4B,
    kSetModifiedFlagEx = 0x4C,
    kIsCellSelectedEx = 0x4D,
    // This id and the next are properties with an index: Put sends the row or column along with
    // the new size.
    kRowHeight = 0x4E,
    kColumnWidth = 0x4F,
};

// Goes with every call to a method, also one that returns a value such as GetItemTextEx; kGet is
// for reading properties.
constexpr WORD kMethod = DISPATCH_METHOD;
constexpr WORD kGet = DISPATCH_PROPERTYGET;

using platform::VariantI2;
using platform::VariantI4;

VARIANT Color(COLORREF value) {
    return VariantI4(static_cast<LONG>(value));
}

VARIANT R8(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

// Automation's true is -1, not 1, so any nonzero BOOL is mapped to VARIANT_TRUE instead of being
// copied.
VARIANT Bool(BOOL value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// The variant owns the new string, which is freed when Call clears its arguments. A null text is
// sent as an empty string.
VARIANT Text(LPCTSTR text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text == nullptr ? u"" : text);
    return v;
}

// The variant only points at the caller's short, which must outlive the call. Clearing such a
// variant leaves the short alone.
VARIANT I2Ref(short* place) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I2 | VT_BYREF;
    v.piVal = place;
    return v;
}

// The result converted to a 32-bit number and cleared; 0 when it has none.
long TakeNumber(VARIANT result) {
    VARIANT converted;
    VariantInit(&converted);
    // An empty variant converts to 0 as well, so a refused call and a result that is no number
    // read alike.
    const long value = SUCCEEDED(VariantChangeType(&converted, &result, 0, VT_I4)) ? converted.lVal : 0;
    VariantClear(&converted);
    VariantClear(&result);
    return value;
}

// Compares with 0 because VARIANT_TRUE arrives here as -1.
BOOL TakeBool(VARIANT result) {
    return TakeNumber(result) != 0 ? TRUE : FALSE;
}

} // namespace

BOOL CGrid::Create(LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(CLSID_GridCtrl, windowName, style, rect, parent, id);
}

// Takes over the arguments and clears them before returning, so a caller must not use or clear
// them afterwards. The result belongs to the caller, who has to clear it.
VARIANT CGrid::Call(DISPID id, WORD flags, std::vector<VARIANT> args) const {
    VARIANT result;
    VariantInit(&result);
    if (IDispatch* control = GetControlDispatch(); control != nullptr) {
        // The interface takes the last argument first.
        std::reverse(args.begin(), args.end());
        // After the reversal, row 2, column 3 and a text lie in the array as text, 3, 2. No
        // argument is named.
        DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        if (FAILED(control->Invoke(id, IID_NULL, 0, flags, &params, &result, nullptr, nullptr)))
            VariantClear(&result);
    }
    // Stands outside the test for the control, so strings made by Text are freed even when nothing
    // was called.
    for (VARIANT& arg : args)
        VariantClear(&arg);
    return result;
}

// The result is still cleared, since it could hold a string or another resource.
void CGrid::Method(DISPID id, std::vector<VARIANT> args) {
    VARIANT ignored = Call(id, kMethod, std::move(args));
    VariantClear(&ignored);
}

// Writes a property. The new value goes first and the index follows in reverse: SetColumnWidth(4,
// 80) sends 80, 4. Like Call, it uses up its arguments.
void CGrid::Put(DISPID id, std::vector<VARIANT> index, VARIANT value) {
    if (IDispatch* control = GetControlDispatch(); control != nullptr) {
        std::vector<VARIANT> reversed{value};
        reversed.insert(reversed.end(), index.rbegin(), index.rend());
        // A property put must name its value with this id. The one named argument refers to the
        // first array element, which is why the value leads.
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params{reversed.data(), &named, static_cast<UINT>(reversed.size()), 1};
        control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    }
    // The array above holds plain copies of these variants that share their strings. Only the
    // originals are cleared, as clearing both would free a string twice.
    VariantClear(&value);
    for (VARIANT& arg : index)
        VariantClear(&arg);
}

int CGrid::GetRowCount() const {
    return static_cast<short>(TakeNumber(Call(kRowCount, kGet, {})));
}

void CGrid::SetRowCount(short rows) {
    Put(kRowCount, {}, VariantI2(rows));
}

int CGrid::GetColumnCount() const {
    return static_cast<short>(TakeNumber(Call(kColumnCount, kGet, {})));
}

void CGrid::SetColumnCount(short columns) {
    Put(kColumnCount, {}, VariantI2(columns));
}

void CGrid::SetFixedRowCount(short rows) {
    Put(kFixedRowCount, {}, VariantI2(rows));
}

void CGrid::SetFixedColumnCount(short columns) {
    Put(kFixedColumnCount, {}, VariantI2(columns));
}

void CGrid::SetTitleTipBackClr(COLORREF color) {
    Put(kTitleTipBackClr, {}, Color(color));
}

void CGrid::SetTitleTipTextClr(COLORREF color) {
    Put(kTitleTipTextClr, {}, Color(color));
}

void CGrid::SetEditable(BOOL editable) {
    Put(kEditable, {}, Bool(editable));
}

void CGrid::SetSingleRowSelection(BOOL single) {
    Put(kSingleRowSelection, {}, Bool(single));
}

void CGrid::SetRowResize(BOOL resize) {
    Put(kRowResize, {}, Bool(resize));
}

void CGrid::SetHiddenColUnhide(BOOL unhide) {
    Put(kHiddenColUnhide, {}, Bool(unhide));
}

void CGrid::SetColHideEnabled(BOOL enabled) {
    Put(kColHideEnabled, {}, Bool(enabled));
}

void CGrid::SetRowHeight(short row, short height) {
    Put(kRowHeight, {VariantI2(row)}, VariantI2(height));
}

void CGrid::SetColumnWidth(short column, short width) {
    Put(kColumnWidth, {VariantI2(column)}, VariantI2(width));
}

short CGrid::GetColumnWidth(short column) const {
    return static_cast<short>(TakeNumber(Call(kColumnWidth, kGet, {VariantI2(column)})));
}

void CGrid::AutoSizeColumnsEx(short sizeStyle) {
    Method(kAutoSizeColumnsEx, {VariantI2(sizeStyle)});
}

void CGrid::SetItemTextEx(short row, short column, LPCTSTR text) {
    Method(kSetItemTextEx, {VariantI2(row), VariantI2(column), Text(text)});
}

void CGrid::SetCellType(short row, short column, short type) {
    Method(kSetCellType, {VariantI2(row), VariantI2(column), VariantI2(type)});
}

void CGrid::AppendOption(short row, short column, LPCTSTR option) {
    Method(kAppendOption, {VariantI2(row), VariantI2(column), Text(option)});
}

void CGrid::SetImageListEx(LPCTSTR bitmapFile, short width, short height) {
    Method(kSetImageListEx, {Text(bitmapFile), VariantI2(width), VariantI2(height)});
}

void CGrid::SetImageEx(short row, short column, short image) {
    Method(kSetImageEx, {VariantI2(row), VariantI2(column), VariantI2(image)});
}

void CGrid::InsertRowEx(short row, short count) {
    Method(kInsertRowEx, {VariantI2(row), VariantI2(count)});
}

void CGrid::DeleteRowEx(short row, short count) {
    Method(kDeleteRowEx, {VariantI2(row), VariantI2(count)});
}

void CGrid::SetItemBkColorEx(short row, short column, COLORREF color) {
    Method(kSetItemBkColorEx, {VariantI2(row), VariantI2(column), Color(color)});
}

void CGrid::SetItemTextColorEx(short row, short column, COLORREF color) {
    Method(kSetItemTextColorEx, {VariantI2(row), VariantI2(column), Color(color)});
}

CString CGrid::GetItemTextEx(short row, short column) const {
    VARIANT result = Call(kGetItemTextEx, kMethod, {VariantI2(row), VariantI2(column)});
    // The text is copied before the variant is cleared, because clearing frees the control's
    // string. A result of another type gives an empty text.
    CString text = result.vt == VT_BSTR && result.bstrVal != nullptr ? CString(result.bstrVal) : CString();
    VariantClear(&result);
    return text;
}

void CGrid::SetItemIntEx(short row, short column, short value) {
    Method(kSetItemIntEx, {VariantI2(row), VariantI2(column), VariantI2(value)});
}

short CGrid::GetItemIntEx(short row, short column) const {
    return static_cast<short>(TakeNumber(Call(kGetItemIntEx, kMethod, {VariantI2(row), VariantI2(column)})));
}

void CGrid::SetItemDoubleEx(short row, short column, double value, short decimals) {
    Method(kSetItemDoubleEx, {VariantI2(row), VariantI2(column), R8(value), VariantI2(decimals)});
}

// Row and column travel as 32-bit numbers here, unlike the 16-bit ones of the other cell methods.
void CGrid::SetTextAlignment(long row, long column, short alignment) {
    Method(kSetTextAlignment, {VariantI4(row), VariantI4(column), VariantI2(alignment)});
}

VARIANT CGrid::GetSelectedRowsEx() const {
    return Call(kGetSelectedRowsEx, kMethod, {});
}

void CGrid::SetCellEditableEx(short row, short column, BOOL editable) {
    Method(kSetCellEditableEx, {VariantI2(row), VariantI2(column), Bool(editable)});
}

void CGrid::SetColumnEditableEx(short column, BOOL editable) {
    Method(kSetColumnEditableEx, {VariantI2(column), Bool(editable)});
}

void CGrid::SetRowEditableEx(short row, BOOL editable) {
    Method(kSetRowEditableEx, {VariantI2(row), Bool(editable)});
}

void CGrid::SetComboStyleEx(short row, short column, short style) {
    Method(kSetComboStyleEx, {VariantI2(row), VariantI2(column), VariantI2(style)});
}

void CGrid::RedrawCellRange(short firstRow, short firstColumn, short lastRow, short lastColumn) {
    Method(kRedrawCellRange,
           {VariantI2(firstRow), VariantI2(firstColumn), VariantI2(lastRow), VariantI2(lastColumn)});
}

BOOL CGrid::GetCellRectangle(short row, short column, short* x, short* y, short* width, short* height) const {
    // The control writes through references into these four shorts. The call is finished in its
    // own statement before they are read below.
    short place[4] = {0, 0, 0, 0};
    const BOOL visible = TakeBool(Call(kGetCellRectangle, kMethod,
                                       {VariantI2(row), VariantI2(column), I2Ref(&place[0]), I2Ref(&place[1]),
                                        I2Ref(&place[2]), I2Ref(&place[3])}));
    short* out[4] = {x, y, width, height};
    // A caller may pass null for a part it does not need. For a hidden cell the zeros replace
    // whatever the control wrote.
    for (int i = 0; i < 4; ++i)
        if (out[i] != nullptr)
            *out[i] = visible ? place[i] : short{0};
    return visible;
}

BOOL CGrid::EnsureCellVisible(short row, short column) {
    return TakeBool(Call(kEnsureCellVisible, kMethod, {VariantI2(row), VariantI2(column)}));
}

BOOL CGrid::GetModifiedFlagEx() const {
    return TakeBool(Call(kGetModifiedFlagEx, kMethod, {}));
}

void CGrid::SetModifiedFlagEx(BOOL modified) {
    Method(kSetModifiedFlagEx, {Bool(modified)});
}

BOOL CGrid::IsCellSelectedEx(short row, short column) const {
    return TakeBool(Call(kIsCellSelectedEx, kMethod, {VariantI2(row), VariantI2(column)}));
}

std::vector<int> SelectedGridRows(const CGrid& grid) {
    VARIANT rows = grid.GetSelectedRowsEx();
    std::vector<int> selected;
    // Only an array of 32-bit numbers is read; any other result, such as the empty one of a
    // missing control, gives an empty list.
    if (rows.vt == (VT_ARRAY | VT_I4) && rows.parray != nullptr) {
        // Both bounds start at 0, so if neither can be read the loop does not run. With bounds 0
        // and 2 it reads elements 0 and 1.
        LONG low = 0;
        LONG high = 0;
        SafeArrayGetLBound(rows.parray, 1, &low);
        SafeArrayGetUBound(rows.parray, 1, &high);
        // The upper bound is the number of rows: the last element is spare.
        for (LONG i = low; i < high; ++i) {
            LONG row = 0;
            if (SUCCEEDED(SafeArrayGetElement(rows.parray, &i, &row)))
                selected.push_back(static_cast<int>(row));
        }
    }
    // Also destroys the array, so the rows must have been copied out by now.
    VariantClear(&rows);
    return selected;
}

// With 10 rows it deletes 9 from row 1 on, which leaves row 0 as the heading, and then sets the
// count to 1.
void ClearGridRows(CGrid& grid) {
    grid.DeleteRowEx(1, static_cast<short>(grid.GetRowCount() - 1));
    grid.SetRowCount(1);
}

CRect PlaceholderRect(CWnd& dialog, UINT placeholderId) {
    CRect place;
    if (CWnd* placeholder = dialog.GetDlgItem(placeholderId)) {
        // The window rectangle is in screen coordinates, while a child control is created in the
        // dialog's client coordinates.
        placeholder->GetWindowRect(&place);
        dialog.ScreenToClient(&place);
    }
    return place;
}
