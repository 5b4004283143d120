#pragma once

// The standby settings that the resting, run-start, sequence-end and abort
// states apply in their own variants: which chambers a visit serves, the
// standby valve table, the chamber heaters at their standby temperatures and
// the standby pressure and flow.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

class CAnalysisState;
class TOCConfigStruct;

namespace standby_settings {

// The chambers of a visit: oxidation mode 1 names the enabled chambers (1,
// 2, or 3 for both), mode 2 always 3, any other mode 0.
int ChamberMask(int oxidationMode, const TOCConfigStruct& config);
// The solids-module select value of the valve tables: 1 when the sample
// introduction is the solids module.
int SolidsSelect(const TOCConfigStruct& config);
bool IsSolidsIntro(const TOCConfigStruct& config);
// The INI settings have a solids module and the configuration uses it.
bool UsesSolidsModule(const TOCConfigStruct& config);

// The standby valves of both banks. `select` is the chamber 1 select value;
// with `selectWhenBoth` false, both chambers in mode 1 leave it off. Writes
// the solids debug lines when `select` is 1 and chamber 2 is used. False
// when no valve was written (mode 1 without a chamber, other modes).
bool SetStandbyValves(int oxidationMode, const TOCConfigStruct& config, int select, bool selectWhenBoth);

// How a heater variant treats what it does not heat to standby.
struct HeaterRules {
    // Heater power for a disabled chamber 1 / chamber 2: the volume when
    // true, unchanged when false.
    bool disabledChamber1Power;
    bool disabledChamber2Power;
    // Heater power of chamber 1 in oxidation mode 2.
    bool combustionPower;
    // The system-error text of a failed chamber 1 heater in mode 2.
    UINT combustionMessageText;
};
inline constexpr HeaterRules kStandbyHeaters{false, true, false, 1846};
inline constexpr HeaterRules kPowerUpHeaters{false, false, true, 1846};
inline constexpr HeaterRules kAbortHeaters{false, false, true, 1858};
inline constexpr HeaterRules kEndSequenceHeaters{false, false, true, 1846};
inline constexpr HeaterRules kWaitSequenceHeaters{true, true, true, 1846};

// Sets the chamber heaters to their standby temperatures with the power for
// `volume` (-1 leaves the power unchanged): 0, or the negative result of
// the last heater set to a standby temperature (raised as a system error).
int SetStandbyHeaters(CAnalysisState& state, int oxidationMode, const TOCConfigStruct& config, double volume,
                      const HeaterRules& rules);

// The set-point variants: quiet (no system error), abort (the quiet one
// whose EPC and EFC results count) and raising (system errors 0x40000 and
// 0x80000 for every failure).
enum class GasVariant { kQuiet, kAbort, kRaising };
int SetGasSetpoints(CAnalysisState& state, GasVariant variant);

} // namespace standby_settings
