#pragma once

// The syringe pump valve module at address 0x08: a plunger drive that moves
// to a written position (register 9) or home (a write to 13) at a fixed
// speed of platform time, reports its position (10) and, while it moves,
// the busy bit 0x08 of its status (0); the valve mask (17), drive on/off
// (16) and control mode (20) are held as written.
#include <mutex>

#include "platform/os/wintypes.h"
#include "sim/instrument/bus/register_bank.h"

namespace sim {

class SyringeValveBoard : public RegisterBank {
public:
    static constexpr std::uint8_t kAddress = 0x08;
    // Drive steps per second of platform time.
    static constexpr double kStepsPerSecond = 10000.0;

protected:
    void BeforeRead(std::uint16_t first, unsigned count) override;
    void AfterWrite(std::uint16_t reg, std::uint16_t value) override;

private:
    // Position and busy bit at the present time.
    void Update();

    std::mutex m_mutex; // taken after the bank's lock, never before
    double m_from = 0.0;
    double m_to = 0.0;
    DWORD m_startTick = 0;
};

} // namespace sim
