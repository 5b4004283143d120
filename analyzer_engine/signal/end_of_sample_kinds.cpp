/*
 * Maps a numeric analysis mode to the PRIMARY_* kinds it works with. KindsOfMode returns two
 * lists, the second a subset of the first; in the modes that leave a choice, the caller's primary
 * kind picks the entry. StandardKindOfMode and CalibrationKindOfMode narrow a mode to a single
 * kind, the latter falling back on the former.
 */
#include "analyzer_engine/signal/end_of_sample.h"

namespace end_of_sample {

namespace {

constexpr int TIC = PRIMARY_TIC;
constexpr int TOC = PRIMARY_TOC;
constexpr int TC = PRIMARY_TC;
constexpr int POC = PRIMARY_POC;
constexpr int TNB = PRIMARY_TNB;

// TIC when that is the primary kind, else the other one.
int TICOr(int primaryAnalysis, int other) {
    return primaryAnalysis == TIC ? TIC : other;
}

// TIC or POC when primary, else TOC.
int TICPOCOrTOC(int primaryAnalysis) {
    return primaryAnalysis == TIC || primaryAnalysis == POC ? primaryAnalysis : TOC;
}

} // namespace

// An unknown mode gives two empty lists. Mode 17 with POC as primary gives {TIC, POC, TOC, TNB}
// and {POC, TNB}; with TC as primary the second list becomes {TOC, TNB}. Modes 12 and 19 take TC
// whatever the primary is.
ModeKinds KindsOfMode(int analysisMode, int primaryAnalysis) {
    switch (analysisMode) {
    case 1:
    case 24:
    case 31:
        return {{TIC}, {TIC}};
    case 2:
        return {{POC}, {POC}};
    case 3:
    case 5:
    case 26:
    case 28:
    case 30:
    case 32:
        return {{TOC}, {TOC}};
    case 4:
    case 10:
    case 23:
    case 27:
    case 29:
    case 33:
        return {{TC}, {TC}};
    case 7:
        return {{TIC, POC}, {TICOr(primaryAnalysis, POC)}};
    case 8:
    case 25:
        return {{TIC, TOC}, {TICOr(primaryAnalysis, TOC)}};
    case 9:
        return {{TIC, POC, TOC}, {TICPOCOrTOC(primaryAnalysis)}};
    case 12:
        return {{TC, TIC, TOC}, {TC}};
    case 13:
        return {{TNB}, {TNB}};
    case 14:
        return {{TOC, TNB}, {TOC, TNB}};
    case 15:
        return {{TC, TNB}, {TC, TNB}};
    case 16:
        return {{TIC, TOC, TNB}, {TICOr(primaryAnalysis, TOC), TNB}};
    case 17:
        return {{TIC, POC, TOC, TNB}, {TICPOCOrTOC(primaryAnalysis), TNB}};
    case 19:
        return {{TC, TIC, TOC, TNB}, {TC, TNB}};
    case 22:
        return {{TIC, TNB}, {TIC, TNB}};
    default:
        return {};
    }
}

// Returns 0 when the mode has no single standard kind, as for the mixed modes 7 to 9.
int StandardKindOfMode(int analysisMode) {
    switch (analysisMode) {
    case 1:
    case 24:
    case 31:
        return TIC;
    case 5:
    case 26:
    case 32:
        return TOC;
    case 13:
        return TNB;
    case 2:
        return POC;
    case 4:
    case 10:
    case 23:
    case 33:
        return TC;
    default:
        return 0;
    }
}

// Modes 3 and 27 to 30 give 0 in StandardKindOfMode but do have a calibration kind, so they are
// answered here first.
int CalibrationKindOfMode(int analysisMode) {
    switch (analysisMode) {
    case 3:
    case 28:
    case 30:
        return TOC;
    case 6:
    case 27:
    case 29:
        return TC;
    default:
        return StandardKindOfMode(analysisMode);
    }
}

} // namespace end_of_sample
