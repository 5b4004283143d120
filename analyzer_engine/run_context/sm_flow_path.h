#pragma once

// Which pass of its current replicate a state machine runs. The next-sample
// activation hands it out with every replicate; the states and the result
// export choose their steps by it.
enum SMFlowPath : int {
    // Second pass of a difference-mode row (TOC as TC minus TIC).
    SM_FLOW_PATH_DIFF_SECOND = 0,
    // First pass of a difference-mode row.
    SM_FLOW_PATH_DIFF_FIRST = 1,
    // Second pass of a reagent blank in wet chemistry.
    SM_FLOW_PATH_RGNT_BLANK_SECOND = 2,
    // First pass of a reagent blank in wet chemistry.
    SM_FLOW_PATH_RGNT_BLANK_FIRST = 3,
    // An ordinary single-pass replicate, also every wake-up replicate.
    SM_FLOW_PATH_SINGLE = 4,
};
