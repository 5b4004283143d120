/*
 * Turns true pressure and flow into ADC counts through the true curves, then, in value mode, back
 * into units with the constants the board holds. Commands switch the modes and replace the
 * constants but leave the true curves alone, so a reading is true just as long as constants and
 * curve agree. The leak model is separate: Seal records a starting point and a rate, and
 * SealedPressure works out the pressure from them on demand, so no periodic step is needed.
 */
#include "sim/instrument/boards/gas_sensors.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace sim {

namespace {

constexpr std::uint16_t kEpcAdc = 48;
constexpr std::uint16_t kEpcPressure = 50;
constexpr std::uint16_t kEfcAdc = 32;
constexpr std::uint16_t kEfcFlow = 34;
constexpr std::uint16_t kEpcOffset = 128;
constexpr std::uint16_t kEpcSlope = 129;
constexpr std::uint16_t kFlowConstant0 = 144;
constexpr std::uint16_t kFlowConstant2 = 146;
constexpr std::uint16_t kDefaultsBoth = 80;
constexpr std::uint16_t kDefaultsEpc = 90;
constexpr std::uint16_t kFlowStatus = 0x10;
constexpr std::uint16_t kPressureStatus = 0x20;
constexpr std::uint16_t kBankAChamber1Flow = 0x02;
constexpr std::uint16_t kBankAChamber2Flow = 0x10;

// Rounds to the nearest integer and limits to 0-65535, since casting a double outside that range
// is undefined. Negative values, NaN and both infinities give 0.
std::uint16_t ToRegister(double value) {
    const double rounded = std::floor(value + 0.5);
    return static_cast<std::uint16_t>(std::isfinite(rounded) && rounded > 0.0 ? std::min(rounded, 65535.0)
                                                                              : 0.0);
}

} // namespace

GasSensors::GasSensors() {
    // The factory constants describe the default true curves.
    const PressureCurve pressure;
    // The value is in hundredths of psi: with the default curve the slope is 1 and the offset
    // -1200, so 20 psi gives 3200 counts and register 2000.
    m_slope = static_cast<float>(100.0 / pressure.countsPerPsi);
    m_offset = static_cast<float>(-pressure.offsetCounts * m_slope);
    const FlowCurve flow;
    m_flowConstants = {static_cast<float>(flow.a0), static_cast<float>(flow.a1), static_cast<float>(flow.a2)};
}

double GasSensors::PressureCounts(double psi) const {
    return m_pressureCurve.offsetCounts + m_pressureCurve.countsPerPsi * psi;
}

double GasSensors::FlowCounts(double flow) const {
    const double tenths = flow * 10.0;
    return (m_flowCurve.a0 + m_flowCurve.a2 * tenths) / (1.0 + m_flowCurve.a1 * tenths);
}

std::uint16_t GasSensors::PressureRegister(double psi) const {
    const double counts = PressureCounts(psi);
    if (!m_pressureMode) {
        return ToRegister(counts);
    }
    // The board converts its full-resolution reading, not the 16-bit word.
    return ToRegister(static_cast<double>(m_slope) * counts + static_cast<double>(m_offset));
}

std::uint16_t GasSensors::FlowRegister(double flow) const {
    const double counts = FlowCounts(flow);
    if (!m_flowMode) {
        return ToRegister(counts);
    }
    // The flow curve solved for M, so the result is in tenths of mL/min. With the default
    // constants 200 mL/min gives about 1470.6 counts, and 970.6 / 0.4853 gives 2000 again.
    const double denominator = m_flowConstants[2] - static_cast<double>(m_flowConstants[1]) * counts;
    return ToRegister((counts - m_flowConstants[0]) / denominator);
}

void GasSensors::Command(std::uint16_t code, std::uint16_t high, std::uint16_t low) {
    // The two data words form one IEEE float, high word first: 0x3F80 and 0x0000 make 1.0.
    const float constant =
        std::bit_cast<float>(static_cast<std::uint32_t>((std::uint32_t{high} << 16) | low));
    switch (code) {
    case kEpcAdc:
        m_pressureMode = false;
        break;
    case kEpcPressure:
        m_pressureMode = true;
        break;
    case kEfcAdc:
        m_flowMode = false;
        break;
    case kEfcFlow:
        m_flowMode = true;
        break;
    case kEpcOffset:
        m_offset = constant;
        break;
    case kEpcSlope:
        m_slope = constant;
        break;
    case kDefaultsBoth:
    case kDefaultsEpc: {
        // A fresh object supplies the constants of the default curves, so a curve moved by a test
        // still reads wrong after this. The modes stay as they are.
        const GasSensors factory;
        m_offset = factory.m_offset;
        m_slope = factory.m_slope;
        if (code == kDefaultsBoth) {
            m_flowConstants = factory.m_flowConstants;
        }
        break;
    }
    default:
        if (code >= kFlowConstant0 && code <= kFlowConstant2) {
            m_flowConstants[static_cast<std::size_t>(code - kFlowConstant0)] = constant;
        }
        break;
    }
}

std::uint16_t GasSensors::ApplyModes(std::uint16_t status) const {
    status = static_cast<std::uint16_t>(status & ~(kFlowStatus | kPressureStatus));
    return static_cast<std::uint16_t>(status | (m_flowMode ? kFlowStatus : 0) |
                                      (m_pressureMode ? kPressureStatus : 0));
}

void GasSensors::SetLeakRates(const std::array<double, 3>& psiPerMinute) {
    m_leakRates = psiPerMinute;
}

void GasSensors::Seal(bool sealed, double seconds, double psi, std::uint16_t bankA) {
    // Sealing a path that is already sealed must not restart the leak from a new time and
    // pressure.
    if (sealed == m_sealed) {
        return;
    }
    m_sealed = sealed;
    if (!sealed || !m_leakRates) {
        return;
    }
    const std::array<double, 3>& rates = *m_leakRates;
    m_sealSeconds = seconds;
    m_sealPsi = psi;
    // The NDIR and EFC path is part of every closed-off section.
    m_sealRate = rates[0] + ((bankA & kBankAChamber1Flow) != 0 ? rates[1] : 0.0) +
                 ((bankA & kBankAChamber2Flow) != 0 ? rates[2] : 0.0);
}

std::optional<double> GasSensors::SealedPressure(double seconds) const {
    if (!m_sealed || !m_leakRates) {
        return std::nullopt;
    }
    // Linear loss that stops at 0: sealed at 10 psi with 0.3 psi per minute, the path reads 9.4
    // after 120 seconds.
    return std::max(0.0, m_sealPsi - m_sealRate * (seconds - m_sealSeconds) / 60.0);
}

} // namespace sim
