#pragma once

// Turns heater faults of the main board into system errors: the set-point
// check that the analysis states make at the start of a replicate, the end
// of a reaction and the end of a detection, and the over-temperature and
// heater-status checks of the status poll.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/maintenance.h"

class CHeaterTempDiagnosticsHandler {
public:
    // When the check kinds start: 0 start of a replicate, 1 end of the
    // reaction, 2 end of the detection.
    static constexpr int kStartOfReplicate = 0;
    static constexpr int kEndOfReaction = 1;
    static constexpr int kEndOfDetection = 2;
    static constexpr DWORD kSetpointMissedBit = 0x8000000;
    static constexpr DWORD kOverTemperatureBit = 0x4000000;
    static constexpr DWORD kHeaterStatusBit = 0x1000000;

    // Raises the set-point bit when the heater's present temperature deviates
    // from its cached set point by more than the tolerance of the kind;
    // returns 0. A set point of 0 is not checked.
    static int VerifyCurrentTempValue(int heater, int kind, CString& text);
    // Switches off every heater above its limit for the oxidation mode,
    // whether the configuration uses it or not, and raises the
    // over-temperature bit naming each; clears the bit when none is over.
    // -1 when a heater was over or no configuration is active (text 51).
    static int VerifyHeaterTemperatureLimits(CTOCHeaterTemp temps, CString& text);
    // Switches off the heaters in use whose status reports a fault; with
    // `raise` raises the heater-status bit, else only traces. The result of
    // the last status read; -1 without an active configuration.
    static int VerifyHeaterStatusMask(CString& text, bool raise);
    // The same for the chambers the state machines react or detect in (wet
    // chemistry only), leaving out the skipped chamber when `skip` is set.
    static int VerifyActiveChamberHeaterStatusMask(CString& text, bool skip, int skippedChamber);

    CHeaterTempDiagnosticsHandler() = delete;
};
