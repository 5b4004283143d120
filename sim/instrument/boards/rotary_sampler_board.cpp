/*
 * Models a sampler that carries out one timed move at a time. A write starts a move with its
 * duration and busy bit; nothing runs in the background, and a later read or write finds the time
 * has passed and lets the move arrive. Publish then rebuilds the status, vial and depth registers
 * from the member state and tells the plant when the vial under the needle changes. Private steps
 * expect m_mutex to be held, except during construction.
 */
#include "sim/instrument/boards/rotary_sampler_board.h"

#include "platform/os/clock.h"

namespace sim {

namespace {

constexpr std::uint16_t kAbortCommand = 1;
constexpr std::uint16_t kTestAllCommand = 3;
constexpr std::uint16_t kHomeNeedleCommand = 6;
constexpr std::uint16_t kHomeXCommand = 7;
constexpr std::uint16_t kHomeThetaCommand = 8;
constexpr std::uint16_t kExtendCommand = 9;

// The command number n of a written value 1 << (n - 1): the lowest bit set
// wins; 0 for none.
std::uint16_t CommandNumber(std::uint16_t value) {
    for (std::uint16_t n = 1; n <= 16; ++n) {
        if ((value & (1U << (n - 1))) != 0)
            return n;
    }
    return 0;
}

} // namespace

RotarySamplerBoard::RotarySamplerBoard(PlantAccess plant) : m_plant(std::move(plant)) {
    m_plant([this](Plant& p) {
        const RotarySamplerScenario& rotary = p.GetScenario().rotary;
        m_coverOff = rotary.coverOff;
        m_errors = static_cast<std::uint16_t>(rotary.errors & kErrorBits);
    });
    Set(kFirmware, kDefaultFirmware);
    // No other thread knows the board yet.
    Publish();
}

void RotarySamplerBoard::SetCoverOff(bool off) {
    // Shows in the status from the next read or write on, when Publish runs.
    std::lock_guard lock(m_mutex);
    m_coverOff = off;
}

void RotarySamplerBoard::SetErrorBits(std::uint16_t bits) {
    std::lock_guard lock(m_mutex);
    // The mask keeps a test from setting position or busy bits through the error word.
    m_errors = static_cast<std::uint16_t>(bits & kErrorBits);
}

void RotarySamplerBoard::SetStuck(bool stuck) {
    std::lock_guard lock(m_mutex);
    m_stuck = stuck;
}

int RotarySamplerBoard::VialUnderNeedle() const {
    std::lock_guard lock(m_mutex);
    return VialUnderNeedleLocked();
}

std::vector<std::uint16_t> RotarySamplerBoard::Commands() const {
    std::lock_guard lock(m_mutex);
    return m_commands;
}

int RotarySamplerBoard::VialUnderNeedleLocked() const {
    // The needle is in a vial just when the arm is extended and the depth is above 0; otherwise
    // the answer is 0.
    return m_extended && m_depth > 0 ? m_trayVial : 0;
}

void RotarySamplerBoard::BeforeRead(std::uint16_t, unsigned) {
    std::lock_guard lock(m_mutex);
    Update();
}

void RotarySamplerBoard::AfterWrite(std::uint16_t reg, std::uint16_t value) {
    std::lock_guard lock(m_mutex);
    // Settles a move whose time is already up before the write can replace it; otherwise its
    // result would be lost.
    Update();
    if (reg == kGoToVial) {
        // A new move replaces one still under way, which then never arrives.
        Start(Move::Vial, value, kVialMs, kTrayBusy);
    } else if (reg == kDepthSetPoint) {
        Start(Move::Needle, value, kNeedleMs, kNeedleBusy);
    } else if (reg == kCommand) {
        m_commands.push_back(value);
        // Writing 0x0100 gives command 9, extend; 0x0104 gives 3, since the lower bit wins.
        switch (CommandNumber(value)) {
        case kAbortCommand:
            // Arrive is not called, so tray, arm and depth stay where the last finished move left
            // them.
            m_move = Move::None;
            break;
        case kTestAllCommand:
            Start(Move::TestAll, 0, kTestAllMs, kTestBusy);
            break;
        case kHomeNeedleCommand:
            Start(Move::HomeNeedle, 0, kHomeMs, kNeedleBusy);
            break;
        case kHomeXCommand:
            Start(Move::HomeX, 0, kTrayMs, kXBusy);
            break;
        case kHomeThetaCommand:
            Start(Move::HomeTheta, 0, kHomeMs, kTrayBusy);
            break;
        case kExtendCommand:
            Start(Move::Extend, 0, kTrayMs, kXBusy);
            break;
        default:
            break;
        }
    }
    Publish();
}

void RotarySamplerBoard::Start(Move move, std::uint16_t target, DWORD ms, std::uint16_t busyBit) {
    m_move = move;
    m_target = target;
    m_moveMs = ms;
    m_busyBit = busyBit;
    m_moveStart = platform::Clock::GetTickCount();
}

void RotarySamplerBoard::Update() {
    if (m_move != Move::None && platform::Clock::GetTickCount() - m_moveStart >= m_moveMs) {
        // Checked when the time is up, not at the start: a stuck sampler still shows busy for the
        // full time, then stops with its position and home bits unchanged.
        if (!m_stuck)
            Arrive();
        // Cleared after Arrive, which chooses its action by m_move.
        m_move = Move::None;
    }
    Publish();
}

void RotarySamplerBoard::Arrive() {
    switch (m_move) {
    case Move::Vial:
        m_trayVial = m_target;
        m_extended = true;
        m_homes = static_cast<std::uint16_t>(m_homes & ~(kThetaHome | kXHome));
        break;
    case Move::Needle:
        m_depth = m_target;
        // Depth 0 is the needle's home, so a move to 0 sets the home bit just as homing does.
        m_homes = static_cast<std::uint16_t>(m_depth == 0 ? m_homes | kNeedleHome : m_homes & ~kNeedleHome);
        break;
    case Move::HomeNeedle:
        m_depth = 0;
        m_homes |= kNeedleHome;
        break;
    case Move::HomeX:
        // The tray position is kept, so a later extend returns to the same vial.
        m_extended = false;
        m_homes |= kXHome;
        break;
    case Move::HomeTheta:
        m_trayVial = 1;
        m_homes |= kThetaHome;
        break;
    case Move::Extend:
        m_extended = true;
        m_homes = static_cast<std::uint16_t>(m_homes & ~kXHome);
        break;
    case Move::TestAll:
    case Move::None:
        break;
    }
}

void RotarySamplerBoard::Publish() {
    // Built from nothing each time, so bits of finished moves and stopped pumps disappear by
    // themselves.
    std::uint16_t status = static_cast<std::uint16_t>(m_homes | m_errors);
    if (m_coverOff)
        status |= kCoverOffBit;
    if (m_move != Move::None)
        status |= m_busyBit;
    if (Get(kStirrer) != 0)
        status |= kStirrerOn;
    if (Get(kWashPump) != 0)
        status |= kWashPumpOn;
    if (Get(kWastePump) != 0)
        status |= kWastePumpOn;
    Set(kStatus, status);
    Set(kVial, m_extended ? m_trayVial : 0);
    Set(kDepth, m_depth);
    const int vial = VialUnderNeedleLocked();
    // The plant hears of changes alone. It is entered with m_mutex held, so a plant action must
    // not call back into this board.
    if (vial != m_plantVial) {
        m_plantVial = vial;
        m_plant([vial](Plant& plant) { plant.SetInput("sampler.vial", vial); });
    }
}

} // namespace sim
