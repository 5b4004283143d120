#include "socket_bridge/server_socket.h"

#include "socket_bridge/address.h"
#include "socket_bridge/client_socket.h"

namespace socket_bridge {

namespace {

// Connections that arrive together wait here to be accepted. With room for
// only one or two, a burst of them (many PCs at once, or a peer that floods
// the port) has the system drop the rest and their clients retry for up to
// a minute.
constexpr int kListenBacklog = 64;

} // namespace

HRESULT ServerSocket::Instantiate(USHORT port, SHORT) {
    // One listener per object: a second one would leave the first unreachable.
    if (listener_.IsOpen()) {
        return E_FAIL;
    }
    SocketHandle listener = SocketHandle::CreateTcp();
    if (!listener.IsValid()) {
        return E_FAIL;
    }
    std::optional<in_addr> address;
    if (!addressSet_) {
        address = OwnHostListenAddress();
    } else if (bindAddress_) {
        address = ParseDottedAddress(*bindAddress_);
    }
    if (!address || !listener.BindAndListen(*address, port, kListenBacklog)) {
        return E_FAIL;
    }
    listener_ = std::move(listener);
    return S_OK;
}

HRESULT ServerSocket::Accept(IID* iid, IUnknown** ppI) {
    if (ppI == nullptr) {
        return E_POINTER;
    }
    *ppI = nullptr;
    if (iid == nullptr || *iid != IID_IClientSocket) {
        return E_NOINTERFACE;
    }
    if (!listener_.IsOpen()) {
        return E_FAIL;
    }
    SocketHandle connection = listener_.Accept();
    if (!connection.IsValid()) {
        return E_FAIL;
    }
    return ClientSocket::HandOut(module(), std::move(connection), ppI);
}

HRESULT ServerSocket::Close() {
    return listener_.Shutdown() ? S_OK : E_FAIL;
}

HRESULT ServerSocket::SetServerIPAddress(LPWSTR szIPAddress) {
    bindAddress_ = NarrowAddress(szIPAddress);
    addressSet_ = true;
    return S_OK;
}

} // namespace socket_bridge
