#pragma once

// Brings the instrument core and the four listeners up and down within a
// time budget, collecting what went wrong as text. Codes: -1 already started
// (text 2316); -2 the core starter or stopper thread did not start; -3 / -4
// a life-line / command-response listener did not start; -5 the core's
// start-up or shut-down failed or timed out; -6 the PC life-line listener
// did not report its start (at Stop: a life-line or the panel's command
// listener did not report its stop); -7 the PC command listener did not
// report its start or stop; -8 a panel listener did not report its start.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

class CServerSocketListener;

class CDeviceServiceController {
public:
    static CDeviceServiceController* GetInstance();
    static void Release();

    // The start's budget lasts its host time too: the start-up's work (files,
    // settings, the processor's) is no faster on a fast clock.
    int Start(DWORD budgetMs, CString& error);
    int Stop(DWORD budgetMs, CString& error);

private:
    CDeviceServiceController() = default;

    struct ListenerState {
        bool running = false;
        bool startRequested = false;
        bool stopRequested = false;
    };

    // Starts the listener unless it runs or an earlier start failed.
    void StartListener(CServerSocketListener& listener, ListenerState& state, int failureCode, int& result,
                       CString& error);
    // Waits for a requested start; false (text appended) when it did not come.
    static bool AwaitStart(CServerSocketListener& listener, ListenerState& state, DWORD waitMs,
                           CString& error);
    static bool AwaitStop(CServerSocketListener& listener, ListenerState& state, DWORD waitMs,
                          CString& error);

    bool m_bStarted = false;
    bool m_bCoreRunning = false;
    bool m_bCoreStartRequested = false;
    bool m_bCoreStopRequested = false;
    bool m_bListenerStartFailed = false;
    ListenerState m_hostLifeLine;
    ListenerState m_hostCommand;
    ListenerState m_pcLifeLine;
    ListenerState m_pcCommand;
};
