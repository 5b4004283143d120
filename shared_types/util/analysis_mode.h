#pragma once

// Analysis enumerations. Their values are stored in records and sent between
// the programs, so they never change; each is a 32-bit integer.
#include "platform/os/wintypes.h"

// One bit per single analysis.
enum PrimaryAnalysisMode : INT {
    PRIMARY_NONE_SELECTED = 0,
    PRIMARY_TIC = 1,
    PRIMARY_TOC = 2,
    PRIMARY_TC = 4,
    PRIMARY_POC = 8,
    PRIMARY_TNB = 16,
    PRIMARY_UNKNOWN = 32, // a name that matches none of the above
};

enum AMPM : INT { AMPM_AM = 0, AMPM_PM = 1 };

// The analysis, or combination of analyses, that a method runs. 23 to 26 are
// the alternative forms of 4, 1, 8 and 3; 34 to 48 occur only as modes of a
// running state machine.
enum AnalysisMode : INT {
    AM_TIC_TOC = 0,
    AM_TIC = 1,
    AM_POC = 2,
    AM_NPOC = 3,
    AM_TC = 4,
    AM_TOC = 5,
    AM_TC_TRUE = 6,
    AM_TIC_POC = 7,
    AM_TIC_AND_NPOC = 8,
    AM_TIC_POC_NPOC = 9,
    AM_TC_TIC_PLUS_NPOC = 10,
    AM_TOC_POC_NPOC = 11,
    AM_TOC_TC_MINUS_TIC = 12,
    AM_TNB = 13,
    AM_NPOC_TNB = 14,
    AM_TC_TNB = 15,
    AM_TIC_NPOC_TNB = 16,
    AM_TIC_POC_NPOC_TNB = 17,
    AM_TOC_POC_NPOC_TNB = 18,
    AM_TOC_TC_MINUS_TIC_TNB = 19,
    AM_TIC_TC_MINUS_TOC = 20,
    AM_TIC_TC_NPOC = 21,
    AM_UNNAMED_22 = 22,
    AM_ALT_TC = 23,
    AM_ALT_TIC = 24,
    AM_ALT_TIC_AND_NPOC = 25,
    AM_ALT_NPOC = 26,
    AM_SOLIDS_TC = 27,
    AM_SOLIDS_NPOC = 28,
    AM_SOLIDS_TC_CRDS = 29,
    AM_SOLIDS_NPOC_CRDS = 30,
    AM_TIC_ONLY_CRDS = 31,
    AM_NPOC_ONLY_CRDS = 32,
    AM_TC_ONLY_CRDS = 33,
    AM_STATE_MACHINE_FIRST = 34,
    AM_STATE_MACHINE_LAST = 48,
};

// The name of an analysis mode as reports print it ("TIC/TOC", "Solids TC"),
// or an empty text for 22 and for values without a name.
const char16_t* AnalysisModeName(int mode);
