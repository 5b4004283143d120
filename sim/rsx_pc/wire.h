#pragma once

// The RSX link's wire form, written here on plain sockets so that the
// simulated RSX PC checks the system's framing rather than sharing it: each
// message is one frame, a 4-byte big-endian length that counts itself, then
// the message bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace rsx_pc {

inline constexpr std::size_t kFrameHeaderBytes = 4;
inline constexpr std::size_t kMaxFrameBytes = 16u * 1024u * 1024u;

// The frame carrying the message.
std::vector<std::uint8_t> Frame(const std::vector<std::uint8_t>& message);

// Writes every byte; false when the connection fails first.
bool WriteAll(int socket, const std::uint8_t* data, std::size_t size);

enum class ReadResult { Message, Closed, BadFrame };

// Reads one whole frame; Closed when the connection ends (or fails) first,
// BadFrame for a length below 4 or above 16 MiB.
ReadResult ReadFrame(int socket, std::vector<std::uint8_t>& message);

// A listening IPv4 socket on 127.0.0.1; port 0 picks a free one. Nothing on
// failure.
std::optional<int> ListenOnLoopback(std::uint16_t port);
std::uint16_t LocalPort(int socket);

// A connection to 127.0.0.1:port, or nothing.
std::optional<int> ConnectToLoopback(std::uint16_t port);

} // namespace rsx_pc
