/*
 * Resolves an address text, connects a TCP socket to it and wraps the result in a ClientSocket,
 * leaving `*ppI` null if a step fails.
 */
#include "socket_bridge/connect_client.h"

#include "socket_bridge/address.h"
#include "socket_bridge/client_socket.h"

namespace socket_bridge {

HRESULT ConnectClient::Instantiate(LPWSTR IPAddress, USHORT port, SHORT Timeout, IID* iid, IUnknown** ppI) {
    if (ppI == nullptr) {
        return E_POINTER;
    }
    *ppI = nullptr;
    if (iid == nullptr || *iid != IID_IClientSocket) {
        return E_NOINTERFACE;
    }
    SocketHandle connection = SocketHandle::CreateTcp();
    if (!connection.IsValid()) {
        return E_FAIL;
    }
    const std::optional<std::string> name = NarrowAddress(IPAddress);
    const std::optional<in_addr> address = name ? ResolveAddress(*name) : std::nullopt;
    if (!address || !connection.Connect(*address, port, Timeout)) {
        return E_FAIL;
    }
    // The new object takes over the socket; on the earlier failure returns the local handle closes
    // it.
    return ClientSocket::HandOut(module(), std::move(connection), ppI);
}

} // namespace socket_bridge
