/*
 * Steps a zone's temperature towards its set point, or towards the ambient, with a first-order
 * response capped by a maximum rate.
 */
#include "sim/instrument/physics/heater.h"

#include <algorithm>
#include <cmath>

namespace sim {

Heater::Heater(const HeaterConstants& constants, double ambientC)
    : m_constants(constants), m_ambient(ambientC), m_temperature(ambientC) {}

void Heater::Step(double seconds) {
    const double target = m_enabled && !m_broken ? std::max(m_setpoint, m_ambient) : m_ambient;
    // The exact first-order move over the step, then the rate limit.
    const double tau = std::max(m_constants.timeConstantSeconds, 1e-9);
    const double move = (target - m_temperature) * (1.0 - std::exp(-seconds / tau));
    // The cap holds for cooling too. From 20 towards 120 with a time constant of 10 s, one second
    // asks for about 9.5; a limit of 2 gives 22.
    const double limit = m_constants.maxRatePerSecond * seconds;
    m_temperature += std::clamp(move, -limit, limit);
}

nlohmann::json Heater::Dump() const {
    return {{"temperature", m_temperature}, {"setpoint", m_setpoint}, {"enabled", m_enabled}};
}

} // namespace sim
