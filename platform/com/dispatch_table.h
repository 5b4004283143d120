#pragma once

// The server side of IDispatch for an object whose members are listed in a
// table: dispatch ids and names, argument and result types, and one handler
// per operation. Invoke checks the call's kind, counts and types, converts
// the arguments to the declared types and hands them to the handler.
#include "platform/com/dispatch.h"

#include <span>
#include <unordered_map>
#include <vector>

namespace platform {

// BOOL as the automation interface passes it: any value, non-zero is TRUE.
inline constexpr VARTYPE VT_BOOL_ANY = VT_BOOL;
// A 16-bit integer by reference; a missing argument passes null.
inline constexpr VARTYPE VT_I2_REF = VT_I2 | VT_BYREF;

class DispatchCall {
public:
    DispatchCall(std::span<VARIANT> arguments, VARIANT* result) : arguments_(arguments), result_(result) {}

    SHORT I2(std::size_t index) const { return arguments_[index].iVal; }
    LONG I4(std::size_t index) const { return arguments_[index].lVal; }
    BOOL Bool(std::size_t index) const { return arguments_[index].boolVal != 0 ? TRUE : FALSE; }
    double R8(std::size_t index) const { return arguments_[index].dblVal; }
    DATE Date(std::size_t index) const { return arguments_[index].date; }
    // Never null: a null string reads as the empty text.
    LPCOLESTR Str(std::size_t index) const {
        return arguments_[index].bstrVal == nullptr ? u"" : arguments_[index].bstrVal;
    }
    SHORT* I2Ref(std::size_t index) const { return arguments_[index].piVal; }
    // Not null: a VT_DISPATCH argument without an object is refused by Invoke.
    IDispatch* Dispatch(std::size_t index) const { return arguments_[index].pdispVal; }

    // Results; without a result place the value is dropped (a BSTR freed).
    void ReturnI2(SHORT value);
    void ReturnI4(LONG value);
    void ReturnBool(BOOL value);
    void ReturnR8(double value);
    void ReturnDate(DATE value);
    // Takes over the string (null: E_OUTOFMEMORY is the caller's to report).
    void ReturnBstr(BSTR value);
    // Takes over what the value owns.
    void ReturnVariant(VARIANT& value);
    // Adds a reference for the result.
    void ReturnDispatch(IDispatch* value);

private:
    std::span<VARIANT> arguments_;
    VARIANT* result_;
};

using DispatchHandler = HRESULT (*)(void* object, DispatchCall& call);

enum class DispatchKind { Method, Property };

struct DispatchMember {
    const char* name;
    DISPID id;
    DispatchKind kind;
    // A method's arguments; a property's index arguments (the put's value,
    // of type `result`, comes after them).
    std::vector<VARTYPE> parameters;
    VARTYPE result;         // VT_EMPTY for a method without result
    DispatchHandler invoke; // the method, or the property's get
    DispatchHandler put;    // the property's put; null when read-only
};

class DispatchTable {
public:
    explicit DispatchTable(std::vector<DispatchMember> members);

    const DispatchMember* Find(DISPID id) const;
    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const;
    HRESULT Invoke(void* object, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                   UINT* argumentError) const;
    std::span<const DispatchMember> Members() const { return members_; }

private:
    std::vector<DispatchMember> members_;
    // The members by id: a control's container calls by id, thousands of
    // times for one filled list.
    std::unordered_map<DISPID, std::size_t> byId_;
};

} // namespace platform
