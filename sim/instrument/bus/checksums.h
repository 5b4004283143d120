#pragma once

// The two check sums of the instrument bus: the longitudinal redundancy
// check of the ASCII frames and the CRC-16 of the binary (RTU) frames.
#include <cstddef>
#include <cstdint>
#include <span>

namespace sim {

// Two's complement of the byte sum of the binary message (address, function,
// data), as sent in hex before CR LF.
std::uint8_t Lrc(std::span<const std::uint8_t> message);

// CRC-16 with polynomial 0xA001 (reflected 0x8005) and initial value 0xFFFF;
// sent low byte first.
std::uint16_t Crc16(std::span<const std::uint8_t> message);

} // namespace sim
