/*
 * Turns wide text into an IPv4 address in two steps: it is first narrowed to ASCII, then read as a
 * dotted address or, failing that, looked up as a host name. A listener without an address starts
 * from the machine's own name and takes the same lookup. A failed step gives an empty optional.
 */
#include "socket_bridge/address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <climits>

namespace socket_bridge {

namespace {

constexpr std::size_t kMaxAddressBytes = 256;

bool IsLoopBack(in_addr address) {
    return (ntohl(address.s_addr) >> 24) == 127;
}

} // namespace

std::optional<std::string> NarrowAddress(LPCWSTR text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string narrow;
    for (; *text != 0; ++text) {
        // Cutting a longer name short would reach another host.
        if (*text > 0x7F || narrow.size() == kMaxAddressBytes) {
            return std::nullopt;
        }
        narrow += static_cast<char>(*text);
    }
    return narrow;
}

std::optional<in_addr> ParseDottedAddress(const std::string& text) {
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) {
        return std::nullopt;
    }
    return address;
}

std::optional<in_addr> ResolveAddress(const std::string& text) {
    if (auto dotted = ParseDottedAddress(text)) {
        return dotted;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (text.empty() || getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0) {
        return std::nullopt;
    }
    std::optional<in_addr> first;
    if (found != nullptr && found->ai_addr != nullptr) {
        first = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    }
    // The address has been copied out of the list, so the list can go.
    freeaddrinfo(found);
    return first;
}

std::optional<in_addr> OwnHostListenAddress() {
    // The zeroed byte past the size given to gethostname keeps a name of full length terminated.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        return std::nullopt;
    }
    std::optional<in_addr> address = ResolveAddress(name);
    // A Linux host name usually names 127.0.1.1 or 127.0.0.1; listening there
    // would shut out the PC the listener is for.
    if (address && IsLoopBack(*address)) {
        address->s_addr = htonl(INADDR_ANY);
    }
    return address;
}

} // namespace socket_bridge
