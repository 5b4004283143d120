#pragma once

// Builds the text of one syringe pump command out of steps (valve turn,
// aspirate, absolute move, dispense, speed, pause, backlash), frames it for
// the pump at address 1 and adds up the time the pump will need. The state
// is one set for the process; a user holds Lock() from ClearCommand until it
// has read the estimate, so that two threads never mix their steps.
#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "platform/os/wintypes.h"

class CSyringeCommand {
public:
    // Operation codes of AppendCommand.
    static constexpr int kRotate = 0;
    static constexpr int kAspirate = 1;
    static constexpr int kAbsolute = 2;
    static constexpr int kDispense = 3;
    static constexpr int kSpeed = 5;
    static constexpr int kDelay = 6;
    static constexpr int kBacklash = 7;
    // Rotation kinds.
    static constexpr int kClockwise = 0;
    static constexpr int kCounterclockwise = 1;
    static constexpr int kSkip = 2;
    // Plunger steps of a full stroke.
    static constexpr UINT kFullStroke = 48000;

    virtual ~CSyringeCommand() = default;

    // The builder's recursive lock (see above).
    static CCriticalSection& Lock();

    static int ClearCommand();
    static int AppendCommand(int operation, UINT value, int rotation);
    static CString GetCommand(int execute);
    static int FinishCommand(int execute);
    static DWORD GetApproximateSyringeExecutionTime();
    static void IncrementSyringeExecutionTime(DWORD milliseconds);
    static int GetRotationDirection(int currentPort, int targetPort);
    static DWORD GetStrokeTime(UINT steps);
    static DWORD GetMoveTime(double a, double b);

    static CString GetStatusQueryCommand(CString& command);
    static CString GetPlungerPositionQueryCommand(CString& command);
    static CString GetValvePortQueryCommand(CString& command);
    static CString GetFirmwareVersionQueryCommand(CString& command);
    static CString GetResetCommand(CString& command);
    static CString GetTerminateCommand(CString& command);
};
