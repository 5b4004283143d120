#pragma once

// The core's shared objects and timed hardware sequences. Only the members
// that the bus and the debug log use exist so far.
#include <functional>

#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

class CTOCCnfgSolids;
class CTOCCnfgSyringePump;
class CTOCStatusStruct;
class TOCMethodStruct;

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
    // The syringe reserve in microlitres: the header's step allowance scaled
    // from the largest syringe to the configured one, in the pump's steps
    // per microlitre; 0 without a configured syringe size.
    static int GetMaxConfiguredSyringeVolume();

    // Wet chemistry with both chambers enabled in the active configuration.
    static bool IsDualChamberMode();
    // Waits until the syringe pump (when there is one) reports ready: 0, or
    // -1 with a text when it does not within the time-out.
    static int ReadyAllPeripherals(DWORD timeoutMs, CString& error);
    // Stores an audit entry (item 1 run started, 2 run paused or resumed, 4
    // run aborted) through the installed audit service: its result, -1
    // without one.
    static int WriteAuditLog(CString user, int item, CString description);
    using AuditLogService = std::function<int(const CString& user, int item, const CString& description)>;
    static void SetAuditLogService(AuditLogService service);
    // Prints the title and run header when a serial printer is in use.
    static void PrintRunHeader();
    // The syringe time of preparing a sample of the method on the machine:
    // 0 with the estimate in ms, negative when it cannot be estimated (the
    // out value is then not used).
    static int EstimateSamplePrepTime(int machine, const TOCMethodStruct* method, DWORD& ms);

    // The macros' copies of the syringe and solids-module settings, taken
    // from the unnamed configuration snapshot when a page is stored.
    static void UpdateSyringeConfigs();
    static void UpdateSolidsModuleConfigs();
    static void GetSyringeConfig(CTOCCnfgSyringePump& settings);
    static void GetSolidsModuleConfig(CTOCCnfgSolids& settings);
};
