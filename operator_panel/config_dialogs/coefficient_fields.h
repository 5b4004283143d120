#pragma once

// The rows of a detector's polynomial coefficients, each a mantissa (one
// whole digit, seven decimals, padded on leaving) and a power of ten.
#include "operator_panel/widgets/edits/edits.h"

// Prompts, ranges, digits and flags of row `row`.
void SetUpCoefficientRow(CNumberEdit& mantissa, CIntegerEdit& exponent, int row);
// The linear breakpoint in counts.
void SetUpBreakpoint(CIntegerEdit& breakpoint);
