/*
 * Models a cup loader, a burning sample and a timed bag flush, worked out from elapsed platform
 * time on demand. Reads, loader and macro writes and SampleGas first fetch the furnace temperature
 * from the plant and then call CatchUp, which ends what is due and burns the cup. The moving state
 * is guarded by m_mutex, which must not be held while calling into the plant, so burnt carbon is
 * collected in m_burntUg and handed over after unlocking.
 */
#include "sim/instrument/boards/solids_module_board.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/os/clock.h"
#include "sim/instrument/physics/plant.h"

namespace sim {

namespace {

constexpr std::uint16_t kErrorPending = 0x1;
constexpr std::uint16_t kLoaderMoving = 0x2;
constexpr std::uint16_t kMacroRunning = 0x4;
constexpr std::uint16_t kOutputBits = 0x7F;
constexpr std::uint16_t kTicNotCalibrated = 0x1;
constexpr std::uint16_t kTcNotCalibrated = 0x2;

constexpr std::uint16_t kJogUp = 4;
constexpr std::uint16_t kJogDown = 5;
constexpr std::uint16_t kCalibTic = 6;
constexpr std::uint16_t kCalibrateLoader = 7;
constexpr std::uint16_t kStop = 8;
constexpr std::uint16_t kBagFlush = 1;
constexpr std::uint16_t kResetConfiguration = 4;

// A jog is a short nudge of the loader.
constexpr double kJogShareOfMove = 0.2;

// The upper bound keeps the cast within a 32-bit DWORD; a negative time becomes 0 and is over at
// once.
DWORD Milliseconds(double seconds) {
    return static_cast<DWORD>(std::clamp(seconds * 1000.0, 0.0, 4.0e9));
}

// 412.6 reads as 413; a value below zero, or one that isn't finite, reads as 0.
std::uint16_t Degrees(double celsius) {
    return static_cast<std::uint16_t>(std::isfinite(celsius) ? std::clamp(std::lround(celsius), 0L, 65535L)
                                                             : 0);
}

// The unsigned difference holds across a tick wrap: from 0xFFFFFF00 to 0x100 is 512 ms.
bool Elapsed(DWORD start, DWORD length, DWORD now) {
    return now - start >= length;
}

} // namespace

SolidsModuleBoard::SolidsModuleBoard(PlantAccess plant) : m_plant(std::move(plant)) {
    m_plant([this](Plant& p) {
        m_constants = p.GetScenario().solids;
        m_ignitionC = p.GetScenario().chemistry.furnaceIgnitionC;
        m_ambientC = p.GetScenario().ambientC;
    });
    m_lastUpdate = platform::Clock::GetTickCount();
    Set(kFirmware, static_cast<std::uint16_t>('B' << 8 | '1'));
    SetDoorOpen(m_constants.doorOpen);
}

void SolidsModuleBoard::SetDoorOpen(bool open) {
    const std::uint16_t errors = Get(kErrors);
    Set(kErrors, static_cast<std::uint16_t>(open ? errors | kDoorOpen : errors & ~kDoorOpen));
}

void SolidsModuleBoard::SetPowerCycled(bool cycled) {
    std::lock_guard lock(m_mutex);
    m_powerCycled = cycled;
}

double SolidsModuleBoard::FurnaceTemperature() const {
    double celsius = 0.0;
    m_plant([&celsius](Plant& p) { celsius = p.Output("solids.furnace.temperature"); });
    return celsius;
}

void SolidsModuleBoard::Update(double furnaceC) {
    const DWORD now = platform::Clock::GetTickCount();
    // Arrival comes first, so the cup tests below see the position just reached.
    if (m_moving && Elapsed(m_moveStart, m_moveMs, now)) {
        m_moving = false;
        m_position = m_target;
    }
    if (m_macro && Elapsed(m_macroStart, m_macroMs, now)) {
        m_macro = false;
    }
    const double seconds = static_cast<double>(now - m_lastUpdate) / 1000.0;
    m_lastUpdate = now;
    if (!m_moving && m_position == kHome) {
        m_remaining = 1.0; // a fresh cup
    } else if (!m_moving && m_position == kReactor && furnaceC >= m_ignitionC) {
        const double before = m_remaining;
        // One time constant leaves 36.8% of the carbon. Factors multiply, so the number of polls
        // during a burn doesn't change the total.
        m_remaining *= std::exp(-seconds / m_constants.burnTimeConstantSeconds);
        m_burntUg += m_constants.cupCarbonUg * (before - m_remaining);
    }
}

void SolidsModuleBoard::CatchUp(double furnaceC) {
    double burnt = 0.0;
    {
        std::lock_guard lock(m_mutex);
        Update(furnaceC);
        // Taken and zeroed under the lock, so two threads can't both hand over the same carbon.
        burnt = std::exchange(m_burntUg, 0.0);
    }
    if (burnt > 0.0) {
        m_plant([burnt](Plant& p) { p.AddSolidsGas(burnt); });
    }
}

void SolidsModuleBoard::StartMove(int target, double seconds) {
    m_moving = true;
    m_target = target;
    m_moveStart = platform::Clock::GetTickCount();
    m_moveMs = Milliseconds(seconds);
    // A stop clears only m_moving, so this is also the position a stopped loader keeps until a
    // later move arrives.
    m_position = kNone;
}

void SolidsModuleBoard::Loader(std::uint16_t command) {
    const double move = m_constants.loaderMoveSeconds;
    switch (command) {
    case kHome:
    case kTic:
    case kReactor:
        // The position already held needs no move; while moving, even a repeat of the same command
        // starts the full time again.
        if (m_moving || m_position != command)
            StartMove(command, move);
        break;
    case kJogUp:
    case kJogDown:
        // A 10 s move gives a 2 s jog. It ends at no position, so a cup jogged out of the Reactor
        // stops burning.
        StartMove(kNone, move * kJogShareOfMove);
        break;
    case kCalibTic:
        Set(kErrors, static_cast<std::uint16_t>(Get(kErrors) & ~kTicNotCalibrated));
        StartMove(kTic, move);
        break;
    case kCalibrateLoader:
        Set(kErrors, static_cast<std::uint16_t>(Get(kErrors) & ~(kTicNotCalibrated | kTcNotCalibrated)));
        StartMove(kHome, move);
        break;
    case kStop:
        m_moving = false; // stays between positions
        break;
    default: // 0 and unknown commands move nothing
        break;
    }
}

void SolidsModuleBoard::BeforeRead(std::uint16_t, unsigned) {
    const double furnaceC = FurnaceTemperature();
    CatchUp(furnaceC);
    std::lock_guard lock(m_mutex);
    std::uint16_t status = static_cast<std::uint16_t>((Get(kOutputs) & kOutputBits) << 8);
    // Idle at Reactor with outputs 0x05 and no flags gives 0x0530; on the move the position bits
    // are 0 and it is 0x0502.
    status =
        static_cast<std::uint16_t>(status | (m_moving ? kLoaderMoving : 0) | (m_macro ? kMacroRunning : 0) |
                                   (m_moving ? 0 : m_position << 4) | (m_powerCycled ? kPowerCycled : 0) |
                                   (Get(kErrors) != 0 ? kErrorPending : 0));
    Set(kStatus, status);
    Set(kFurnaceTemperature, Degrees(furnaceC));
    // The auxiliary sensor sits beside the furnace and warms a little with it.
    Set(kAuxTemperature, Degrees(m_ambientC + 0.02 * (furnaceC - m_ambientC)));
}

void SolidsModuleBoard::AfterWrite(std::uint16_t reg, std::uint16_t value) {
    if (reg == kFurnaceSetpoint) {
        m_plant([value](Plant& p) { p.SetInput("solids.furnace.setpoint", value); });
        return;
    }
    if (reg == kOutputs) {
        Set(kOutputs, static_cast<std::uint16_t>(value & kOutputBits));
        return;
    }
    if (reg != kLoader && reg != kMacro)
        return;
    const double furnaceC = FurnaceTemperature();
    // Settles the burn at the old position before the command changes it, and puts that carbon in
    // the bag before a flush vents it.
    CatchUp(furnaceC);
    if (reg == kMacro && value == kBagFlush) {
        m_plant([](Plant& p) { p.VentSolidsGas(); });
    }
    std::lock_guard lock(m_mutex);
    if (reg == kLoader) {
        Loader(value);
    } else if (value == kBagFlush) {
        // Fill 3 s, squeeze 2 s and 4 cycles run for 20 s. A zero sum or zero cycles counts as 1,
        // so an unset flush still shows as running for 1 s.
        const double cycle = std::max(1.0, static_cast<double>(Get(kFillTime)) + Get(kSqueezeTime));
        m_macro = true;
        m_macroStart = platform::Clock::GetTickCount();
        m_macroMs = Milliseconds(std::max<double>(1.0, Get(kFlushCycles)) * cycle);
    } else if (value == kResetConfiguration) {
        m_powerCycled = false;
    }
}

SolidsSampleGas SolidsModuleBoard::SampleGas() {
    const double furnaceC = FurnaceTemperature();
    CatchUp(furnaceC);
    std::lock_guard lock(m_mutex);
    SolidsSampleGas gas;
    gas.delta13C = m_constants.delta13C;
    gas.burning = !m_moving && m_position == kReactor && furnaceC >= m_ignitionC;
    // With half the carbon left the sample adds half of sampleCO2Ppm; away from the hot Reactor
    // only the background remains.
    gas.co2Ppm = m_constants.backgroundCO2Ppm + (gas.burning ? m_constants.sampleCO2Ppm * m_remaining : 0.0);
    return gas;
}

} // namespace sim
