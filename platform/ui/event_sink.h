#pragma once

// Event sink maps: a window that holds controls lists, by control id and
// dispatch id, the member that handles each event of those controls. The
// member's parameters give the argument types (short for I2, LONG or BOOL for
// I4 and BOOL, double for R8, LPCTSTR for strings); it returns BOOL.
#include "platform/com/dispatch.h"

#include <tuple>
#include <type_traits>

class CWnd;

namespace platform::ui {

struct EventSinkEntry {
    UINT id = 0;
    DISPID dispid = 0;
    // Null ends the list. DISP_E_* when the arguments do not fit.
    HRESULT (*handler)(CWnd& window, DISPPARAMS* params) = nullptr;
};

struct EventSinkMap {
    const EventSinkMap* (*base)();
    const EventSinkEntry* entries;
};

// The entry of (id, dispid) in the map chain, or null.
const EventSinkEntry* FindEventSinkEntry(const EventSinkMap* map, UINT id, DISPID dispid);

namespace detail {

template <class T> VARTYPE EventArgumentType() {
    if constexpr (std::is_same_v<T, short>)
        return VT_I2;
    else if constexpr (std::is_same_v<T, double>)
        return VT_R8;
    else if constexpr (std::is_same_v<T, LPCTSTR>)
        return VT_BSTR;
    else
        return VT_I4;
}

template <class T> T EventArgumentValue(const VARIANT& value) {
    if constexpr (std::is_same_v<T, short>)
        return value.iVal;
    else if constexpr (std::is_same_v<T, double>)
        return value.dblVal;
    else if constexpr (std::is_same_v<T, LPCTSTR>)
        return value.bstrVal == nullptr ? u"" : value.bstrVal;
    else
        return static_cast<T>(value.lVal);
}

template <class Window, class... Args, std::size_t... I>
HRESULT CallEventHandler(Window& window, BOOL (Window::*handler)(Args...), DISPPARAMS* params,
                         std::index_sequence<I...>) {
    constexpr std::size_t count = sizeof...(Args);
    if (params == nullptr || params->cArgs != count)
        return DISP_E_BADPARAMCOUNT;
    VARIANT converted[count == 0 ? 1 : count] = {};
    bool ok = true;
    // rgvarg holds the last argument first.
    ((ok = ok && SUCCEEDED(VariantChangeType(&converted[I], &params->rgvarg[count - 1 - I], 0,
                                             EventArgumentType<std::decay_t<Args>>()))),
     ...);
    HRESULT result = DISP_E_TYPEMISMATCH;
    if (ok) {
        (window.*handler)(EventArgumentValue<std::decay_t<Args>>(converted[I])...);
        result = S_OK;
    }
    for (VARIANT& value : converted)
        VariantClear(&value);
    return result;
}

template <class Window, class... Args>
HRESULT CallEventHandler(Window& window, BOOL (Window::*handler)(Args...), DISPPARAMS* params) {
    return CallEventHandler(window, handler, params, std::index_sequence_for<Args...>{});
}

} // namespace detail
} // namespace platform::ui

#define DECLARE_EVENTSINK_MAP()                                                                              \
protected:                                                                                                   \
    static const ::platform::ui::EventSinkMap* GetThisEventSinkMap();                                        \
    const ::platform::ui::EventSinkMap* GetEventSinkMap() const override;

#define BEGIN_EVENTSINK_MAP(theClass, baseClass)                                                             \
    const ::platform::ui::EventSinkMap* theClass::GetEventSinkMap() const {                                  \
        return GetThisEventSinkMap();                                                                        \
    }                                                                                                        \
    const ::platform::ui::EventSinkMap* theClass::GetThisEventSinkMap() {                                    \
        using ThisEventClass = theClass;                                                                     \
        using TheEventBaseClass = baseClass;                                                                 \
        static const ::platform::ui::EventSinkEntry entries[] = {

// `theClass` and the parameter type list of the original form are implied by
// the map and the handler.
#define ON_EVENT(theClass, id, dispid, handler, ...)                                                         \
    ::platform::ui::EventSinkEntry{static_cast<UINT>(id), static_cast<DISPID>(dispid),                       \
                                   [](CWnd& window, DISPPARAMS* params) -> HRESULT {                         \
                                       return ::platform::ui::detail::CallEventHandler(                      \
                                           static_cast<ThisEventClass&>(window), &ThisEventClass::handler,   \
                                           params);                                                          \
                                   }},

#define END_EVENTSINK_MAP()                                                                                  \
    ::platform::ui::EventSinkEntry {}                                                                        \
    }                                                                                                        \
    ;                                                                                                        \
    static const ::platform::ui::EventSinkMap map{&TheEventBaseClass::GetThisEventSinkMap, entries};         \
    return &map;                                                                                             \
    }
