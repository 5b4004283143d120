/*
 * Owns one TCP descriptor and wraps the system calls made on it. A descriptor of -1 means no
 * socket, and a move leaves -1 behind, so each descriptor is closed once. Ending a connection
 * takes two steps: Shutdown disconnects and sets shut_, and the destructor closes. In between the
 * number stays taken, so a thread still inside a call cannot meet a reused one.
 */
#include "socket_bridge/socket_handle.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <utility>

namespace socket_bridge {

namespace {

bool SetBlocking(int descriptor, bool blocking) {
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0) {
        return false;
    }
    // Changes just the one bit, keeping the other status flags.
    const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(descriptor, F_SETFL, wanted) == 0;
}

// Waits for a non-blocking connect to finish. A signal restarts the wait
// with the full time-out: connection time-outs are coarse.
bool FinishConnect(int descriptor, int timeoutSeconds) {
    pollfd entry{descriptor, POLLOUT, 0};
    // A time-out of 5 gives 5000 ms; zero or less gives -1, which poll takes as no limit.
    const int timeoutMs = timeoutSeconds > 0 ? timeoutSeconds * 1000 : -1;
    int ready;
    do {
        ready = poll(&entry, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        return false;
    }
    // poll also reports a failed attempt as ready; SO_ERROR is 0 only if the connection was made.
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

// The address is already in network order; only the port needs converting.
sockaddr_in SocketAddress(in_addr address, std::uint16_t port) {
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_addr = address;
    socketAddress.sin_port = htons(port);
    return socketAddress;
}

} // namespace

SocketHandle::~SocketHandle() {
    if (descriptor_ >= 0) {
        // Linux releases the descriptor even when close reports EINTR.
        close(descriptor_);
    }
}

SocketHandle::SocketHandle(SocketHandle&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), shut_(other.shut_.load()) {}

SocketHandle& SocketHandle::operator=(SocketHandle&& other) noexcept {
    if (this != &other) {
        // Takes the current descriptor and closes it at the end of this block, once the new one is
        // in place.
        SocketHandle old(std::move(*this));
        descriptor_ = std::exchange(other.descriptor_, -1);
        shut_ = other.shut_.load();
    }
    return *this;
}

SocketHandle SocketHandle::CreateTcp() {
    // A failed call yields -1, which makes an invalid handle for the caller to test.
    return SocketHandle(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
}

bool SocketHandle::Shutdown() {
    // The atomic exchange lets one caller through even when threads race; later calls return
    // false.
    if (!IsValid() || shut_.exchange(true)) {
        return false;
    }
    // A connection the peer already ended, or a listener, has nothing to
    // disconnect; that is no error.
    return shutdown(descriptor_, SHUT_RDWR) == 0 || errno == ENOTCONN;
}

// Sends both parts with one gathering call, so the header needs neither a copy nor a packet of its
// own.
bool SocketHandle::SendAll(const void* head, std::size_t headBytes, const void* body, std::size_t bodyBytes) {
    iovec parts[2] = {{const_cast<void*>(head), headBytes}, {const_cast<void*>(body), bodyBytes}};
    iovec* next = parts;
    std::size_t left = bodyBytes == 0 ? 1 : 2;
    while (left > 0) {
        msghdr message{};
        message.msg_iov = next;
        message.msg_iovlen = left;
        // MSG_NOSIGNAL turns a broken connection into an error return instead of a SIGPIPE that
        // could end the process.
        const ssize_t sent = sendmsg(descriptor_, &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A send may be partial. With a 4-byte head and a 10-byte body, 6 bytes sent drop the head
        // and leave `done` at 2, so the body resumes at offset 2 with 8 to go.
        std::size_t done = static_cast<std::size_t>(sent);
        while (left > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --left;
        }
        if (left > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
    return true;
}

// Returns 0 when the peer has closed and -1 on an error.
long SocketHandle::ReceiveSome(void* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t received = recv(descriptor_, buffer, capacity, 0);
        if (received >= 0) {
            return static_cast<long>(received);
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

// A time-out, a signal and a poll error all give false, so the caller must check its own clock. A
// hang-up counts as readable, and the next read reports it.
bool SocketHandle::WaitReadable(int hostMs) {
    pollfd entry{descriptor_, POLLIN, 0};
    return poll(&entry, 1, hostMs) > 0;
}

bool SocketHandle::Connect(in_addr address, std::uint16_t port, int timeoutSeconds) {
    // Always connect without blocking and wait in poll: a signal can then not
    // leave the attempt half done, and the time-out is honoured.
    if (!SetBlocking(descriptor_, false)) {
        return false;
    }
    const sockaddr_in target = SocketAddress(address, port);
    bool connected = connect(descriptor_, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0;
    // After EINTR the attempt goes on in the kernel, so it is awaited like EINPROGRESS, not
    // started again.
    if (!connected && (errno == EINPROGRESS || errno == EINTR)) {
        connected = FinishConnect(descriptor_, timeoutSeconds);
    }
    // Blocking mode is restored first, even after a failed attempt, because the send and receive
    // calls rely on it.
    return SetBlocking(descriptor_, true) && connected;
}

bool SocketHandle::BindAndListen(in_addr address, std::uint16_t port, int backlog) {
    const int on = 1;
    // Must precede bind; it lets a restarted listener take a port whose old connections are still
    // in TIME_WAIT.
    setsockopt(descriptor_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in local = SocketAddress(address, port);
    return bind(descriptor_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 &&
           listen(descriptor_, backlog) == 0;
}

// Shutdown in another thread makes a blocked accept4 fail, and the shut_ test then ends the loop
// even for errors that are otherwise retried.
SocketHandle SocketHandle::Accept() {
    for (;;) {
        const int accepted = accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted >= 0) {
            return SocketHandle(accepted);
        }
        // A client that gave up before being accepted is not a listener failure.
        if ((errno != EINTR && errno != ECONNABORTED) || shut_.load()) {
            return SocketHandle();
        }
    }
}

bool SocketHandle::PeerAddress(std::uint32_t& address) const {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (!IsValid() || getpeername(descriptor_, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
        peer.sin_family != AF_INET) {
        return false;
    }
    address = ntohl(peer.sin_addr.s_addr);
    return true;
}

// Small frames then leave at once instead of waiting for earlier data to be acknowledged. A
// failure costs only delay, so the result is ignored.
void SocketHandle::DisableSendDelay() {
    const int on = 1;
    setsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace socket_bridge
