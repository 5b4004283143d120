#pragma once

// The records a device leaves the factory with, laid out in the database of
// one oxidation mode: the syringe-pump list, the automatic start-up and
// preferences pages at their defaults, the configuration "DefaultConfig"
// made active, the methods "DefaultSSTMethod" and "DefaultCleanUpMethod",
// and in combustion the TNb module's settings. Their values fit the
// simulated instrument (its 10 mL syringe, its rotary autosampler, in
// combustion its TNb module and detector) and pass the device's own checks
// before a sequence is loaded and a run starts. A record that exists is
// never replaced, nor is an active configuration already chosen.
#include <string>

#include "shared_types/records/enums.h"

namespace factory_records {

// The syringe the instrument is fitted with (uL).
inline constexpr int kInstrumentSyringeUl = 10000;
inline constexpr const char* kDefaultConfigName = "DefaultConfig";
inline constexpr const char* kSstMethodName = "DefaultSSTMethod";
inline constexpr const char* kCleanUpMethodName = "DefaultCleanUpMethod";

// Lays out what is missing in the database of `mode`, whose folders exist.
// `maxDispenseSpeed`: the INI settings' highest sample dispense speed
// outside solids (percent). 0, or -1 with the reason.
int LayOut(TOCOxidationMode mode, int maxDispenseSpeed, std::string& error);

// Gives the device its instrument identifier when none is assigned yet. 0,
// or -1 with the reason.
int AssignInstrumentId(const std::string& instrumentId, std::string& error);

} // namespace factory_records
