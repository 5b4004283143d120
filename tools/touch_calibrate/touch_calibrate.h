#pragma once

// TouchCalibrate: asks for a touch-screen calibration at the next power-up
// ("ForceCalibration" set to 1 under "\HARDWARE\DEVICEMAP\TOUCH") and tells
// the user what to do next.
namespace touch_calibrate {

// 1 when the key was opened and the value written and stored; -1 when the
// key is missing or the value cannot be written or stored.
int WriteRegistryDword();

// The whole program: the write, then a message box (the instructions, or
// the failure); the write's result is the exit code.
int Run();

} // namespace touch_calibrate
