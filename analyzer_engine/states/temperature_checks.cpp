// The set-point tests of the temperature waits and monitors.
#include "analyzer_engine/states/temperature_checks.h"

#include <cmath>

namespace temperature_checks {

bool IsWithinTenPercent(double setpoint, double actual) {
    // The negated comparison also turns away a NaN set point, which a plain test for 0 or below
    // would let through.
    if (!(setpoint > 0.0)) {
        return false;
    }
    return std::fabs(setpoint - actual) / setpoint * 100.0 < 10.0;
}

bool IsMonitorSetpointReached(double setpoint, double actual, int thresholdPercent) {
    // Truncation favours the reading: 200 against 189 deviates by 5.5, counts as 5 and passes a
    // threshold of 6.
    const int deviation =
        setpoint == 0.0
            ? 0
            : static_cast<int>(std::trunc(std::fabs(setpoint - actual) / std::fabs(setpoint) * 100.0));
    return deviation < thresholdPercent;
}

} // namespace temperature_checks
