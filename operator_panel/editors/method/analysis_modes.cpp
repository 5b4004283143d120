/*
 * Turns fixed tables of mode codes into answers for the method editor: which modes to list, which
 * nitrogen variant a code has, and which volume to hold against the minimum. The functions keep no
 * state and depend on their arguments and the constant tables alone, so they may be called in any
 * order. A code that the tables do not know passes through the mappings unchanged, and a mode
 * without a volume rule yields no value instead of zero.
 */
#include "operator_panel/editors/method/analysis_modes.h"

#include <algorithm>
#include <iterator>

#include "shared_types/records/enums.h"
#include "shared_types/records/method.h"
#include "shared_types/util/is_in.h"

namespace method_modes {
namespace {

// The order here is the order in the list. One code can carry different texts: 23 is shown with
// text 1461 here and with 1625 under combustion.
constexpr ModeEntry kWet[] = {{1622, 24}, {1623, 2},  {1624, 26},  {1626, 7},   {1627, 25}, {1628, 9},
                              {1461, 23}, {1639, 12}, {57918, 31}, {57917, 32}, {57916, 33}};
constexpr ModeEntry kCombustion[] = {{1622, 24}, {1623, 2}, {1624, 26}, {1625, 23}, {1626, 7},
                                     {1627, 25}, {1628, 9}, {1639, 12}, {1632, 13}};
constexpr ModeEntry kSolids[] = {{57841, 27}, {57842, 28}, {57914, 29}, {57915, 30}};
constexpr ModeEntry kCleanUp[] = {{1627, 25}, {1461, 23}};

// Base mode and its nitrogen variant. 25 keeps its stored variant 16, so that
// "TIC & NPOC" with "Additional TNb" survives a save.
constexpr std::pair<int, int> kTNbVariants[] = {{26, 14}, {32, 14}, {3, 14},  {23, 15}, {33, 15},
                                                {4, 15},  {9, 17},  {11, 18}, {12, 19}, {25, 16}};
// The way back cannot be exact, because several bases share a variant: 26, 32 and 3 all become 14,
// and 14 comes back as 26.
constexpr std::pair<int, int> kTNbBases[] = {{14, 26}, {15, 23}, {16, 25}, {17, 9}, {18, 11}, {19, 12}};

int Lookup(const std::pair<int, int>* first, const std::pair<int, int>* last, int code) {
    const auto* found = std::find_if(first, last, [code](const auto& entry) { return entry.first == code; });
    return found != last ? found->second : code;
}

} // namespace

// A clean-up method ignores the other two arguments. An oxidation mode that is neither wet
// chemistry nor combustion adds nothing of its own, so the result is empty or holds the solids
// modes alone.
std::vector<ModeEntry> ModeListEntries(int oxidationMode, bool solidsInstalled, bool cleanUpMethod) {
    if (cleanUpMethod) {
        return {std::begin(kCleanUp), std::end(kCleanUp)};
    }
    std::vector<ModeEntry> entries;
    if (oxidationMode == OXIDATION_MODE_WET_CHEMISTRY) {
        entries.assign(std::begin(kWet), std::end(kWet));
    } else if (oxidationMode == OXIDATION_MODE_COMBUSTION) {
        entries.assign(std::begin(kCombustion), std::end(kCombustion));
    }
    if (solidsInstalled) {
        entries.insert(entries.end(), std::begin(kSolids), std::end(kSolids));
    }
    return entries;
}

int ToTNbMode(int code) {
    return Lookup(std::begin(kTNbVariants), std::end(kTNbVariants), code);
}

int FromTNbMode(int code) {
    return Lookup(std::begin(kTNbBases), std::end(kTNbBases), code);
}

// This range and the next one overlap: 29 and 30 count as both, 27 and 28 as solids codes alone.
bool IsSolidsCode(int code) {
    return code >= 27 && code <= 30;
}

bool IsCrdsCode(int code) {
    return code >= 29 && code <= 33;
}

bool IsChoosableSpargingCode(int code) {
    return IsIn(code, {14, 26, 32});
}

// With sample 500, acid 100 and persulphate 200 under wet chemistry, code 23 gives 800. Code 26
// gives 600 with internal sparging, but 700 with any other, where persulphate counts and acid does
// not.
std::optional<double> VolumeCompared(int oxidationMode, int code, const TOCMethodStruct& method) {
    const double sample = method.dSmplVolumePerRepl;
    const double acid = method.dRgntAcidVolume + sample;
    if (oxidationMode == OXIDATION_MODE_WET_CHEMISTRY) {
        if (IsIn(code, {2, 7, 9})) {
            return sample;
        }
        if (IsIn(code, {12, 24, 25, 31})) {
            return acid;
        }
        if (IsIn(code, {23, 33})) {
            return method.dRgntPersulphateVolume + acid;
        }
        if (IsIn(code, {26, 32})) {
            return method.spgType != SPARGE_INTERNAL ? method.dRgntPersulphateVolume + sample : acid;
        }
        return std::nullopt;
    }
    // Every oxidation mode except wet chemistry ends up here, not just combustion.
    if (IsIn(code, {2, 7})) {
        return sample;
    }
    if (IsIn(code, {24, 31})) {
        return acid;
    }
    return std::nullopt;
}

} // namespace method_modes
