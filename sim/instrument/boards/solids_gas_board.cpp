/*
 * Models a gas controller whose split and flow lag behind their set points. Nothing runs in the
 * background: the present values are brought up to date when a read arrives and when a set point
 * changes. They live as doubles under m_mutex, and the registers get rounded copies. Requests pass
 * a check for registers set to fail before the register bank sees them.
 */
#include "sim/instrument/boards/solids_gas_board.h"

#include <cmath>

#include "platform/os/clock.h"
#include "sim/instrument/physics/plant.h"

namespace sim {

namespace {

constexpr std::uint16_t kValveBits = 0x7;
constexpr std::uint16_t kV0 = 0x1;
constexpr std::uint16_t kVso = 0x4;
constexpr std::uint16_t kControlOnStatus = 0x1;
constexpr std::uint16_t kV0Status = 0x20;
constexpr std::uint8_t kDeviceFailure = 4;

} // namespace

SolidsGasBoard::SolidsGasBoard(PlantAccess plant) {
    plant([this](Plant& p) { m_timeConstantSeconds = p.GetScenario().solids.gasTimeConstantSeconds; });
    m_lastUpdate = platform::Clock::GetTickCount();
    Set(kFirmware, static_cast<std::uint16_t>('A' << 8 | '2'));
}

std::vector<std::uint8_t> SolidsGasBoard::Answer(std::span<const std::uint8_t> request) {
    if (request.size() == 6 && request[1] == kReadHoldingRegisters) {
        const unsigned first = static_cast<unsigned>(request[2] << 8 | request[3]);
        const unsigned count = static_cast<unsigned>(request[4] << 8 | request[5]);
        std::lock_guard lock(m_mutex);
        for (const std::uint16_t reg : m_failing) {
            // A read of 4 registers from 5 covers 5 to 8, so a failing 8 refuses the whole read
            // and a failing 9 does not.
            if (reg >= first && reg < first + count)
                return ExceptionReply(request[0], request[1], kDeviceFailure);
        }
    }
    // m_mutex was released with the block above: the bank takes its own lock first and then calls
    // the hooks, which take m_mutex.
    return RegisterBank::Answer(request);
}

void SolidsGasBoard::FailReads(std::uint16_t reg, bool fail) {
    std::lock_guard lock(m_mutex);
    if (fail)
        m_failing.insert(reg);
    else
        m_failing.erase(reg);
}

void SolidsGasBoard::Follow() {
    const DWORD now = platform::Clock::GetTickCount();
    const double seconds = static_cast<double>(now - m_lastUpdate) / 1000.0;
    m_lastUpdate = now;
    // With a time constant of 1 s, 1 s closes 63.2% of the gap: from 0 towards 5000 the value
    // reaches about 3161. Several short steps end where one long step would.
    const double share = 1.0 - std::exp(-seconds / m_timeConstantSeconds);
    m_split += (m_splitSetpoint - m_split) * share;
    m_flow += (m_flowSetpoint - m_flow) * share;
}

void SolidsGasBoard::BeforeRead(std::uint16_t, unsigned) {
    std::lock_guard lock(m_mutex);
    Follow();
    Set(kSplit, static_cast<std::uint16_t>(std::lround(m_split)));
    Set(kFlow, static_cast<std::uint16_t>(std::lround(m_flow)));
    const std::uint16_t valves = Get(kValves);
    std::uint16_t status = static_cast<std::uint16_t>(Get(kStatus) & ~(kControlOnStatus | kV0Status));
    status = static_cast<std::uint16_t>(status | ((valves & kVso) != 0 ? kControlOnStatus : 0) |
                                        ((valves & kV0) != 0 ? kV0Status : 0));
    Set(kStatus, status);
}

void SolidsGasBoard::AfterWrite(std::uint16_t reg, std::uint16_t value) {
    std::lock_guard lock(m_mutex);
    if (reg == kValves) {
        Set(kValves, static_cast<std::uint16_t>(value & kValveBits));
    } else if (reg == kSplitSetpoint || reg == kFlowSetpoint) {
        // The present values move from where they are at the change.
        Follow();
        (reg == kSplitSetpoint ? m_splitSetpoint : m_flowSetpoint) = value;
    }
}

} // namespace sim
