#pragma once

// The reagent-water weighting factor of the RW/RB settings, which the
// calibration fits give the reagent-water replicates: asked of the device
// behind the busy window; a failed request is not shown and gives the
// settings' default 1.0 (as does a factor that is not a finite number).
float FetchReagentWaterWeightingFactor();
