/*
 * Cuts relay writes to four bits and stream valve writes to eight; other registers are left alone.
 */
#include "sim/instrument/boards/ext_io_board.h"

namespace sim {

void ExtIOBoard::AfterWrite(std::uint16_t reg, std::uint16_t value) {
    if (reg == kRelays) {
        Set(reg, static_cast<std::uint16_t>(value & 0x000F));
    } else if (reg == kStreamValves) {
        Set(reg, static_cast<std::uint16_t>(value & 0x00FF));
    }
}

} // namespace sim
