#pragma once

// A new calibration version of the active method: the method's calibration
// analyses and summaries stored together with the detector, nitrogen,
// peak and blank settings, the linearisation and the date.
class TOCMethodStruct;

namespace calibration_version {

// Minor 0 stores a new major version, 1 a minor one. The version goes
// under the method's own name. A refused or failed store writes a run-log
// error with the service's reason; false then.
bool Store(TOCMethodStruct& method, int minor);

// Makes the method the active one; a failure writes a run-log error.
void MakeActive(const TOCMethodStruct& method);

} // namespace calibration_version
