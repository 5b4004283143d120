#pragma once

// The thread that keeps the life-line status record current: about once a
// second it runs one poll cycle of the life-line data handler. Starting and
// stopping status polling also starts and stops the detector buffer readers
// (the NDIR reader always, the TNb reader in combustion only). DeviceHost
// starts it at start-up and stops it at shut-down, one call at a time; the
// handler keeps the text of its last failure for the caller to show.
//
// The thread runs at the platform's normal priority and is stopped by a
// flag it tests once per cycle, then joined; nothing is killed. An exception
// in a cycle leaves its exception file (at most one a minute) and polling
// goes on.
#include <atomic>

#include "platform/core/cstring.h"
#include "platform/os/event.h"
#include "platform/os/thread.h"
#include "platform/os/wintypes.h"

class CLifeLineDataHandler;

class CSystemPollingHandler {
public:
    // The one handler, created on the first call.
    static CSystemPollingHandler* GetInstance();

    // 0 when every thread it had to start was started; -1 the poll thread
    // could not be created, -2 the NDIR reader, -3 the TNb reader did not
    // start (the threads started before keep running).
    int StartPolling();
    // 1 when every started thread reported its start within the time-out.
    int WaitTillThreadInitialized(DWORD timeoutMs);
    // Asks every polling thread to end; does not wait. 0.
    int StopPolling();
    // 1 when every started thread ended within the time-out.
    int WaitTillThreadTerminated(DWORD timeoutMs);
    static CString GetLastErrorMessage();

    CSystemPollingHandler(const CSystemPollingHandler&) = delete;
    CSystemPollingHandler& operator=(const CSystemPollingHandler&) = delete;
    virtual ~CSystemPollingHandler();

private:
    CSystemPollingHandler();

    static DWORD StatusPollingThreadProc(CSystemPollingHandler* handler);
    static DWORD StatusPollingThreadProc1(CSystemPollingHandler* handler);
    static int LogExceptionBySystemStatusPoller(CSystemPollingHandler* handler);
    // One cycle inside the exception guard; false when it threw.
    bool RunGuardedCycle(CLifeLineDataHandler& lifeLine);
    // At least 50 ms of what is left of the time-out begun at `start`.
    static DWORD RemainingTime(DWORD start, DWORD timeoutMs);
    static void AppendLastError(const CString& text);

    std::atomic<bool> m_bStatusThreadStarted{false};
    std::atomic<bool> m_bNDIRReaderStarted{false};
    std::atomic<bool> m_bTNbReaderStarted{false};
    std::atomic<bool> m_bKeepPolling{false};
    bool m_bCombustion = false;
    platform::Thread m_pollThread;
    platform::Event m_startedEvent{false, false};
    platform::Event m_endedEvent{false, false};
    // Wakes the pause between cycles when polling is stopped.
    platform::Event m_stopEvent{true, false};
    // Tick of the last exception file (0: none yet); poll thread only.
    DWORD m_dwLastExceptionFileTick = 0;
    bool m_bExceptionFileWritten = false;
};
