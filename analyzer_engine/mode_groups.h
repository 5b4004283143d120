#pragma once

// The groups of analysis modes that many rules of the engine share, each
// written once.
//
// `sm_mode` groups are codes of a state machine's analysis mode (1 to 48, as
// GetAnalysisModeCode derives them); `row_mode` groups are AnalysisMode values
// of sequence rows and methods (0 to 33).
#include "shared_types/util/analysis_mode.h"
#include "shared_types/util/is_in.h"

namespace sm_mode {

// The POC analyses, wet (4, 6, 7) and combustion (17, 19 to 21); those that
// detect a TIC first leave out the POC-only 6 and 19.
inline constexpr int kPOC[] = {4, 6, 7, 17, 19, 20, 21};
inline constexpr int kPOCAfterTIC[] = {4, 7, 17, 20, 21};

// TOC as TC minus TIC in two passes: wet (8) and combustion (23, 24).
inline constexpr int kDifference[] = {8, 23, 24};
inline constexpr int kCombustionDifference[] = {23, 24};

// Wet TC and NPOC, each with its CRDS form (48, 47).
inline constexpr int kWetTC[] = {25, 48};
inline constexpr int kWetNPOC[] = {28, 47};
inline constexpr int kWetTCOrNPOC[] = {25, 28, 47, 48};

// NPOC alone: wet (28, 47) and combustion NPOC and NPOC/TNb (33, 34).
inline constexpr int kNPOC[] = {28, 33, 34, 47};
inline constexpr int kCombustionNPOC[] = {33, 34};

// Combustion TC, TC/TNb and TNb: the sample goes straight into the furnace.
inline constexpr int kCombustionTCOrTNb[] = {29, 30, 37};

// A TIC, then the rest of the same replicate in the chamber (wet TIC/POC/NPOC
// and TIC & NPOC) or in the TC furnace (combustion TIC/POC/NPOC(/TNb), the
// TIC of a TNb combination's QC blank, TIC & NPOC, TIC/NPOC/TNb), of which
// 17 and 21 also detect a POC.
inline constexpr int kWetTICThenNPOC[] = {7, 27};
inline constexpr int kCombustionTICThenNPOC[] = {17, 21, 32, 35, 36};
inline constexpr int kCombustionTICPOCNPOC[] = {17, 21};

// The wet modes whose NPOC is oxidised with persulfate in React TOC.
inline constexpr int kWetTOCReaction[] = {7, 27, 28, 47};

// TIC alone: wet, combustion, wet with CRDS.
inline constexpr int kTICOnly[] = {26, 31, 46};
// The TIC modes after which no NPOC reaction follows in the chamber.
inline constexpr int kTICWithoutNPOCReaction[] = {4, 8, 20, 23, 24, 26, 31, 46};
// The TIC modes whose chamber is heated for the TIC reaction and detection
// (the difference modes add theirs on their TIC pass).
inline constexpr int kTICChamberHeated[] = {4, 7, 17, 20, 21, 26, 27, 31, 32, 35, 36, 46};
// Detect TIC publishes the replicate through an abort in these.
inline constexpr int kTICPublished[] = {4, 20, 26, 31, 46};

// Solids (38 to 45), of which the wet ones are 38, 39, 42, 43; CRDS (42 to 48).
inline constexpr int kSolids[] = {38, 39, 40, 41, 42, 43, 44, 45};
inline constexpr int kWetSolids[] = {38, 39, 42, 43};
inline constexpr int kCRDS[] = {42, 43, 44, 45, 46, 47, 48};

} // namespace sm_mode

namespace row_mode {

// Solids without and with the CRDS analyser.
inline constexpr AnalysisMode kSolids[] = {AM_SOLIDS_TC, AM_SOLIDS_NPOC};
inline constexpr AnalysisMode kSolidsCRDS[] = {AM_SOLIDS_TC_CRDS, AM_SOLIDS_NPOC_CRDS};

// NPOC alone, and its alternative and CRDS forms.
inline constexpr AnalysisMode kNPOC[] = {AM_NPOC, AM_ALT_NPOC, AM_NPOC_ONLY_CRDS};
inline constexpr AnalysisMode kAltNPOC[] = {AM_ALT_NPOC, AM_NPOC_ONLY_CRDS};

// Methods that run a TIC and an NPOC (TIC/TOC, TIC & NPOC, TIC/NPOC/TNb).
inline constexpr int kTICAndNPOC[] = {AM_TIC_TOC, AM_TIC_AND_NPOC, AM_TIC_NPOC_TNB, AM_ALT_TIC_AND_NPOC};
// Rows whose reagent blank gives a TOC besides its TIC.
inline constexpr int kReagentBlankTOC[] = {AM_TIC_POC_NPOC, AM_TIC_NPOC_TNB, AM_TIC_POC_NPOC_TNB,
                                           AM_ALT_TIC_AND_NPOC};

} // namespace row_mode
