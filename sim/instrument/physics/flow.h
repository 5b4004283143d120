#pragma once

// An electronic controller of the carrier gas (EPC pressure, EFC flow): its
// output follows the set point at first order and falls to zero while the
// controller is disabled or has nothing to work with.
#include <nlohmann/json.hpp>

namespace sim {

class GasController {
public:
    explicit GasController(double timeConstantSeconds) : m_timeConstant(timeConstantSeconds) {}

    void SetSetpoint(double value) { m_setpoint = value; }
    void Disable(bool disabled) { m_disabled = disabled; }
    // `supplied`: false when the controller has no gas to regulate.
    void Step(double seconds, bool supplied);

    double Value() const { return m_value; }
    double Setpoint() const { return m_setpoint; }
    bool Disabled() const { return m_disabled; }

    nlohmann::json Dump() const;

private:
    double m_timeConstant;
    double m_setpoint = 0.0;
    double m_value = 0.0;
    bool m_disabled = false;
};

} // namespace sim
