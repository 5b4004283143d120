#pragma once

// The configuration restore that ends the EPC and EFC calibrations: the EFC
// (when attached) back on at the standby flow, the EPC on at the standby
// pressure, both carriers on.
#include "platform/core/cstring.h"

namespace calibration {

// `tag` starts the debug lines ("[EPC Calibration]"); the EPC step's result.
int RestoreConfiguration(const CString& tag, CString& error);

} // namespace calibration
