/*
 * Moves messages over loop-back TCP sockets and opens the listening and connecting ends. A frame
 * is a four-byte length, most significant byte first, followed by the message, and the length
 * counts its own four bytes. Frame builds that form for WriteAll to send, and ReadFrame takes it
 * apart again. No state is kept between calls, and the caller owns each descriptor returned and
 * has to close it.
 */
#include "sim/rsx_pc/wire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rsx_pc {

namespace {

// recv may deliver less than asked for, so this loops until size bytes are there. False means an
// error or the end of the stream, even if some bytes had already arrived.
bool ReadAll(int socket, std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t got = recv(socket, data, size, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

sockaddr_in LoopbackAddress(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

// A message of two bytes gets the length 6, so the frame starts with 0, 0, 0, 6.
std::vector<std::uint8_t> Frame(const std::vector<std::uint8_t>& message) {
    const auto length = static_cast<std::uint32_t>(message.size() + kFrameHeaderBytes);
    std::vector<std::uint8_t> frame{
        static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
        static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    frame.insert(frame.end(), message.begin(), message.end());
    return frame;
}

bool WriteAll(int socket, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE,
        // which by default ends the process.
        const ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

ReadResult ReadFrame(int socket, std::vector<std::uint8_t>& message) {
    std::uint8_t header[kFrameHeaderBytes];
    if (!ReadAll(socket, header, sizeof header)) {
        return ReadResult::Closed;
    }
    const std::uint32_t length = (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) |
                                 (std::uint32_t{header[2]} << 8) | std::uint32_t{header[3]};
    // Checked before the subtraction below, which would wrap around for a length under 4, and
    // before memory is reserved for the message.
    if (length < kFrameHeaderBytes || length > kMaxFrameBytes) {
        return ReadResult::BadFrame;
    }
    message.resize(length - kFrameHeaderBytes);
    // A stream that ends inside the message counts as Closed, just like one that ends between
    // frames.
    return ReadAll(socket, message.data(), message.size()) ? ReadResult::Message : ReadResult::Closed;
}

std::optional<int> ListenOnLoopback(std::uint16_t port) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        return std::nullopt;
    }
    const int reuse = 1;
    // Lets a restarted simulator bind the same port while old connections on it are still in
    // TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    const sockaddr_in address = LoopbackAddress(port);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, SOMAXCONN) != 0) {
        close(listener);
        return std::nullopt;
    }
    return listener;
}

// Gives the port the system chose when the socket was bound to port 0, or 0 when the query fails.
std::uint16_t LocalPort(int socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

std::optional<int> ConnectToLoopback(std::uint16_t port) {
    const int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) {
        return std::nullopt;
    }
    const sockaddr_in address = LoopbackAddress(port);
    if (connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(connection);
        return std::nullopt;
    }
    const int noDelay = 1;
    // Sends small writes at once instead of holding them back until earlier data is acknowledged.
    setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    return connection;
}

} // namespace rsx_pc
