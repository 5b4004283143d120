#pragma once

// The main board's pressure and flow sensors as the board sees them. Each
// sensor turns the true value into ADC counts through its true curve; the
// board reports either those counts (ADC mode) or a value made from them
// with the calibration constants it holds (value mode). The factory
// constants match the true curves, so an untouched board reads true; a test
// that moves a true curve makes the readings wrong until the sensor is
// calibrated again. Also the leak model: with the EPC disabled, the gas path
// that banks A and B close off loses pressure at the rates of its sections.
// Not thread-safe: the main board locks.
#include <array>
#include <cstdint>
#include <optional>

namespace sim {

class GasSensors {
public:
    // Pressure counts = offset + countsPerPsi x psi.
    struct PressureCurve {
        double offsetCounts = 1200.0;
        double countsPerPsi = 100.0;
    };
    // Flow counts = (a0 + a2 x M) / (1 + a1 x M), M in tenths of mL/min.
    struct FlowCurve {
        double a0 = 500.0;
        double a1 = 1e-5;
        double a2 = 0.5;
    };

    GasSensors();

    void SetPressureCurve(const PressureCurve& curve) { m_pressureCurve = curve; }
    void SetFlowCurve(const FlowCurve& curve) { m_flowCurve = curve; }

    // Register 159 for a true pressure (psi) and register 158 for a true
    // flow (mL/min), by the current modes.
    std::uint16_t PressureRegister(double psi) const;
    std::uint16_t FlowRegister(double flow) const;
    // The ADC counts of the true values.
    double PressureCounts(double psi) const;
    double FlowCounts(double flow) const;

    // A command written to register 157, with the data registers 162/163.
    void Command(std::uint16_t code, std::uint16_t high, std::uint16_t low);
    // Status bits 0x10 (EFC on flow) and 0x20 (EPC on pressure) applied to
    // `status`.
    std::uint16_t ApplyModes(std::uint16_t status) const;

    // Leak rates in psi per minute of sections 1 (NDIR and EFC), 2 (chamber
    // 1 flow path) and 3 (chamber 2 flow path); the leak model runs only
    // once rates were given.
    void SetLeakRates(const std::array<double, 3>& psiPerMinute);
    // The EPC was disabled (sealed = true) or enabled at plant time `seconds`
    // with the plant's pressure then; bank A tells which sections are in.
    void Seal(bool sealed, double seconds, double psi, std::uint16_t bankA);
    // The pressure of a sealed path at plant time `seconds`, or none when the
    // path is not sealed (the plant's pressure counts then).
    std::optional<double> SealedPressure(double seconds) const;

private:
    PressureCurve m_pressureCurve;
    FlowCurve m_flowCurve;
    float m_offset;
    float m_slope;
    std::array<float, 3> m_flowConstants;
    bool m_pressureMode = true;
    bool m_flowMode = true;
    std::optional<std::array<double, 3>> m_leakRates;
    bool m_sealed = false;
    double m_sealSeconds = 0.0;
    double m_sealPsi = 0.0;
    double m_sealRate = 0.0;
};

} // namespace sim
