/*
 * Computes the bus's two check sums one byte at a time, without tables or shared state.
 */
#include "sim/instrument/bus/checksums.h"

namespace sim {

std::uint8_t Lrc(std::span<const std::uint8_t> message) {
    std::uint8_t sum = 0;
    for (std::uint8_t b : message)
        sum = static_cast<std::uint8_t>(sum + b);
    // Message and check byte add up to 0 modulo 256: bytes 01 03 give FC.
    return static_cast<std::uint8_t>(-sum);
}

std::uint16_t Crc16(std::span<const std::uint8_t> message) {
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t b : message) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

} // namespace sim
