#pragma once

// The solids gas controller (Solids-EFC module) at address 0x12: split
// fraction and flow-rate set points (5 and 7, hundredths) that the present
// values (6 and 8) approach at first order in platform time, the valve
// register (3: bit 0 V0, bit 1 V1, bit 2 VSO control) mirrored into the
// status (2: bit 0 the flow controller on, bit 5 valve V0; the other bits
// held as set by tests), the error mask (4, held) and the firmware ("A2").
// Tests may make reads of one register fail with an exception.
#include <cstdint>
#include <mutex>
#include <set>
#include <span>
#include <vector>

#include "platform/os/wintypes.h"
#include "sim/instrument/boards/main_board.h"
#include "sim/instrument/bus/register_bank.h"

namespace sim {

class SolidsGasBoard : public RegisterBank {
public:
    static constexpr std::uint8_t kAddress = 0x12;
    static constexpr std::uint16_t kFirmware = 1;
    static constexpr std::uint16_t kStatus = 2;
    static constexpr std::uint16_t kValves = 3;
    static constexpr std::uint16_t kErrors = 4;
    static constexpr std::uint16_t kSplitSetpoint = 5;
    static constexpr std::uint16_t kSplit = 6;
    static constexpr std::uint16_t kFlowSetpoint = 7;
    static constexpr std::uint16_t kFlow = 8;

    explicit SolidsGasBoard(PlantAccess plant);

    std::vector<std::uint8_t> Answer(std::span<const std::uint8_t> request) override;
    // Reads that include `reg` answer exception 4 (device failure) while set.
    void FailReads(std::uint16_t reg, bool fail);

protected:
    void BeforeRead(std::uint16_t first, unsigned count) override;
    void AfterWrite(std::uint16_t reg, std::uint16_t value) override;

private:
    // Moves the present values towards their set points up to now.
    void Follow();

    std::mutex m_mutex; // taken after the bank's lock, never before
    std::set<std::uint16_t> m_failing;
    double m_timeConstantSeconds = 1.0;
    double m_splitSetpoint = 0.0;
    double m_flowSetpoint = 0.0;
    double m_split = 0.0;
    double m_flow = 0.0;
    DWORD m_lastUpdate = 0;
};

} // namespace sim
