#pragma once

// Turning the texts users give into IPv4 addresses.
#include "platform/os/wintypes.h"

#include <netinet/in.h>

#include <optional>
#include <string>

namespace socket_bridge {

// The address text in 8-bit characters, at most 256 of them; nothing for
// null, longer or non-ASCII texts (no such name resolves).
std::optional<std::string> NarrowAddress(LPCWSTR text);

// A dotted IPv4 address.
std::optional<in_addr> ParseDottedAddress(const std::string& text);

// A dotted IPv4 address, or else the first IPv4 address of the host name.
std::optional<in_addr> ResolveAddress(const std::string& text);

// Where a listener without a set address binds: the first address of the
// own host name, or every address when that is a loop-back address.
std::optional<in_addr> OwnHostListenAddress();

} // namespace socket_bridge
