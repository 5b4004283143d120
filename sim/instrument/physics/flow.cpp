/*
 * Moves a gas controller's output towards its set point, or towards zero, by an exact first-order
 * step that does not depend on how the time is divided while the target holds.
 */
#include "sim/instrument/physics/flow.h"

#include <algorithm>
#include <cmath>

namespace sim {

void GasController::Step(double seconds, bool supplied) {
    const double target = (m_disabled || !supplied) ? 0.0 : std::max(m_setpoint, 0.0);
    const double tau = std::max(m_timeConstant, 1e-9);
    m_value += (target - m_value) * (1.0 - std::exp(-seconds / tau));
}

nlohmann::json GasController::Dump() const {
    return {{"value", m_value}, {"setpoint", m_setpoint}, {"disabled", m_disabled}};
}

} // namespace sim
