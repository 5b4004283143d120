/*
 * Sinks join through Advise, which keeps a counted IDispatch pointer for each under a cookie, and
 * leave through Unadvise or UnadviseAll. Fire calls them from a snapshot of the list. Releasing or
 * invoking a sink can run code that comes back into this object, so the list is brought up to date
 * before such a call. The list has no lock, so calls must not overlap between threads.
 */
#include "platform/com/connection_point.h"

namespace platform {

ConnectionPoint::~ConnectionPoint() {
    UnadviseAll();
}

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        AddRef();
        *object = static_cast<IConnectionPoint*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (iid == nullptr) {
        return E_POINTER;
    }
    *iid = iid_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (container == nullptr) {
        return E_POINTER;
    }
    // The container goes out with a reference that the receiver must release.
    container_.AddRef();
    *container = &container_;
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (sink == nullptr || cookie == nullptr) {
        return E_POINTER;
    }
    *cookie = 0;
    IDispatch* dispatch = nullptr;
    // Either way the pointer is used as an IDispatch, so iid_ must name an interface derived from
    // it. The reference gained here belongs to sinks_ until the sink is dropped.
    if (FAILED(sink->QueryInterface(iid_, reinterpret_cast<void**>(&dispatch))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
        return CONNECT_E_CANNOTCONNECT;
    }
    *cookie = nextCookie_++;
    sinks_.push_back({*cookie, dispatch});
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
        if (it->cookie == cookie) {
            IDispatch* dispatch = it->dispatch;
            // The entry goes first, because Release may re-enter and change the vector, which
            // would invalidate the iterator.
            sinks_.erase(it);
            dispatch->Release();
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

void ConnectionPoint::UnadviseAll() {
    // With the member emptied first, an Unadvise arriving during these releases finds nothing and
    // cannot release a sink twice.
    auto sinks = std::move(sinks_);
    sinks_.clear();
    for (const Sink& sink : sinks) {
        sink.dispatch->Release();
    }
}

void ConnectionPoint::Fire(DISPID event, std::initializer_list<VARIANT> arguments) {
    std::vector<VARIANT> reversed(arguments.begin(), arguments.end());
    // For arguments {a, b} a sink sees rgvarg[0] = b and rgvarg[1] = a.
    std::vector<VARIANT> ordered(reversed.rbegin(), reversed.rend());
    std::vector<IDispatch*> targets;
    for (const Sink& sink : sinks_) {
        // This reference keeps a target alive when an earlier sink unadvises it; a sink added
        // meanwhile waits for the next Fire.
        sink.dispatch->AddRef();
        targets.push_back(sink.dispatch);
    }
    for (IDispatch* target : targets) {
        DISPPARAMS params;
        params.rgvarg = ordered.empty() ? nullptr : ordered.data();
        params.cArgs = static_cast<UINT>(ordered.size());
        // The HRESULT is dropped, so a failing sink does not stop the others.
        target->Invoke(event, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        target->Release();
    }
}

VARIANT VariantI2(SHORT value) {
    VARIANT result;
    VariantInit(&result);
    result.vt = VT_I2;
    result.iVal = value;
    return result;
}

VARIANT VariantI4(LONG value) {
    VARIANT result;
    VariantInit(&result);
    result.vt = VT_I4;
    result.lVal = value;
    return result;
}

VARIANT VariantBorrowedString(BSTR text) {
    VARIANT result;
    VariantInit(&result);
    result.vt = VT_BSTR;
    // No copy is made: VariantClear on this value would free the lender's text.
    result.bstrVal = text;
    return result;
}

} // namespace platform
