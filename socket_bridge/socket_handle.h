#pragma once

// A TCP socket descriptor and the blocking operations on it. Signals never
// interrupt an operation (EINTR is retried) and a broken connection never
// raises SIGPIPE.
#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace socket_bridge {

class SocketHandle {
public:
    SocketHandle() = default;
    explicit SocketHandle(int descriptor) : descriptor_(descriptor) {}
    // Releases the descriptor. It is released only here, never by Shutdown,
    // so a call blocked on it in another thread never meets a reused number.
    ~SocketHandle();
    SocketHandle(SocketHandle&& other) noexcept;
    SocketHandle& operator=(SocketHandle&& other) noexcept;

    // A new IPv4 stream socket; invalid on failure.
    static SocketHandle CreateTcp();

    bool IsValid() const { return descriptor_ >= 0; }
    bool IsOpen() const { return IsValid() && !shut_.load(); }

    // Ends all traffic and wakes calls blocked on the socket (accept, recv).
    // False when the socket was not open or the system reports an error.
    bool Shutdown();

    // Sends every byte of `head` then `body`; false when the socket fails first.
    bool SendAll(const void* head, std::size_t headBytes, const void* body, std::size_t bodyBytes);

    // Bytes received (> 0), 0 when the peer closed the connection, -1 on error.
    long ReceiveSome(void* buffer, std::size_t capacity);
    // Waits up to `hostMs` milliseconds of host time for bytes, the end of the
    // connection or an error; false when the time passed (or a signal came)
    // first.
    bool WaitReadable(int hostMs);

    // Connects to `address`:`port`; a positive `timeoutSeconds` bounds the wait.
    bool Connect(in_addr address, std::uint16_t port, int timeoutSeconds);

    // Binds (reusing the address of an earlier listener) and listens.
    bool BindAndListen(in_addr address, std::uint16_t port, int backlog);

    // Waits for one connection; invalid on failure (also after Shutdown).
    SocketHandle Accept();

    // The connected peer's IPv4 address (host byte order); false when none.
    bool PeerAddress(std::uint32_t& address) const;
    // Small whole-frame messages go out at once instead of waiting for acks.
    void DisableSendDelay();

private:
    int descriptor_ = -1;
    std::atomic<bool> shut_{false};
};

} // namespace socket_bridge
