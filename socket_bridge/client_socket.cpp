#include "socket_bridge/client_socket.h"

#include "platform/com/task_memory.h"
#include "socket_bridge/frame.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace socket_bridge {

namespace {

// Reads take what the socket has, at least this much room at a time.
constexpr std::size_t kMinReadBytes = 64 * 1024;

} // namespace

HRESULT ClientSocket::HandOut(platform::ComModule& module, SocketHandle connection, IUnknown** ppI) {
    connection.DisableSendDelay();
    auto* client = new (std::nothrow) ClientSocket(module, std::move(connection));
    if (client == nullptr) {
        return E_FAIL;
    }
    *ppI = static_cast<IClientSocket*>(client);
    return S_OK;
}

HRESULT ClientSocket::QueryInterface(REFIID iid, void** object) {
    if (object != nullptr && iid == IID_IClientSocketPeer) {
        AddRef();
        *object = static_cast<IClientSocketPeer*>(this);
        return S_OK;
    }
    return ComObject::QueryInterface(iid, object);
}

HRESULT ClientSocket::GetPeerAddress(ULONG* ipv4) {
    std::uint32_t address = 0;
    if (ipv4 == nullptr || !socket_.PeerAddress(address)) {
        return E_FAIL;
    }
    *ipv4 = address;
    return S_OK;
}

HRESULT ClientSocket::Send(LPSTR Data, INT buflen) {
    if (buflen < 0 || (Data == nullptr && buflen > 0) ||
        static_cast<std::size_t>(buflen) > kMaxMessageBytes || !socket_.IsOpen()) {
        return E_FAIL;
    }
    unsigned char header[kFrameHeaderBytes];
    PutFrameLength(static_cast<std::uint32_t>(buflen) + kFrameHeaderBytes, header);
    return socket_.SendAll(header, sizeof header, Data, static_cast<std::size_t>(buflen)) ? S_OK : E_FAIL;
}

bool ClientSocket::Buffer(std::size_t wanted) {
    const std::size_t held = end_ - start_;
    if (held >= wanted) {
        return true;
    }
    const std::size_t room = std::max(wanted, kMinReadBytes);
    // Grow for a large frame; shrink again once frames are small, so one
    // large message does not pin its memory for the life of the connection.
    if (capacity_ < room || (capacity_ > kMinReadBytes && room == kMinReadBytes)) {
        std::unique_ptr<unsigned char[]> grown(new (std::nothrow) unsigned char[room]);
        if (grown == nullptr) {
            return false;
        }
        if (held > 0) {
            std::memcpy(grown.get(), received_.get() + start_, held);
        }
        received_ = std::move(grown);
        capacity_ = room;
    } else if (start_ > 0) {
        std::memmove(received_.get(), received_.get() + start_, held);
    }
    start_ = 0;
    end_ = held;
    while (end_ < wanted) {
        const long got = socket_.ReceiveSome(received_.get() + end_, capacity_ - end_);
        if (got <= 0) {
            return false;
        }
        end_ += static_cast<std::size_t>(got);
    }
    return true;
}

HRESULT ClientSocket::Receive(BYTE** Data, INT* buflen) {
    if (Data == nullptr || buflen == nullptr) {
        return E_FAIL;
    }
    *Data = nullptr;
    *buflen = 0;
    if (!socket_.IsOpen() || !Buffer(kFrameHeaderBytes)) {
        return E_FAIL;
    }
    const std::uint32_t frameLength = FrameLengthOf(received_.get() + start_);
    if (!IsValidFrameLength(frameLength) || !Buffer(frameLength)) {
        return E_FAIL;
    }
    const std::size_t messageLength = frameLength - kFrameHeaderBytes;
    auto* message = static_cast<BYTE*>(CoTaskMemAlloc(messageLength));
    if (message == nullptr) {
        return E_FAIL;
    }
    std::memcpy(message, received_.get() + start_ + kFrameHeaderBytes, messageLength);
    start_ += frameLength;
    *Data = message;
    *buflen = static_cast<INT>(messageLength);
    return S_OK;
}

HRESULT ClientSocket::Close() {
    return socket_.Shutdown() ? S_OK : E_FAIL;
}

} // namespace socket_bridge
