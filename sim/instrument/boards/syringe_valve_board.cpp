/*
 * Computes a plunger's position on demand from where its last move began, its target and the time
 * since, so no timer is needed. Reads refresh the registers through Update; a write to the target
 * or home register starts a new move.
 */
#include "sim/instrument/boards/syringe_valve_board.h"

#include <algorithm>
#include <cmath>

#include "platform/os/clock.h"

namespace sim {

namespace {

constexpr std::uint16_t kStatus = 0;
constexpr std::uint16_t kTarget = 9;
constexpr std::uint16_t kPosition = 10;
constexpr std::uint16_t kHome = 13;
constexpr std::uint16_t kBusy = 0x08;

} // namespace

void SyringeValveBoard::Update() {
    const double elapsed = static_cast<double>(platform::Clock::GetTickCount() - m_startTick) / 1000.0;
    const double travel = std::fabs(m_to - m_from);
    // From 0 to 30000, 1 s gives 10000; capping at the travel stops the plunger at 30000 after 3
    // s.
    const double moved = std::min(travel, elapsed * kStepsPerSecond);
    const double position = m_from + (m_to >= m_from ? moved : -moved);
    Set(kPosition, static_cast<std::uint16_t>(std::lround(position)));
    const std::uint16_t status = Get(kStatus);
    Set(kStatus, static_cast<std::uint16_t>(moved < travel ? status | kBusy : status & ~kBusy));
}

void SyringeValveBoard::BeforeRead(std::uint16_t, unsigned) {
    std::lock_guard lock(m_mutex);
    Update();
}

void SyringeValveBoard::AfterWrite(std::uint16_t reg, std::uint16_t value) {
    if (reg != kTarget && reg != kHome)
        return;
    std::lock_guard lock(m_mutex);
    // A move written during another starts from the position reached by now.
    Update();
    m_from = Get(kPosition);
    m_to = reg == kHome ? 0.0 : value;
    m_startTick = platform::Clock::GetTickCount();
    Update();
}

} // namespace sim
