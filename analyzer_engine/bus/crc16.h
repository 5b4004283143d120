#pragma once

// The CRC-16 of Modbus RTU frames (initial value all ones), by the two
// 256-entry tables of the serial-line rules: one for the high byte, one for
// the low byte.
#include <cstddef>

#include "platform/os/wintypes.h"

class CCrc16 {
public:
    // The CRC of the bytes; 0xFFFF for none. On the wire the low-order byte
    // goes first.
    WORD Compute(const BYTE* data, std::size_t length) const;
};
