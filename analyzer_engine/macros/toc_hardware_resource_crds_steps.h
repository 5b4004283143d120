#pragma once

// What the CRDS macros and their result records share: the SolidsRingdown
// settings block and the strict reading of a number the analyser sent.
#include <cstddef>

#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "platform/core/cstring.h"

class CTOCCnfgSolidsRingdown;

namespace crds_steps {

// Longer texts are not numbers the analyser sends.
inline constexpr std::size_t kMaxNumberLength = 64;

// The whole text (blanks around it aside) as a finite decimal number; false
// (value unchanged) for anything else.
bool ParseStrictDouble(const CString& text, double& value);

// The snapshot's SolidsRingdown block; null with the look-up's text in
// `error` when there is none.
const CTOCCnfgSolidsRingdown* RingdownBlock(CString& error);

} // namespace crds_steps
