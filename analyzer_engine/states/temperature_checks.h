#pragma once

// The set-point tests of the temperature waits and monitors. A set point of
// 0 or below is never counted as reached by the waits (nothing to divide
// by); the monitors count it as reached, as they always have.
namespace temperature_checks {

// The waits: the deviation |set point - actual| / set point x 100 is below
// 10.0 percent.
bool IsWithinTenPercent(double setpoint, double actual);

// The monitors: the deviation truncated to whole percent (0 for a set point
// of 0) is below `thresholdPercent`.
bool IsMonitorSetpointReached(double setpoint, double actual, int thresholdPercent);

} // namespace temperature_checks
