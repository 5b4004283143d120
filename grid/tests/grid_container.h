#pragma once

// A container of the grid as the panel is one, without a test framework (the
// tests and the benchmark share it): the module's path and class id, a host
// window that holds the control created by class id (events through its sink
// map, parent notifications recorded and answered as told, virtual cells
// answered), self-clearing VARIANTs and calls by dispatch id.
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"
#include "platform/os/tests/build_bin.h"
#include "platform/ui/draw/gdi_object.h"
#include "platform/ui/event_sink.h"
#include "platform/ui/message_map.h"
#include "platform/ui/wnd.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace grid_test {

inline constexpr CLSID kGridClass = {
    0xE9FF3815, 0x4BFB, 0x4FEB, {0xA8, 0x5E, 0xE0, 0xBB, 0xBE, 0x42, 0x9D, 0x77}};
inline constexpr UINT kGridId = 0xE900;

inline std::string ModulePath() {
    return platform::testing::BuildBin() + "/libgrid.so";
}

// The records the parent reads, as the grid sends them.
struct ViewNotify {
    NMHDR header;
    int row;
    int col;
};
struct ItemInfo {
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
struct DisplayInfo {
    NMHDR header;
    ItemInfo item;
};

// The window that holds the grid: it records the grid's events and parent
// notifications and answers them as a test says.
class GridHost : public CWnd {
public:
    std::vector<std::string> events;
    std::vector<int> notifications;
    std::map<int, LRESULT> answers;                       // by notification code
    std::function<CString(int row, int col)> virtualText; // -177 answers
    std::function<void(DisplayInfo&)> virtualAnswer;      // the whole -177 answer

    BOOL OnLeftButtonDown(short row, short col) { return Note("LeftButtonDown", {row, col}); }
    BOOL OnDoubleClick(short row, short col) { return Note("DoubleClick", {row, col}); }
    BOOL OnCheckBoxClicked(short row, short col, LONG value, LPCTSTR text);
    BOOL OnComboValueChanged(short row, short col, LPCTSTR text);
    BOOL OnRangeSelected(short r1, short c1, short r2, short c2) {
        return Note("RangeSelected", {r1, c1, r2, c2});
    }
    BOOL OnSetEdit(short row, short col) { return Note("OnSetEdit", {row, col}); }
    BOOL OnEndEdit(short row, short col) { return Note("OnEndEdit", {row, col}); }
    BOOL OnButtonClicked(short row, short col) { return Note("GridButtonClicked", {row, col}); }

    // Events of one name, in order.
    std::vector<std::string> EventsNamed(const std::string& name) const;

protected:
    LRESULT OnNotify(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    BOOL Note(const char* name, std::initializer_list<int> values);
};

// A VARIANT that clears itself.
struct Value {
    VARIANT v;
    Value() { VariantInit(&v); }
    ~Value() { VariantClear(&v); }
    Value(const Value& other) {
        VariantInit(&v);
        VariantCopy(&v, &other.v);
    }
    Value& operator=(const Value& other) {
        if (this != &other)
            VariantCopy(&v, &other.v);
        return *this;
    }
    int Int() const;
    CString Text() const { return v.vt == VT_BSTR && v.bstrVal != nullptr ? CString(v.bstrVal) : CString(); }
    std::vector<LONG> Array() const;
};

Value I2(int value);
Value I4(long value);
Value R8(double value);
Value Bool(bool value);
Value Str(const char16_t* text);
Value I2Ref(SHORT* place);

// Calls of a control's dispatch interface, arguments in their natural order.
class Driver {
public:
    explicit Driver(IDispatch* control) : m_control(control) {}
    HRESULT Call(DISPID id, std::vector<Value> args, Value* result = nullptr);
    HRESULT Put(DISPID id, const Value& value, std::vector<Value> index = {});
    Value Get(DISPID id, std::vector<Value> index = {});
    HRESULT LastResult() const { return m_last; }

private:
    IDispatch* m_control;
    HRESULT m_last = S_OK;
};

// Dispatch ids of the grid.
enum : DISPID {
    kRowCount = 1,
    kColumnCount = 2,
    kFixedRowCount = 3,
    kFixedColumnCount = 4,
    kGridBkColor = 5,
    kVirtualMode = 8,
    kGridLines = 9,
    kEditable = 10,
    kListMode = 11,
    kSingleRowSelection = 12,
    kSelectionEnabled = 14,
    kHeaderSort = 20,
    kHandleTabKey = 21,
    kTitleTips = 22,
    kSortColumn = 23,
    kSortAscending = 24,
    kTrackFocus = 25,
    kFrameFocus = 26,
    kAutoSizeStyle = 27,
    kHiddenColUnhide = 28,
    kColHideEnabled = 30,
    kGridLineColor = 32,
    kSetItemTextEx = 35,
    kSetCellType = 36,
    kAppendOption = 37,
    kSetImageListEx = 38,
    kSetImageEx = 39,
    kPrintEx = 40,
    kInsertRowEx = 41,
    kInsertColumnEx = 42,
    kDeleteRowEx = 43,
    kDeleteColumnEx = 44,
    kSetItemBkColorEx = 45,
    kSetItemTextColorEx = 46,
    kDeleteAllItemsEx = 47,
    kSaveEx = 48,
    kLoadEx = 49,
    kGetItemTextEx = 50,
    kGetItemDoubleEx = 51,
    kSetItemIntEx = 52,
    kGetItemIntEx = 53,
    kSetItemLongEx = 54,
    kGetItemLongEx = 55,
    kGetItemDateTimeEx = 56,
    kSetItemDoubleEx = 57,
    kSetItemDateTime = 58,
    kExpandToFitEx = 59,
    kClearEx = 60,
    kSetTextAlignment = 61,
    kAutoSizeColumnsEx = 62,
    kGetSelectedRowsEx = 63,
    kGetSelectedColsEx = 64,
    kSetCellEditableEx = 67,
    kSetColumnEditableEx = 68,
    kSetComboStyleEx = 70,
    kRedrawCellRange = 71,
    kGetCellRectangle = 72,
    kEnsureCellVisible = 73,
    kSelectCell = 74,
    kGetModifiedFlagEx = 75,
    kSetModifiedFlagEx = 76,
    kIsCellSelectedEx = 77,
    kRowHeight = 78,
    kColumnWidth = 79,
};

} // namespace grid_test
