#pragma once

// A TCP port for a test's listener. Ports are drawn below the kernel's
// ephemeral range, so an outgoing connection of a test running beside this
// one cannot take the port between the draw and the listener's bind, and no
// port is handed out twice in one process.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <random>
#include <set>

namespace platform::testing {

inline bool PortBinds(std::uint16_t port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    if (probe < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    const bool binds = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return binds;
}

inline std::uint16_t FreePort() {
    constexpr std::uint16_t kLowest = 20000;
    constexpr std::uint16_t kHighest = 32000;
    static std::mutex lock;
    static std::set<std::uint16_t> handedOut;
    static std::mt19937 draw{std::random_device{}()};
    std::lock_guard held(lock);
    std::uniform_int_distribution<int> range(kLowest, kHighest);
    for (;;) {
        const auto port = static_cast<std::uint16_t>(range(draw));
        if (handedOut.count(port) == 0 && PortBinds(port)) {
            handedOut.insert(port);
            return port;
        }
    }
}

} // namespace platform::testing
