#pragma once

// The core's shared objects and timed hardware sequences. Only the members
// that the bus and the debug log use exist so far.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

class CTOCStatusStruct;

class CTOCHardwareResource {
public:
    // The current local time as "[hh:mm:ss]", the lead of many trace lines.
    static CString GetTimeStampText();

    // The live status record published on the life line.
    static CTOCStatusStruct* GetStatusStruct();
    // 1 wet chemistry, 2 combustion, 3 solids; 0 before the device settings
    // are loaded (the setter stands in for that load).
    static int GetOxidationMode();
    static void SetOxidationMode(int mode);
    // The heated-zones offset of heater 0, 1, 2 or 4; 0 otherwise.
    static short GetHeaterOffsetTemp(int heater);
    // Revisions read once at start-up (the setters stand in for that read).
    static WORD GetEPCEFCRevision();
    static CString GetPICFirmwareVersion();
    static void SetFirmwareRevisions(WORD epcEfcRevision, CString picVersion);
    // The core's own user, under which it pauses and aborts runs by itself.
    static void GetCoreUserID(CString& user);
    // Polls the syringe pump once a second until it reports ready: 0 ready,
    // -1 when the time (0: 300000 ms) runs out or there is no pump object.
    static int WaitTillSyringeReady(DWORD milliseconds, CString text);
};
