#pragma once

// The one place where the core declares a hardware or run error: a bit in
// the system error mask or the extended mask is latched, the run log
// written, the error LED lit, and during a run the alarm relays switched,
// the speaker sounded, the message published and the run aborted as the INI
// abort settings say. A bit that is already set is not raised again.
//
// The run state and the abort are reached through hooks that the engine
// installs; without them a raise logs, lights the LED and returns -1.
#include <cstdint>
#include <functional>

#include "platform/core/cstring.h"
#include "shared_types/records/run_log.h"

struct SystemErrorHooks {
    // 0 idle, 1 running or aborting, 2 paused.
    std::function<int()> isStateMachineRunning;
    // Aborts the running machines as `user` with `reason`; the failure text
    // goes to `text`.
    std::function<int(const CString& user, const CString& reason, CString& text)> abortStateMachine;
    // 1 with the chamber (1 or 2) while machine 1 or 2 reacts or detects,
    // else 0 with chamber 0; the heater diagnostics check those chambers.
    std::function<int(int machine, int& chamber)> getReactingChamber;
};

class CSystemErrorHandler {
public:
    // Extended values that are whole codes, not sets of bits.
    static constexpr DWORD kDetectorTypeChanged = 0x8001;
    static constexpr DWORD kThreadException = 0x8002;
    static constexpr DWORD kPublishOnly = 0x80000000;
    static constexpr DWORD kEvenWhenIdle = 0x40000000;

    static int RaiseSystemError(CString message, CString operatorMessage, RunLogType type, int reserved,
                                DWORD bits);
    static int RaiseExtendedSystemError(CString message, CString operatorMessage, RunLogType type,
                                        int reserved, DWORD bits);
    static int ClearSystemError(DWORD bits);
    static int ClearExtendedSystemError(DWORD bits);
    static int SetSystemErrorSilently(DWORD bits);
    static int ClearAllSystemErrors();
    static int UpdateErrorLED();

    // Whether any of the bits is set (for the callers' own checks and tests).
    static bool IsSystemErrorSet(DWORD bits);
    static bool IsExtendedSystemErrorSet(DWORD bits);

    // Installed by the engine when its controller exists; an empty set
    // removes them.
    static void SetHooks(SystemErrorHooks hooks);
    static SystemErrorHooks GetHooks();

    CSystemErrorHandler() = delete;
};
