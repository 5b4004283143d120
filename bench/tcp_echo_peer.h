#pragma once

// A plain TCP peer for the DeviceHost benches' comparisons: a process of its
// own (so that its CPU time is its own) that accepts connections on a port,
// serves each on a thread of its own as DeviceHost does, and answers every
// length-framed message with a frame of the size that the message's first
// four bytes ask for (big-endian), without looking at anything else.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "sim/pc_client/framed_link.h"

namespace tcp_echo_peer {

// A message for the peer: `size` bytes whose first four ask for a reply of
// `replySize` bytes.
inline std::vector<std::uint8_t> Message(std::size_t size, std::size_t replySize) {
    std::vector<std::uint8_t> message(std::max<std::size_t>(size, 4), 0x5A);
    for (int i = 0; i < 4; ++i) {
        message[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(replySize >> (24 - 8 * i));
    }
    return message;
}

namespace detail {

inline bool ReadExact(int socket, std::uint8_t* data, std::size_t count) {
    while (count > 0) {
        const ssize_t got = recv(socket, data, count, 0);
        if (got <= 0) {
            return false;
        }
        data += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

inline void Serve(int socket) {
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::vector<std::uint8_t> message;
    for (;;) {
        std::uint8_t header[4];
        if (!ReadExact(socket, header, 4)) {
            break;
        }
        const std::uint32_t length = std::uint32_t{header[0]} << 24 | std::uint32_t{header[1]} << 16 |
                                     std::uint32_t{header[2]} << 8 | header[3];
        if (length < 8 || length > (1u << 20)) {
            break;
        }
        message.resize(length - 4);
        if (!ReadExact(socket, message.data(), message.size())) {
            break;
        }
        const std::uint32_t reply = std::uint32_t{message[0]} << 24 | std::uint32_t{message[1]} << 16 |
                                    std::uint32_t{message[2]} << 8 | message[3];
        if (reply > (1u << 20)) {
            break;
        }
        std::vector<std::uint8_t> frame(reply + 4, 0xA5);
        for (int i = 0; i < 4; ++i) {
            frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((reply + 4) >> (24 - 8 * i));
        }
        if (send(socket, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) {
            break;
        }
    }
    close(socket);
}

} // namespace detail

// The peer's process on `port` of all addresses, from construction to
// destruction.
class Peer {
public:
    explicit Peer(std::uint16_t port) {
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(port);
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener, 128) != 0) {
            if (listener >= 0) {
                close(listener);
            }
            return;
        }
        // Forked before the bench starts threads of its own.
        m_process = fork();
        if (m_process == 0) {
            for (;;) {
                const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    std::thread(detail::Serve, client).detach();
                }
            }
        }
        close(listener);
    }
    ~Peer() {
        if (m_process > 0) {
            kill(m_process, SIGKILL);
            waitpid(m_process, nullptr, 0);
        }
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    pid_t Pid() const { return m_process; }
    bool Running() const { return m_process > 0; }

private:
    pid_t m_process = -1;
};

} // namespace tcp_echo_peer
