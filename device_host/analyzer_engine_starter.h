#pragma once

// Runs the instrument core's start-up sequence on a thread of its own (and
// the connection to the RSX PC on another), and its shut-down sequence on a
// third, each within a time budget. A thread that does not finish in time is
// abandoned: its stop flag is set and its result no longer counts, and
// nothing it uses is released while it may still run.
#include <atomic>
#include <functional>
#include <mutex>

#include "platform/core/cstring.h"
#include "platform/os/event.h"
#include "platform/os/thread.h"
#include "platform/os/wintypes.h"

class CAnalyzerEngineStarter {
public:
    static CAnalyzerEngineStarter* GetInstance();
    // Destroys the starter, unless one of its threads still runs (then it
    // stays, with everything it uses, until the process ends); true when
    // destroyed.
    static bool Release();

    int StartCore();
    bool WaitForStartup(DWORD timeoutMs);
    int StopCore();
    bool WaitForShutdown(DWORD timeoutMs);
    int StartDTSInitialization(CString& error);
    bool WaitForDTSInitialization(DWORD timeoutMs);
    CString GetLastErrorText() const;
    // No thread of the starter runs any more.
    bool ThreadsEnded() const;

    // Tests put steps of their own in place of the core's start-up and
    // shut-down sequences (empty: the core's). Each runs on the starter's
    // thread, appends its problems to `error` and says whether the core came
    // up (start) or went down (stop).
    struct Sequences {
        std::function<bool(CString& error)> start;
        std::function<bool(CString& error)> stop;
    };
    static void SetSequencesForTesting(Sequences sequences);

private:
    CAnalyzerEngineStarter() = default;
    ~CAnalyzerEngineStarter() = default;

    DWORD CoreStarterProc();
    DWORD CoreStopperProc();
    DWORD DTSInitializationThreadProc();
    // The steps of the start-up sequence up to the state machines' start;
    // the sequence's result.
    DWORD RunStartupSequence();
    void AppendLastError(const CString& text);
    void SetLastError(const CString& text);
    // A failed step's text goes to the run log as a failure entry.
    static void LogFailure(const CString& text);
    // The start-up problems in the status record.
    void PublishStartupProblems(int result);

    platform::Event m_startFinished{false, false};
    platform::Event m_stopFinished{false, false};
    platform::Event m_dtsFinished{false, false};
    platform::Thread m_starterThread;
    platform::Thread m_stopperThread;
    platform::Thread m_dtsThread;
    std::atomic<bool> m_bStarterRunning{false};
    std::atomic<bool> m_bDtsRunning{false};
    std::atomic<bool> m_bStopperRunning{false};
    std::atomic<bool> m_bCoreReady{false};
    std::atomic<bool> m_bCoreStopped{false};
    std::atomic<bool> m_bDtsConnected{false};
    // The start got as far as the scheduler and the poller: the stopper
    // stops them also when the core never became ready.
    std::atomic<bool> m_bPollingStarted{false};
    mutable std::mutex m_errorLock;
    CString m_strLastError;
    CString m_strDtsTimeoutText;
};
