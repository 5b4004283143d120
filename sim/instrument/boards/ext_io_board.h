#pragma once

// The external I/O module at address 0x14: status (0; bit 0x4 while the
// at-line autosampler is attached, set by the scenario or a test), the four
// expansion relays (1, low four bits), the eight at-line stream valves (2,
// low eight bits) and the four analog output counts (4 to 7). Bits without a
// relay or valve behind them read back as 0.
#include "sim/instrument/bus/register_bank.h"

namespace sim {

class ExtIOBoard : public RegisterBank {
public:
    static constexpr std::uint8_t kAddress = 0x14;
    static constexpr std::uint16_t kStatus = 0;
    static constexpr std::uint16_t kRelays = 1;
    static constexpr std::uint16_t kStreamValves = 2;
    static constexpr std::uint16_t kAtLineAttached = 0x4;

protected:
    void AfterWrite(std::uint16_t reg, std::uint16_t value) override;
};

} // namespace sim
