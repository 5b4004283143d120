#pragma once

// Watches the EPC from the status poll: the last 30 pressure readings taken
// at the current set point, judged once 15 exist; a mean more than 20 % off
// the set point raises system error 0x400000. Readings are not kept while a
// calibration or the gas saver sets other pressures. Only the status-poll
// thread adds readings; tests call Reset between cases.
#include "platform/os/wintypes.h"

class CEPCInternalDiagnosticsHandler {
public:
    static constexpr int kRingSize = 30;
    static constexpr int kMinimumReadings = 15;
    static constexpr DWORD kEPCVarianceBit = 0x400000;

    // Stores a good reading (psi) and judges the ring; 0.
    static int AddEPCReading(float reading);
    // Judges the ring: raises or clears 0x400000; 0.
    static int VerifyEPC();
    // Empties the ring (start of the process, tests).
    static void Reset();
    // Readings currently judged (0 to 30).
    static int GetReadingCount();

    CEPCInternalDiagnosticsHandler() = delete;
};
