#pragma once

// A heated zone: it approaches its set point at first order, no faster than
// its rate limit, and cools towards the ambient when switched off or when its
// element is broken. It cannot cool below the ambient.
#include "sim/instrument/scenario.h"

#include <nlohmann/json.hpp>

namespace sim {

class Heater {
public:
    Heater(const HeaterConstants& constants, double ambientC);

    void SetSetpoint(double celsius) { m_setpoint = celsius; }
    void Enable(bool on) { m_enabled = on; }
    // A broken element heats no more, whatever the board asks of it.
    void Break(bool broken) { m_broken = broken; }
    void Step(double seconds);

    // The thermocouple's reading, which the board reports and regulates.
    double Temperature() const { return m_temperature; }
    // The heated zone itself, where the chemistry happens.
    double ZoneTemperature() const { return m_temperature + m_constants.thermocoupleOffsetC; }
    double Setpoint() const { return m_setpoint; }
    bool Enabled() const { return m_enabled; }

    nlohmann::json Dump() const;

private:
    HeaterConstants m_constants;
    double m_ambient;
    double m_temperature;
    double m_setpoint = 0.0;
    bool m_enabled = false;
    bool m_broken = false;
};

} // namespace sim
