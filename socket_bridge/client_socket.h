#pragma once

// One open connection carrying whole messages.
#include "platform/com/com_object.h"
#include "platform/os/wintypes.h"
#include "socket_bridge/frame.h"
#include "socket_bridge/socket_bridge_interfaces.h"
#include "socket_bridge/socket_handle.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace socket_bridge {

class ClientSocket final : public platform::ComObject<IClientSocket, IID_IClientSocket>,
                           public IClientSocketPeer,
                           public IClientSocketLimits {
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

    // IUnknown for all interfaces: one object, one count.
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ComObject::AddRef(); }
    ULONG Release() override { return ComObject::Release(); }
    HRESULT GetPeerAddress(ULONG* ipv4) override;
    HRESULT SetReceiveLimits(ULONG nextFrameMs, ULONG frameMs, ULONG maxFrameBytes) override;
    HRESULT PeekFrameLength(ULONG* frameBytes) override;

private:
    // A stretch of platform time that started at a tick.
    struct Bound {
        DWORD start = 0;
        DWORD ms = 0;
        // Milliseconds of it still to run.
        DWORD Left() const;
    };

    // Makes sure at least `wanted` bytes are buffered from `start_` on.
    bool Buffer(std::size_t wanted);
    // Moves the held bytes into a buffer of `room` bytes.
    bool Reallocate(std::size_t room);
    // Waits, within the bounds, until the socket has something to read.
    bool AwaitBytes();
    // Starts the frame's bound once its first byte is held.
    void NoteFrameBegun();
    // The length field of the next frame, once it is held and allowed.
    std::optional<std::uint32_t> NextFrameLength();

    SocketHandle socket_;
    // Received bytes [start_, end_) are pending: the beginning of the next
    // frame, or more.
    std::unique_ptr<unsigned char[]> received_;
    std::size_t capacity_ = 0;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    // The receive limits; a bound or refused frame leaves the stream mid-frame.
    std::optional<Bound> nextFrame_;
    std::optional<Bound> frame_;
    DWORD frameMs_ = 0;
    std::size_t maxFrameBytes_ = kMaxFrameBytes;
    bool failed_ = false;
};

} // namespace socket_bridge
