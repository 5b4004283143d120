#pragma once

// The result records of the sample being analysed: the current sample result
// header and its replicate details, which the result calculation fills. They
// exist while the state-machine controller does.
#include <atomic>

class CTOCStateUtil {
public:
    // Creates the records (nothing when they exist already).
    static void CreateSampleResults();
    // Deletes them (nothing when there are none).
    static void ReleaseSampleResults();
    // Whether the records exist.
    static bool HasSampleResults();

    // The alternate-method state of the sample in progress. The result
    // calculation sets the state (0 none chosen, 1 first alternate method,
    // 2 second, 3 no further switch) and raises the pending switch; the
    // "Wait Spl" state names the machine whose row switched; the next-sample
    // activation hands the switch out.
    static inline std::atomic<int> nAltMethodState{0};
    static inline std::atomic<int> bAltMethodSwitchPending{0};
    static inline std::atomic<int> nAltMethodSM{0};
    // All three to 0.
    static void ResetRunState();

    CTOCStateUtil() = delete;
};
