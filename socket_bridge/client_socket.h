#pragma once

// One open connection carrying whole messages.
#include "platform/com/com_object.h"
#include "socket_bridge/socket_bridge_interfaces.h"
#include "socket_bridge/socket_handle.h"

#include <cstdint>
#include <memory>

namespace socket_bridge {

class ClientSocket final : public platform::ComObject<IClientSocket, IID_IClientSocket>,
                           public IClientSocketPeer {
public:
    // Made by the class factory: no connection until one is attached.
    explicit ClientSocket(platform::ComModule& module) : ComObject(module) {}
    ClientSocket(platform::ComModule& module, SocketHandle connection)
        : ComObject(module), socket_(std::move(connection)) {}

    // A new connection object for an open socket, handed out through `ppI`
    // holding the caller's only reference; E_FAIL when memory runs out.
    static HRESULT HandOut(platform::ComModule& module, SocketHandle connection, IUnknown** ppI);

    HRESULT Send(LPSTR Data, INT buflen) override;
    HRESULT Receive(BYTE** Data, INT* buflen) override;
    HRESULT Close() override;

    // IUnknown for both interfaces: one object, one count.
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ComObject::AddRef(); }
    ULONG Release() override { return ComObject::Release(); }
    HRESULT GetPeerAddress(ULONG* ipv4) override;

private:
    // Makes sure at least `wanted` bytes are buffered from `start_` on.
    bool Buffer(std::size_t wanted);

    SocketHandle socket_;
    // Received bytes [start_, end_) are pending: the beginning of the next
    // frame, or more.
    std::unique_ptr<unsigned char[]> received_;
    std::size_t capacity_ = 0;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

} // namespace socket_bridge
