#pragma once

// The analysis modes the method editor offers, by oxidation mode, and the
// combustion modes' nitrogen variants. Pure functions, so that the lists and
// mappings can be checked without a window.
#include <optional>
#include <vector>

#include "platform/core/cstring.h"

class TOCMethodStruct;

namespace method_modes {

// One entry of the mode list: its text's string id and its analysis mode.
struct ModeEntry {
    UINT textId;
    int code;
};

// The entries in list order: the clean-up method's two, or the oxidation
// mode's own followed by the solids modes when the module is installed.
std::vector<ModeEntry> ModeListEntries(int oxidationMode, bool solidsInstalled, bool cleanUpMethod);

// The nitrogen variant of a combustion base mode, the code itself when it
// has none; and the way back.
int ToTNbMode(int code);
int FromTNbMode(int code);

bool IsSolidsCode(int code);
bool IsCrdsCode(int code);
// The NPOC modes whose sparging can be chosen.
bool IsChoosableSpargingCode(int code);

// The volume per analysis that the minimum-volume preference is compared
// with, for the oxidation mode and the selected analysis mode; none when the
// mode is not compared.
std::optional<double> VolumeCompared(int oxidationMode, int code, const TOCMethodStruct& method);

} // namespace method_modes
