#pragma once

// The records a device starts from at their defaults, laid out in the
// database of one oxidation mode: every configuration page, a local audit
// policy made active, the system information, a self test not yet run, the
// instrument logs' sizes, an empty list of sample IDs, and
// the device's own settings (the next start's oxidation mode, the Modbus and
// printer ports, the EFC's carrier gas).
// The device reads each of them at start or when its page opens, and reports
// a missing one as an error or a warning although nothing is wrong. A record
// that exists is never replaced, nor is an active audit policy already
// chosen.
#include <string>

#include "shared_types/records/enums.h"

namespace factory_defaults {

inline constexpr const char* kAuditPolicyName = "Default";

// Lays out what is missing in the database of `mode`, whose folders exist,
// after the factory's own records (which keep what they set). 0, or -1 with
// the reason.
int LayOut(TOCOxidationMode mode, std::string& error);

} // namespace factory_defaults
