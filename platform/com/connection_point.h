#pragma once

// An outgoing interface of an object: the sinks advised on it are called
// through their IDispatch, synchronously and in the order they came.
#include "platform/com/dispatch.h"

#include <initializer_list>
#include <vector>

namespace platform {

// Part of the object `owner` (whose references it shares); its container is
// the owner's IConnectionPointContainer.
class ConnectionPoint final : public IConnectionPoint {
public:
    ConnectionPoint(IUnknown& owner, IConnectionPointContainer& container, const IID& iid)
        : owner_(owner), container_(container), iid_(iid) {}
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return owner_.AddRef(); }
    ULONG Release() override { return owner_.Release(); }
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;

    const IID& Interface() const { return iid_; }
    // Calls `event` on every sink with the arguments in their natural order
    // (the caller keeps them and clears them afterwards). A sink that goes
    // away during the call is still called to the end of this one.
    void Fire(DISPID event, std::initializer_list<VARIANT> arguments);
    // Drops every sink (when the owner is being destroyed).
    void UnadviseAll();

private:
    struct Sink {
        DWORD cookie;
        IDispatch* dispatch;
    };
    IUnknown& owner_;
    IConnectionPointContainer& container_;
    IID iid_;
    std::vector<Sink> sinks_;
    DWORD nextCookie_ = 1;
};

// Plain argument values for Fire.
VARIANT VariantI2(SHORT value);
VARIANT VariantI4(LONG value);
// Borrows the text: valid while `text` lives, never cleared by Fire.
VARIANT VariantBorrowedString(BSTR text);

} // namespace platform
