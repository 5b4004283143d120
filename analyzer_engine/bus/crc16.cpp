#include "analyzer_engine/bus/crc16.h"

#include <array>

namespace {

// The tables hold the CRC (reflected polynomial 0xA001) of every byte value,
// split into its high and low byte.
struct Tables {
    std::array<BYTE, 256> high{};
    std::array<BYTE, 256> low{};
};

constexpr Tables MakeTables() {
    Tables tables;
    for (unsigned value = 0; value < 256; ++value) {
        unsigned crc = value;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xA001u : crc >> 1;
        }
        tables.high[value] = static_cast<BYTE>(crc & 0xFFu);
        tables.low[value] = static_cast<BYTE>(crc >> 8);
    }
    return tables;
}

constexpr Tables kTables = MakeTables();

} // namespace

WORD CCrc16::Compute(const BYTE* data, std::size_t length) const {
    BYTE high = 0xFF;
    BYTE low = 0xFF;
    for (std::size_t i = 0; i < length; ++i) {
        const BYTE index = static_cast<BYTE>(high ^ data[i]);
        high = static_cast<BYTE>(low ^ kTables.high[index]);
        low = kTables.low[index];
    }
    return static_cast<WORD>((low << 8) | high);
}
