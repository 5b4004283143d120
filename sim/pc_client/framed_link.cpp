/*
 * Carries whole messages over a TCP byte stream by putting a length before each one. Connect or
 * Adopt supplies the socket, Send and Receive write and read one frame each, and Close gives the
 * socket up. m_socket is the only state, with -1 for a closed link. The calls block, except that
 * EndedWithin waits for a bounded time.
 */
#include "sim/pc_client/framed_link.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace pc_client {
namespace {

constexpr std::size_t kHeaderBytes = 4;
// Receive checks this limit before it makes room for the message, so a broken length cannot ask
// for up to 4 GiB. The limit includes the header, and Send does not apply it.
constexpr std::uint32_t kMaxFrameBytes = 16u * 1024u * 1024u;

} // namespace

FramedLink::~FramedLink() {
    Close();
}

bool FramedLink::Connect(const std::string& address, std::uint16_t port, const std::string& from) {
    Close();
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // Both addresses are parsed before a socket is made. The local port stays 0, so the system
    // picks a free one when `from` is bound.
    if (inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1 ||
        (!from.empty() && inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1)) {
        return false;
    }
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        return false;
    }
    if ((!from.empty() && bind(m_socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) ||
        connect(m_socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        Close();
        return false;
    }
    const int on = 1;
    setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

// The link owns the socket from here on and closes it. It must not be the socket already held,
// which the Close below would end first.
void FramedLink::Adopt(int socket) {
    Close();
    m_socket = socket;
    const int on = 1;
    setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool FramedLink::SendRaw(const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = send(m_socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

bool FramedLink::Send(const std::vector<std::uint8_t>& message) {
    const auto length = static_cast<std::uint32_t>(message.size() + kHeaderBytes);
    // A message of 18 bytes gets the length 18 + 4 = 22, sent as 00 00 00 16. Header and message
    // go out from one buffer, because with TCP_NODELAY a header sent by itself could travel as a
    // packet of its own.
    std::vector<std::uint8_t> frame{
        static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
        static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    frame.insert(frame.end(), message.begin(), message.end());
    return IsOpen() && SendRaw(frame);
}

bool FramedLink::ReceiveExact(std::uint8_t* data, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        // recv may return fewer bytes than asked for, hence the loop. A 0 means the peer closed,
        // even in the middle of a frame.
        const ssize_t got = recv(m_socket, data + done, count - done, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool FramedLink::Receive(std::vector<std::uint8_t>& message) {
    std::uint8_t header[kHeaderBytes];
    if (!IsOpen() || !ReceiveExact(header, sizeof header)) {
        return false;
    }
    const std::uint32_t length = (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) |
                                 (std::uint32_t{header[2]} << 8) | header[3];
    // A length of exactly 4 is valid and gives an empty message. After a refused length the stream
    // no longer stands at the start of a frame, so the connection cannot be used further.
    if (length < kHeaderBytes || length > kMaxFrameBytes) {
        return false;
    }
    message.resize(length - kHeaderBytes);
    return message.empty() || ReceiveExact(message.data(), message.size());
}

bool FramedLink::EndedWithin(int hostMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(hostMs);
    std::uint8_t dropped[4096];
    while (IsOpen()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{m_socket, POLLIN, 0};
        // The deadline is fixed at the start, so a peer that keeps sending cannot extend the wait.
        // Less than a whole millisecond left rounds down to 0 and ends it.
        if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) == 0) {
            return false;
        }
        const ssize_t got = recv(m_socket, dropped, sizeof dropped, 0);
        if (got == 0 || (got < 0 && errno != EINTR)) {
            return true;
        }
    }
    return true;
}

void FramedLink::Close() {
    if (m_socket >= 0) {
        // shutdown ends the connection even if another descriptor still refers to the socket,
        // which close alone would not do.
        shutdown(m_socket, SHUT_RDWR);
        close(m_socket);
        m_socket = -1;
    }
}

std::string OwnAddress() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        return "127.0.0.1";
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) {
        return "127.0.0.1";
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    return text;
}

} // namespace pc_client
