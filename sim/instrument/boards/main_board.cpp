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
constexpr std::uint16_t kRevisionCommand = 64;

// The board has no valves behind the spare bits: they read back as 0.
constexpr std::uint16_t kBankAValves = 0x3F;
constexpr std::uint16_t kBankBValves = 0xE7;

bool HasHeater(int n) {
    return n == 0 || n == 1 || n == 2 || n == 4;
}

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

void MainBoard::SetTimeline(DeviceTimeline* timeline) {
    std::lock_guard lock(m_mutex);
    m_timeline = timeline;
}

std::vector<std::uint16_t> MainBoard::Commands() const {
    std::lock_guard lock(m_mutex);
    return m_commands;
}

void MainBoard::BeforeRead(std::uint16_t first, unsigned count) {
    m_plant([&](Plant& plant) {
        if (InRange(kBankA, first, count))
            Set(kBankA, plant.ValveBankA() & kBankAValves);
        if (InRange(kBankB, first, count))
            Set(kBankB, plant.ValveBankB() & kBankBValves);
        if (InRange(kHeaterEnable, first, count))
            Set(kHeaterEnable, plant.HeaterEnableMask());
        for (int n = 0; n < kHeaterCount; ++n) {
            const auto reg = static_cast<std::uint16_t>(kTemperatures + n);
            if (InRange(reg, first, count))
                Set(reg, HasHeater(n)
                             ? Counts(plant.Output("heater." + std::to_string(n) + ".temperature"), 1.0)
                             : 0);
        }
        if (InRange(kEfcFlow, first, count))
            Set(kEfcFlow, Counts(plant.Output("efc.flow"), 10.0));
        if (InRange(kEpcPressure, first, count))
            Set(kEpcPressure, Counts(plant.Output("epc.pressure"), 100.0));
    });
}

void MainBoard::AfterWrite(std::uint16_t reg, std::uint16_t value) {
    std::unique_lock lock(m_mutex);
    if (reg == kCommand) {
        m_commands.push_back(value);
        if (value == kRevisionCommand)
            Set(kDataHigh, static_cast<std::uint16_t>(static_cast<unsigned char>(m_revision)));
        return;
    }
    const bool valvesApply = !m_valvesNeverApply;
    DeviceTimeline* const timeline = m_timeline;
    if (reg == kControl) {
        if (timeline != nullptr)
            timeline->AddRegister(TimelineDevice::Control, value, m_lastControl);
        m_lastControl = value;
    }
    lock.unlock();
    m_plant([&](Plant& plant) {
        if (reg == kBankA) {
            if (timeline != nullptr)
                timeline->AddRegister(TimelineDevice::ValveBankA, value & kBankAValves, plant.ValveBankA());
            if (valvesApply)
                plant.SetValveBankA(value & kBankAValves);
        } else if (reg == kBankB) {
            if (timeline != nullptr)
                timeline->AddRegister(TimelineDevice::ValveBankB, value & kBankBValves, plant.ValveBankB());
            if (valvesApply)
                plant.SetValveBankB(value & kBankBValves);
        } else if (reg == kHeaterEnable) {
            plant.SetHeaterEnableMask(value);
        } else if (reg >= kSetpoints && reg < kSetpoints + kHeaterCount && HasHeater(reg - kSetpoints)) {
            plant.SetInput("heater." + std::to_string(reg - kSetpoints) + ".setpoint", value);
        } else if (reg == kEfcSetpoint) {
            plant.SetInput("efc.setpoint", value / 10.0);
        } else if (reg == kEpcSetpoint) {
            plant.SetInput("epc.setpoint", value / 100.0);
        }
    });
}

} // namespace sim
