#pragma once

// A TCP port for a test's listener. Ports are drawn below the kernel's
// ephemeral range, so an outgoing connection of a test running beside this
// one cannot take the port between the draw and the listener's bind, and no
// port is handed out twice in one process. Test programs side by side claim
// their ports with a lock on a file of the port's number, held until the
// program ends: a port that another program drew, and has not bound yet,
// passes the bind probe.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <random>
#include <set>
#include <string>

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

// Claims the port for this program: the open descriptor that holds the
// lock, or -1 when another program holds it. Without a folder of this
// user's to claim in, every port counts as claimed (descriptor -2).
inline int ClaimPort(std::uint16_t port) {
    const std::string folder = "/tmp/qxctoc-test-ports-" + std::to_string(::getuid());
    struct stat info {};
    if (::mkdir(folder.c_str(), 0700) != 0 &&
        (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())) {
        return -2;
    }
    const int file = ::open((folder + "/" + std::to_string(port)).c_str(),
                            O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) {
        return -2;
    }
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        ::close(file);
        return -1;
    }
    return file;
}

inline std::uint16_t FreePort() {
    constexpr std::uint16_t kLowest = 20000;
    constexpr std::uint16_t kHighest = 32000;
    // The newest claims stay held; an older port is bound by now or done with.
    constexpr std::size_t kClaimsHeld = 64;
    static std::mutex lock;
    static std::set<std::uint16_t> handedOut;
    static std::deque<int> claims;
    static std::mt19937 draw{std::random_device{}()};
    std::lock_guard held(lock);
    std::uniform_int_distribution<int> range(kLowest, kHighest);
    for (;;) {
        const auto port = static_cast<std::uint16_t>(range(draw));
        if (handedOut.count(port) != 0 || !PortBinds(port)) {
            continue;
        }
        const int claim = ClaimPort(port);
        if (claim == -1) {
            continue;
        }
        if (claim >= 0) {
            claims.push_back(claim);
        }
        if (claims.size() > kClaimsHeld) {
            ::close(claims.front());
            claims.pop_front();
        }
        handedOut.insert(port);
        return port;
    }
}

} // namespace platform::testing
