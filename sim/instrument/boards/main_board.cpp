/*
 * Links the register bank to the simulated plant. Before a read, BeforeRead copies valve, heater,
 * pressure and flow values from the plant into the registers asked for; after a write, AfterWrite
 * passes the value on to the plant or to the sensor model. The plant's lock and m_mutex are never
 * held together: values cross between the two sides in local variables. Valve banks are read back
 * from the plant, so a write that was not applied shows as the old valve state.
 */
#include "sim/instrument/boards/main_board.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace sim {

namespace {

constexpr std::uint16_t kControl = 0x00;
constexpr std::uint16_t kBankA = 0x01;
constexpr std::uint16_t kHeaterEnable = 0x04;
constexpr std::uint16_t kFirmware = 0x08;
constexpr std::uint16_t kSetpoints = 0x10;
constexpr std::uint16_t kTemperatures = 0x60;
constexpr std::uint16_t kBankB = 155;
constexpr std::uint16_t kStatus = 156;
constexpr std::uint16_t kCommand = 157;
constexpr std::uint16_t kEfcFlow = 158;
constexpr std::uint16_t kEpcPressure = 159;
constexpr std::uint16_t kEfcSetpoint = 160;
constexpr std::uint16_t kEpcSetpoint = 161;
constexpr std::uint16_t kDataHigh = 162;
constexpr std::uint16_t kDataLow = 163;
constexpr std::uint16_t kRevisionCommand = 64;

// The board has no valves behind the spare bits: they read back as 0.
constexpr std::uint16_t kBankAValves = 0x3F;
constexpr std::uint16_t kBankBValves = 0xE7;
constexpr std::uint16_t kEpcDisabled = 0x20;

bool HasHeater(int n) {
    return n == 0 || n == 1 || n == 2 || n == 4;
}

// Rounds and limits like the sensor registers do: NaN, infinity and negative values give 0, large
// ones 65535.
std::uint16_t Counts(double value, double scale) {
    const double counts = std::floor(value * scale + 0.5);
    return static_cast<std::uint16_t>(std::isfinite(counts) && counts > 0.0 ? std::min(counts, 65535.0)
                                                                            : 0.0);
}

bool InRange(std::uint16_t reg, std::uint16_t first, unsigned count) {
    return reg >= first && reg < first + count;
}

} // namespace

MainBoard::MainBoard(PlantAccess plant) : m_plant(std::move(plant)) {
    Set(kStatus, kHealthyStatus);
    SetFirmwareVersion('b', 'f');
}

void MainBoard::SetEpcEfcRevision(char letter) {
    std::lock_guard lock(m_mutex);
    m_revision = letter;
}

void MainBoard::SetFirmwareVersion(char high, char low) {
    Set(kFirmware, static_cast<std::uint16_t>((static_cast<unsigned char>(high) << 8) |
                                              static_cast<unsigned char>(low)));
}

void MainBoard::SetValvesNeverApply(bool never) {
    std::lock_guard lock(m_mutex);
    m_valvesNeverApply = never;
}

void MainBoard::HoldRegister(std::uint16_t reg, bool hold) {
    // Read before m_mutex is taken, because the bank's lock has to come first.
    const std::uint16_t value = Get(reg);
    std::lock_guard lock(m_mutex);
    if (hold) {
        m_heldRegisters[reg] = value;
    } else {
        m_heldRegisters.erase(reg);
    }
}

void MainBoard::SetTimeline(DeviceTimeline* timeline) {
    std::lock_guard lock(m_mutex);
    m_timeline = timeline;
}

std::vector<std::uint16_t> MainBoard::Commands() const {
    std::lock_guard lock(m_mutex);
    return m_commands;
}

void MainBoard::SetPressureCurve(const GasSensors::PressureCurve& curve) {
    std::lock_guard lock(m_mutex);
    m_sensors.SetPressureCurve(curve);
}

void MainBoard::SetFlowCurve(const GasSensors::FlowCurve& curve) {
    std::lock_guard lock(m_mutex);
    m_sensors.SetFlowCurve(curve);
}

void MainBoard::SetLeakRates(const std::array<double, 3>& psiPerMinute) {
    std::lock_guard lock(m_mutex);
    m_sensors.SetLeakRates(psiPerMinute);
}

void MainBoard::FreezeHeater(int heater, bool frozen) {
    if (heater < 0 || heater >= static_cast<int>(m_frozenHeaters.size()))
        return;
    std::lock_guard lock(m_mutex);
    // Just a request: the value is captured by the next BeforeRead, which has the plant's
    // temperature at hand. Freezing a heater that is already frozen keeps the older value;
    // releasing it drops that value, so a later freeze captures afresh.
    m_freezeRequests[static_cast<std::size_t>(heater)] = frozen;
    if (!frozen)
        m_frozenHeaters[static_cast<std::size_t>(heater)].reset();
}

void MainBoard::BeforeRead(std::uint16_t first, unsigned count) {
    // Plant values first, the board's own model after, never both locks.
    std::array<std::uint16_t, kHeaterCount> temperatures{};
    double pressure = 0.0;
    double flow = 0.0;
    double seconds = 0.0;
    m_plant([&](Plant& plant) {
        if (InRange(kBankA, first, count))
            Set(kBankA, plant.ValveBankA() & kBankAValves);
        if (InRange(kBankB, first, count))
            Set(kBankB, plant.ValveBankB() & kBankBValves);
        if (InRange(kHeaterEnable, first, count))
            Set(kHeaterEnable, plant.HeaterEnableMask());
        // Fetched on every read, whatever registers it covers, so that a pending freeze takes the
        // temperature of the first read after the request. Positions without a heater read 0.
        for (int n = 0; n < kHeaterCount; ++n)
            temperatures[static_cast<std::size_t>(n)] =
                HasHeater(n) ? Counts(plant.Output("heater." + std::to_string(n) + ".temperature"), 1.0) : 0;
        pressure = plant.Output("epc.pressure");
        flow = plant.Output("efc.flow");
        seconds = plant.SimulatedSeconds();
    });
    std::lock_guard lock(m_mutex);
    for (int n = 0; n < kHeaterCount; ++n) {
        const auto index = static_cast<std::size_t>(n);
        if (m_freezeRequests[index] && !m_frozenHeaters[index])
            m_frozenHeaters[index] = temperatures[index];
        const auto reg = static_cast<std::uint16_t>(kTemperatures + n);
        if (InRange(reg, first, count))
            Set(reg, m_frozenHeaters[index].value_or(temperatures[index]));
    }
    if (InRange(kEfcFlow, first, count))
        Set(kEfcFlow, m_sensors.FlowRegister(flow));
    // While the path is sealed and leak rates are known, the leak model's pressure takes the place
    // of the plant's.
    if (InRange(kEpcPressure, first, count))
        Set(kEpcPressure, m_sensors.PressureRegister(m_sensors.SealedPressure(seconds).value_or(pressure)));
}

void MainBoard::AfterWrite(std::uint16_t reg, std::uint16_t value) {
    std::unique_lock lock(m_mutex);
    // The bank already holds the new value, so the old one is put back. Returning here also keeps
    // a held register out of the command list, the timeline and the plant.
    if (const auto held = m_heldRegisters.find(reg); held != m_heldRegisters.end()) {
        Set(reg, held->second);
        return;
    }
    if (reg == kCommand) {
        m_commands.push_back(value);
        // Answered here and not passed to the sensors: the letter lands in the low byte of
        // register 162, so 'I' reads as 0x0049.
        if (value == kRevisionCommand) {
            Set(kDataHigh, static_cast<std::uint16_t>(static_cast<unsigned char>(m_revision)));
            return;
        }
        // The constant is taken from registers 162 and 163 as they stand now, so a master has to
        // write both before the command.
        m_sensors.Command(value, Get(kDataHigh), Get(kDataLow));
        // Replaces just the two mode bits; faults a test has set in the status stay.
        Set(kStatus, m_sensors.ApplyModes(Get(kStatus)));
        return;
    }
    // Copied while m_mutex is held, because the plant action below runs without it.
    const bool valvesApply = !m_valvesNeverApply;
    DeviceTimeline* const timeline = m_timeline;
    if (reg == kControl) {
        if (timeline != nullptr)
            timeline->AddRegister(TimelineDevice::Control, value, m_lastControl);
        // Kept up to date without a timeline too, so that one attached later gets the right
        // previous value.
        m_lastControl = value;
    }
    // Released before the plant is entered; holding both locks could deadlock with a thread that
    // takes them in the other order.
    lock.unlock();
    struct Seal {
        bool sealed;
        double seconds;
        double psi;
        std::uint16_t bankA;
    };
    std::optional<Seal> sealChange;
    m_plant([&](Plant& plant) {
        if (reg == kBankA) {
            // Entered before the valves change, while the plant still gives the previous bank
            // value.
            if (timeline != nullptr)
                timeline->AddRegister(TimelineDevice::ValveBankA, value & kBankAValves, plant.ValveBankA());
            if (valvesApply)
                plant.SetValveBankA(value & kBankAValves);
        } else if (reg == kBankB) {
            if (timeline != nullptr)
                timeline->AddRegister(TimelineDevice::ValveBankB, value & kBankBValves, plant.ValveBankB());
            if (valvesApply) {
                // Taken before the bank is switched, so the leak starts from the pressure at the
                // moment the EPC is disabled. Valves that never apply cause no seal either.
                const double psi = plant.Output("epc.pressure");
                const double seconds = plant.SimulatedSeconds();
                // The bank A state at this moment decides which chamber sections leak; a later
                // change of bank A does not alter the rate of a path already sealed.
                const std::uint16_t bankA = plant.ValveBankA();
                plant.SetValveBankB(value & kBankBValves);
                sealChange = Seal{(value & kEpcDisabled) != 0, seconds, psi, bankA};
            }
        } else if (reg == kHeaterEnable) {
            plant.SetHeaterEnableMask(value);
        } else if (reg >= kSetpoints && reg < kSetpoints + kHeaterCount && HasHeater(reg - kSetpoints)) {
            // Register 0x12 sets heater 2, while 0x13 has no heater behind it and changes nothing
            // in the plant.
            plant.SetInput("heater." + std::to_string(reg - kSetpoints) + ".setpoint", value);
        } else if (reg == kEfcSetpoint) {
            // Registers hold tenths of mL/min here and hundredths of psi below: 2000 means 200
            // mL/min, and 2500 means 25 psi.
            plant.SetInput("efc.setpoint", value / 10.0);
        } else if (reg == kEpcSetpoint) {
            plant.SetInput("epc.setpoint", value / 100.0);
        }
    });
    if (sealChange) {
        // The sensor model is guarded by m_mutex, so the seal waits until the plant's lock is free
        // again.
        std::lock_guard sealLock(m_mutex);
        m_sensors.Seal(sealChange->sealed, sealChange->seconds, sealChange->psi, sealChange->bankA);
    }
}

} // namespace sim
