/*
 * Hosts a grid control for the tests and drives it through IDispatch. GridHost is the parent
 * window: it turns the control's events into lines of text, collects notification codes, and
 * replies with what the test has put into answers, virtualAnswer or virtualText. Driver sends
 * calls and property changes the other way, with arguments wrapped in Value by helpers such as I2
 * and Str, and keeps the latest HRESULT in m_last.
 */
#include "grid_container.h"

namespace grid_test {
namespace {

// Gives the name, a space and the numbers parted by commas: "CheckBoxClicked" with 2, 3 and 1
// becomes "CheckBoxClicked 2,3,1".
std::string Join(const char* name, std::initializer_list<int> values) {
    std::string text = name;
    const char* separator = " ";
    for (int value : values) {
        text += separator + std::to_string(value);
        separator = ",";
    }
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(GridHost, CWnd)
ON_MESSAGE(WM_NOTIFY, OnNotify)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(GridHost, CWnd)
ON_EVENT(GridHost, kGridId, 1, OnLeftButtonDown, VTS_I2 VTS_I2)
ON_EVENT(GridHost, kGridId, 3, OnDoubleClick, VTS_I2 VTS_I2)
ON_EVENT(GridHost, kGridId, 4, OnCheckBoxClicked, VTS_I2 VTS_I2 VTS_I4 VTS_BSTR)
ON_EVENT(GridHost, kGridId, 7, OnComboValueChanged, VTS_I2 VTS_I2 VTS_BSTR)
ON_EVENT(GridHost, kGridId, 8, OnRangeSelected, VTS_I2 VTS_I2 VTS_I2 VTS_I2)
ON_EVENT(GridHost, kGridId, 9, OnSetEdit, VTS_I2 VTS_I2)
ON_EVENT(GridHost, kGridId, 10, OnEndEdit, VTS_I2 VTS_I2)
ON_EVENT(GridHost, kGridId, 11, OnButtonClicked, VTS_I2 VTS_I2)
END_EVENTSINK_MAP()

BOOL GridHost::Note(const char* name, std::initializer_list<int> values) {
    events.push_back(Join(name, values));
    return TRUE;
}

BOOL GridHost::OnCheckBoxClicked(short row, short col, LONG value, LPCTSTR text) {
    events.push_back(Join("CheckBoxClicked", {row, col, value}) + " " + CString(text).ToUtf8());
    return TRUE;
}

BOOL GridHost::OnComboValueChanged(short row, short col, LPCTSTR text) {
    events.push_back(Join("ComboValueChanged", {row, col}) + " " + CString(text).ToUtf8());
    return TRUE;
}

std::vector<std::string> GridHost::EventsNamed(const std::string& name) const {
    std::vector<std::string> found;
    // The added space makes the whole name match, not just its beginning, and rfind from position
    // 0 tests only the start of the line.
    for (const std::string& event : events)
        if (event.rfind(name + " ", 0) == 0)
            found.push_back(event);
    return found;
}

LRESULT GridHost::OnNotify(WPARAM, LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    const int code = static_cast<int>(header->code);
    // The request for display data is answered by writing into the sender's record, and
    // virtualAnswer takes precedence over virtualText. It is not noted in notifications; nor is
    // the cache hint, -113, though that one can still have an entry in answers.
    if (code == -177) {
        auto* info = reinterpret_cast<DisplayInfo*>(lParam);
        if (virtualAnswer)
            virtualAnswer(*info);
        else if (virtualText)
            info->item.text = virtualText(info->item.row, info->item.col);
        return 0;
    }
    if (code != -113)
        notifications.push_back(code);
    const auto answer = answers.find(code);
    return answer == answers.end() ? 0 : answer->second;
}

// A value that cannot be converted gives -99999, so a test should not expect that number as a real
// result. A VT_BOOL that is true converts to -1.
int Value::Int() const {
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, &v, 0, VT_I4)))
        return -99999;
    return converted.lVal;
}

std::vector<LONG> Value::Array() const {
    std::vector<LONG> values;
    if (v.vt != (VT_ARRAY | VT_I4) || v.parray == nullptr)
        return values;
    // These starting bounds describe an empty range, so the loop does nothing if the bounds cannot
    // be read. Both bounds are inclusive.
    LONG low = 0;
    LONG high = -1;
    SafeArrayGetLBound(v.parray, 1, &low);
    SafeArrayGetUBound(v.parray, 1, &high);
    for (LONG i = low; i <= high; ++i) {
        LONG element = 0;
        SafeArrayGetElement(v.parray, &i, &element);
        values.push_back(element);
    }
    return values;
}

Value I2(int value) {
    Value result;
    result.v.vt = VT_I2;
    result.v.iVal = static_cast<SHORT>(value);
    return result;
}

Value I4(long value) {
    Value result;
    result.v.vt = VT_I4;
    result.v.lVal = static_cast<LONG>(value);
    return result;
}

Value R8(double value) {
    Value result;
    result.v.vt = VT_R8;
    result.v.dblVal = value;
    return result;
}

Value Bool(bool value) {
    Value result;
    result.v.vt = VT_BOOL;
    result.v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return result;
}

Value Str(const char16_t* text) {
    Value result;
    result.v.vt = VT_BSTR;
    result.v.bstrVal = SysAllocString(text);
    return result;
}

// The variant holds only the address, so the SHORT must outlive each call that uses it.
Value I2Ref(SHORT* place) {
    Value result;
    result.v.vt = VT_I2 | VT_BYREF;
    result.v.piVal = place;
    return result;
}

HRESULT Driver::Call(DISPID id, std::vector<Value> args, Value* result) {
    // DISPPARAMS takes arguments last to first: row, col is passed as col, row. The VARIANTs are
    // shallow copies, and args keeps their contents alive until the call returns.
    std::vector<VARIANT> reversed;
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        reversed.push_back(it->v);
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                      static_cast<UINT>(reversed.size()), 0};
    Value ignored;
    m_last = m_control->Invoke(id, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params,
                               result == nullptr ? &ignored.v : &result->v, nullptr, nullptr);
    return m_last;
}

HRESULT Driver::Put(DISPID id, const Value& value, std::vector<Value> index) {
    // The new value is the last argument and so stands first in the reversed list: value, col,
    // row. It must be named DISPID_PROPERTYPUT, as Invoke requires for a property put.
    std::vector<VARIANT> reversed{value.v};
    for (auto it = index.rbegin(); it != index.rend(); ++it)
        reversed.push_back(it->v);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), &named, static_cast<UINT>(reversed.size()), 1};
    m_last = m_control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    return m_last;
}

// A failure shows only in m_last; the returned Value does not tell it.
Value Driver::Get(DISPID id, std::vector<Value> index) {
    Value result;
    Call(id, std::move(index), &result);
    return result;
}

} // namespace grid_test
