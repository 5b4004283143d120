#pragma once

// The wire frame: a 4-byte big-endian length that counts itself, then the
// message bytes.
#include <cstddef>
#include <cstdint>

namespace socket_bridge {

inline constexpr std::size_t kFrameHeaderBytes = 4;
// Larger frames are refused on both sides rather than allocated.
inline constexpr std::size_t kMaxFrameBytes = 16u * 1024u * 1024u;
inline constexpr std::size_t kMaxMessageBytes = kMaxFrameBytes - kFrameHeaderBytes;

inline void PutFrameLength(std::uint32_t length, unsigned char* header) {
    header[0] = static_cast<unsigned char>(length >> 24);
    header[1] = static_cast<unsigned char>(length >> 16);
    header[2] = static_cast<unsigned char>(length >> 8);
    header[3] = static_cast<unsigned char>(length);
}

inline std::uint32_t FrameLengthOf(const unsigned char* header) {
    return (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) |
           (std::uint32_t{header[2]} << 8) | std::uint32_t{header[3]};
}

inline bool IsValidFrameLength(std::uint32_t length) {
    return length >= kFrameHeaderBytes && length <= kMaxFrameBytes;
}

} // namespace socket_bridge
