#pragma once

// What a device model on the bus line offers the line: Modbus boards answer
// request PDUs by address, the text devices answer CR-terminated commands by
// prefix. The generic register bank and the board and device models
// implement these.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class ModbusDevice {
public:
    virtual ~ModbusDevice() = default;
    // The reply PDU (address, function, data; no check sum) to a request PDU
    // addressed to this device, or nothing for no reply. Called on the line's
    // thread; a model guards its own state.
    virtual std::vector<std::uint8_t> Answer(std::span<const std::uint8_t> request) = 0;
};

class TextDevice {
public:
    virtual ~TextDevice() = default;
    // The reply, terminator included, to one command (its text without the
    // CR), or an empty text for no reply.
    virtual std::string Answer(std::string_view command) = 0;
};

} // namespace sim
