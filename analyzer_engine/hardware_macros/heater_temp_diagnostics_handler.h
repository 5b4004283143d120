#pragma once

// Turns heater faults of the main board into system errors. So far the
// set-point check that the analysis states make at the start of a
// replicate, the end of a reaction and the end of a detection.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

class CHeaterTempDiagnosticsHandler {
public:
    // When the check kinds start: 0 start of a replicate, 1 end of the
    // reaction, 2 end of the detection.
    static constexpr int kStartOfReplicate = 0;
    static constexpr int kEndOfReaction = 1;
    static constexpr int kEndOfDetection = 2;
    static constexpr DWORD kSetpointMissedBit = 0x8000000;

    // Raises the set-point bit when the heater's present temperature deviates
    // from its cached set point by more than the tolerance of the kind;
    // returns 0. A set point of 0 is not checked.
    static int VerifyCurrentTempValue(int heater, int kind, CString& text);

    CHeaterTempDiagnosticsHandler() = delete;
};
