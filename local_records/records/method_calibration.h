#pragma once

// The rules of a method's calibration records that the method service
// applies: which primary analyses an analysis mode calibrates in an oxidation
// mode, and the audit lines that describe replicates and standards excluded
// or included again between two versions of a method.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/method.h"

namespace method_calibration {

// Every primary analysis is kept.
inline constexpr DWORD kAllAnalyses = 0xFFFFFFFFu;

// The primary analyses (PrimaryAnalysisMode bits) whose calibration analyses a
// method of the analysis mode keeps in the oxidation mode; kAllAnalyses when
// none is dropped (also without a mode).
DWORD KeptPrimaryAnalyses(TOCOxidationMode oxidationMode, AnalysisMode analysisMode);

// True when a calibration analysis of that primary analysis is kept.
bool IsKept(DWORD kept, PrimaryAnalysisMode primary);

// The change lines of the audit entry of a minor calibration version: the
// calibration analyses, their standards (numbered from 1 within each
// analysis) and the standards' replicates (numbered from 1) are walked in
// parallel, each walk ending with the shorter list.
CString ExclusionChangeLines(const TOCMethodStruct& before, const TOCMethodStruct& after);

} // namespace method_calibration
