/*
 * Brings the instrument core up and down on worker threads and lets callers wait for each phase
 * with a time limit. The start-up thread restores configurations, starts the poller, has a further
 * thread connect to the PC and last starts the state machines; the shut-down thread stops them
 * again. Each phase has a finished event, set by its thread, and atomic flags that carry the
 * outcome to the waiting side. Problem texts gather in one string under its own lock, and a
 * completed start-up copies them into the status record. Each wait belongs after its start call,
 * since it answers at once when nothing was launched.
 */
#include "device_host/analyzer_engine_starter.h"

#include <memory>
#include <utility>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/maintenance/toc_self_test_handler.h"
#include "analyzer_engine/run_context/active_audit_log_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/run_context/system_polling_handler.h"
#include "device_host/exception_file.h"
#include "device_host/serving_gate.h"
#include "device_host/texts.h"
#include "local_records/settings/device_ini_configs.h"
#include "platform/os/clock.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/step_times.h"
#include "shared_types/util/toc_gen_util.h"
#include "uplink/dts_configuration.h"
#include "uplink/dts_sender.h"

namespace {

// The shut-down waits use this value as it stands, 30 seconds; the start-up waits take it through
// StartStepBudgetMs.
constexpr DWORD kStepBudgetMs = 30000;
// A self test's item under way finishes after an abort (a gas check takes up
// to half a minute), the rest end at once; the run then restores the active
// configuration and stores its record. Within the stop's minute.
constexpr DWORD kSelfTestEndMs = 45000;
// Exit codes of the start-up thread: 9 when polling could not be started, 10 when the poller did
// not report in time, 12 when the last step failed. Failures of the other steps leave the code at
// 0 and show only in the error text.
constexpr DWORD kPollerFailed = 9;
constexpr DWORD kPollerLate = 10;
constexpr DWORD kPowerUpFailed = 12;
constexpr int kCorePriority = 0;

// A start-up step's budget guards against a hang of the work behind it,
// which a fast clock does not speed up.
DWORD StartStepBudgetMs() {
    return platform::Clock::WithHostFloor(kStepBudgetMs);
}

const TCHAR* const kProblemsHeader = _T("The following problem(s) occured at Device startup:\nDetail(s):\n");

// A function-local static is built on first use, so the lock exists whatever the order in which
// other files' statics are initialised.
std::mutex& InstanceLock() {
    static std::mutex lock;
    return lock;
}

// Returned by reference so that GetInstance and Release can assign the pointer itself, which both
// do under InstanceLock.
CAnalyzerEngineStarter*& Instance() {
    static CAnalyzerEngineStarter* instance = nullptr;
    return instance;
}

CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

CTOCStatusStruct* Status() {
    return CLifeLineDataHandler::GetInstance()->GetStatusStruct();
}

// Wait(0) asks without blocking: a valid thread whose wait does not succeed at once still runs. A
// handle that is not valid counts as ended.
bool Alive(const platform::Thread& thread) {
    return thread.IsValid() && !thread.Wait(0);
}

std::mutex& SequencesLock() {
    static std::mutex lock;
    return lock;
}

// Both users of this reference take SequencesLock first; a new one must do the same.
CAnalyzerEngineStarter::Sequences& TestSequences() {
    static CAnalyzerEngineStarter::Sequences sequences;
    return sequences;
}

// Returns a copy, so a sequence runs without the lock held and a replacement set meanwhile does
// not destroy the function being executed.
CAnalyzerEngineStarter::Sequences CurrentTestSequences() {
    std::lock_guard held(SequencesLock());
    return TestSequences();
}

} // namespace

CAnalyzerEngineStarter* CAnalyzerEngineStarter::GetInstance() {
    // Check and creation happen under one hold of the lock, so two first callers get the same
    // object. After a successful Release the next call builds a new starter with all flags down.
    std::lock_guard held(InstanceLock());
    if (Instance() == nullptr) {
        Instance() = new CAnalyzerEngineStarter;
    }
    return Instance();
}

bool CAnalyzerEngineStarter::Release() {
    std::lock_guard held(InstanceLock());
    CAnalyzerEngineStarter* starter = Instance();
    // The thread functions capture the object's address, so deleting it under a running thread
    // would leave that thread working on freed memory. With no instance there is nothing to wait
    // for and the answer is true.
    if (starter != nullptr && !starter->ThreadsEnded()) {
        return false;
    }
    delete starter;
    Instance() = nullptr;
    return true;
}

void CAnalyzerEngineStarter::SetSequencesForTesting(Sequences sequences) {
    std::lock_guard held(SequencesLock());
    TestSequences() = std::move(sequences);
}

bool CAnalyzerEngineStarter::ThreadsEnded() const {
    return !Alive(m_starterThread) && !Alive(m_stopperThread) && !Alive(m_dtsThread);
}

CString CAnalyzerEngineStarter::GetLastErrorText() const {
    std::lock_guard held(m_errorLock);
    return m_strLastError;
}

// Takes m_errorLock, which is not recursive: code that already holds the lock must change the
// string directly, as PublishStartupProblems does.
void CAnalyzerEngineStarter::AppendLastError(const CString& text) {
    std::lock_guard held(m_errorLock);
    m_strLastError += text;
}

void CAnalyzerEngineStarter::SetLastError(const CString& text) {
    std::lock_guard held(m_errorLock);
    m_strLastError = text;
}

void CAnalyzerEngineStarter::LogFailure(const CString& text) {
    CCoreInterface::AddLog(text, RUNLOG_ERROR, 0);
}

// Returns 0 once the thread is launched and -1 when none could be made. Whether the core came up
// is answered by WaitForStartup.
int CAnalyzerEngineStarter::StartCore() {
    // Event, text and ready flag are cleared before the new thread exists, so a waiter cannot take
    // an earlier start's outcome for this one's.
    m_startFinished.Reset();
    SetLastError(CString());
    m_bCoreReady = false;
    // Made suspended so that the member handle and the running flag are in place before the first
    // step runs.
    platform::Thread thread(
        "CAnalyzerEngineStarter::CoreStarterProc", [this] { return CoreStarterProc(); },
        platform::ThreadStart::Suspended, kCorePriority);
    if (!thread.IsValid()) {
        SetLastError(Text(device_text::kCoreNotStarted));
        return -1;
    }
    m_starterThread = thread;
    m_bStarterRunning = true;
    thread.Resume();
    return 0;
}

DWORD CAnalyzerEngineStarter::CoreStarterProc() {
    try {
        const DWORD result = RunStartupSequence();
        // The gate is told after a failed start and after an exception as well: it learns that the
        // sequence is over, not that the core is ready.
        serving_gate::SetCoreStartFinished(true);
        return result;
    } catch (...) {
        CCoreInterface::LogExceptionFileGenerate(_T("CAnalyzerEngineStarter::CoreStarterProc"),
                                                 _T("CoreStarterThreadException"), 0, 0, 0);
        serving_gate::SetCoreStartFinished(true);
        return platform::Thread::kExitCodeException;
    }
}

// A step that fails before the poller adds its text and lets the next one run. Only a poller that
// does not start or report in time ends the sequence early. Readiness hangs on the last step
// alone: if RestoreActiveConfig fails but InitializeStateMachine succeeds, the code is 0, the core
// is ready and the status shows a warning.
DWORD CAnalyzerEngineStarter::RunStartupSequence() {
    CString error;
    if (const Sequences sequences = CurrentTestSequences(); sequences.start) {
        const bool ready = sequences.start(error);
        AppendLastError(error);
        // The flag is written before the event is set, because WaitForStartup reads it as soon as
        // it wakes.
        m_bCoreReady = ready;
        m_startFinished.Set();
        return ready ? 0 : kPowerUpFailed;
    }
    // Where the start-up spends its time, in the debug trace.
    CStepTimes times(_T("DEVICE:: [CoreStarterProc] Step times"));
    if (CCoreInterface::UpdateDTSConfigSettings(_T("system"), error) < 0) {
        AppendLastError(_T("Failed to restore DTS settings. ") + error + _T("\n"));
    }
    times.Step(_T("UpdateDTSConfigSettings"));
    // Emptied before each step that fills it, so that one step's text is not reported again under
    // the next step's heading.
    error.Empty();
    if (CCoreInterface::RestoreUnnamedActiveConfig(error) < 0) {
        AppendLastError(Text(device_text::kPagesNotRestored) + error + _T("\n"));
        LogFailure(Text(device_text::kPagesNotRestoredAtStartup));
    }
    times.Step(_T("RestoreUnnamedActiveConfig"));
    error.Empty();
    if (CCoreInterface::InitializeInstrument(error) < 0) {
        AppendLastError(Text(device_text::kInstrumentNotInitialised) + error + _T("\n"));
        LogFailure(_T("Failed to initialize instrument at device startup."));
    }
    times.Step(_T("InitializeInstrument"));
    error.Empty();
    // A positive result counts as a failure here too, while the neighbouring steps test only for a
    // negative one.
    if (CCoreInterface::RestoreActiveConfig(error, true) != 0) {
        AppendLastError(Text(device_text::kActiveConfigNotRestored) + error + _T("\n"));
        LogFailure(Text(device_text::kActiveConfigNotRestoredAtStartup));
        // The warning goes up now, with the texts gathered so far, since the steps still to come
        // may take long; PublishStartupProblems later shows the complete list.
        CTOCStatusStruct* status = Status();
        status->SetStatusMsg(_T("Warning..."), MSG_TYPE_WARNING);
        status->SetDtldStatusMsg(kProblemsHeader + GetLastErrorText());
        status->SetFlashWarning(1);
    }
    times.Step(_T("RestoreActiveConfig"));
    if (CCoreInterface::LoadActiveSeq() < 0) {
        AppendLastError(Text(device_text::kActiveSeqNotRestored));
        LogFailure(Text(device_text::kActiveSeqNotRestoredAtStartup));
    }
    times.Step(_T("LoadActiveSeq"));
    if (CCoreInterface::LoadActiveMethod() < 0) {
        AppendLastError(Text(device_text::kActiveMethodNotRestored));
        LogFailure(Text(device_text::kActiveMethodNotRestoredAtStartup));
    }
    times.Step(_T("LoadActiveMethod"));
    if (CCoreInterface::CheckForDefaultSSTMethod() < 0) {
        AppendLastError(Text(device_text::kNoDefaultSstMethod) + _T("\n"));
        LogFailure(Text(device_text::kNoDefaultSstMethod));
    }
    times.Step(_T("CheckForDefaultSSTMethod"));
    if (CCoreInterface::CheckForDefaultCleanUpMethod() < 0) {
        AppendLastError(Text(device_text::kNoDefaultCleanUpMethod) + _T("\n"));
        LogFailure(Text(device_text::kNoDefaultCleanUpMethod));
    }
    times.Step(_T("CheckForDefaultCleanUpMethod"));
    error.Empty();
    if (CCoreInterface::ScheduleStartupShutdown(error) < 0) {
        AppendLastError(Text(device_text::kSchedulerNotStarted) + error + _T("\n"));
        LogFailure(Text(device_text::kSchedulerNotStartedAtStartup));
    }
    times.Step(_T("ScheduleStartupShutdown"));
    // Raised before the attempt, because the scheduler step has already run: even if polling fails
    // to start, StopCore must launch the shut-down steps.
    m_bPollingStarted = true;
    CSystemPollingHandler* poller = CSystemPollingHandler::GetInstance();
    if (poller->StartPolling() < 0) {
        AppendLastError(Text(device_text::kPollerNotStarted) + CSystemPollingHandler::GetLastErrorMessage());
        // Early exits set the event as well, so the waiter learns at once that the core is not
        // ready instead of sitting out its limit.
        m_startFinished.Set();
        CCoreInterface::WriteToDebugFile(times.Text());
        return kPollerFailed;
    }
    times.Step(_T("StartPolling"));
    // Zero means that the poller's thread did not report within the budget. The steps below run
    // only once it has.
    if (poller->WaitTillThreadInitialized(StartStepBudgetMs()) == 0) {
        AppendLastError(Text(device_text::kPollingTimedOut) + CSystemPollingHandler::GetLastErrorMessage());
        m_startFinished.Set();
        CCoreInterface::WriteToDebugFile(times.Text());
        return kPollerLate;
    }
    times.Step(_T("WaitTillThreadInitialized"));
    error.Empty();
    if (StartDTSInitialization(error) < 0) {
        AppendLastError(_T("Failed to Initialize the Data Transfer Service.\n - ") + error + _T("\n"));
        LogFailure(Text(device_text::kDtsNotInitialisedAtStartup));
    }
    times.Step(_T("StartDTSInitialization"));
    // The connection is made on its own thread, and this wait bounds what a PC that does not
    // answer can cost the start. A false answer adds text but leaves the core free to become
    // ready.
    if (!WaitForDTSInitialization(StartStepBudgetMs())) {
        // One hold of the lock covers both strings; AppendLastError would try to take it a second
        // time.
        std::lock_guard held(m_errorLock);
        m_strLastError += m_strDtsTimeoutText + _T("\n");
    }
    times.Step(_T("WaitForDTSInitialization"));
    error.Empty();
    if (CActiveAuditLogHandler::RestoreActiveAuditSettings(error) < 0) {
        AppendLastError(Text(device_text::kAuditNotRestored) + error + _T("\n"));
        LogFailure(Text(device_text::kAuditNotRestoredAtStartup));
    }
    times.Step(_T("RestoreActiveAuditSettings"));
    error.Empty();
    DWORD result = 0;
    // The only step that decides readiness. A negative result gives code 12 and leaves
    // m_bCoreReady down.
    if (CCoreInterface::InitializeStateMachine(error) < 0) {
        AppendLastError(Text(device_text::kPowerUpNotInitiated) + error + _T("\n"));
        result = kPowerUpFailed;
    } else {
        m_bCoreReady = true;
    }
    times.Step(_T("InitializeStateMachine"));
    // Set after m_bCoreReady has its final value, but before the problems are published: a waiter
    // can return before the status record shows them.
    m_startFinished.Set();
    PublishStartupProblems(static_cast<int>(result));
    CCoreInterface::WriteToDebugFile(times.Text());
    return result;
}

// Texts with a result other than 0 are shown as an error, texts with result 0 as a warning.
// Without any text the status record is left as it is.
void CAnalyzerEngineStarter::PublishStartupProblems(int result) {
    CString problems;
    {
        // The list is completed and copied under the lock, and the status record is then written
        // without holding it.
        std::lock_guard held(m_errorLock);
        m_strLastError.Trim();
        // A missing instrument id is a problem in itself and heads the list, so it raises a
        // warning even when every step succeeded.
        if (CTOCDeviceIniConfigs::GetInstance()->GetInstrumentId().IsEmpty()) {
            m_strLastError =
                _T("This device does not have a valid Instrument Serial Number. Please contact QX ")
                _T("Service personnel for further assistance.\n") +
                m_strLastError;
        }
        problems = m_strLastError;
    }
    if (!problems.IsEmpty()) {
        CTOCStatusStruct* status = Status();
        status->SetStatusMsg(_T("Warning..."), result != 0 ? MSG_TYPE_ERROR : MSG_TYPE_WARNING);
        status->SetDtldStatusMsg(kProblemsHeader + problems);
    }
}

bool CAnalyzerEngineStarter::WaitForStartup(DWORD timeoutMs) {
    // No start was launched, or an earlier wait gave up on it. The flag stays up after a start
    // that finished in time.
    if (!m_bStarterRunning) {
        return false;
    }
    // The event only says that the sequence ended; a start that failed in time still gives false
    // through the ready flag.
    if (m_startFinished.Wait(timeoutMs)) {
        return m_bCoreReady;
    }
    // The time-out goes in front of the problems gathered so far. GetLastErrorText returns a copy
    // and frees the lock before SetLastError takes it.
    SetLastError(Text(device_text::kInitTimedOut) + GetLastErrorText());
    // The late thread is abandoned, never killed under what it uses.
    m_starterThread.RequestStop();
    m_bCoreReady = false;
    m_bStarterRunning = false;
    return false;
}

// Returns 0 also when the service is disabled or a connection attempt is already under way, and -1
// with a text in error when the thread could not be made.
int CAnalyzerEngineStarter::StartDTSInitialization(CString& error) {
    m_dtsFinished.Reset();
    if (m_bDtsRunning) {
        return 0;
    }
    int result = 0;
    CTOCDTSConfiguration* configuration = CTOCDTSConfiguration::GetInstance();
    const int enabled = configuration != nullptr ? configuration->IsDTSEnabled() : 0;
    if (enabled != 0) {
        // Raised before the thread exists, because the thread lowers it at its end. Raised after
        // Resume, it could overwrite that and make a finished attempt look pending.
        m_bDtsRunning = true;
        platform::Thread thread(
            "CAnalyzerEngineStarter::DTSInitializationThreadProc",
            [this] { return DTSInitializationThreadProc(); }, platform::ThreadStart::Suspended,
            kCorePriority);
        if (thread.IsValid()) {
            m_dtsThread = thread;
            thread.Resume();
        } else {
            m_bDtsRunning = false;
            error = Text(device_text::kLowOnResource);
            result = -1;
        }
    }
    // Reported whether or not a thread was launched: the record shows the configured state, while
    // the thread reports the connection itself.
    Status()->SetDTSEnableStatus(enabled);
    return result;
}

// A refused connection gives code 1 and adds its text to the starter's error string; the outcome
// also goes to the status record.
DWORD CAnalyzerEngineStarter::DTSInitializationThreadProc() {
    try {
        CTOCDTSSender::GetInstance();
        CString error;
        DWORD result = 0;
        if (CTOCDTSSender::ConnectToPC(_T("qxctoc"), error) < 0) {
            AppendLastError(error + _T("\n"));
            result = 1;
        } else {
            m_bDtsConnected = true;
        }
        Status()->SetRSXConnectStatus(result == 0 ? 1 : 0);
        m_bDtsRunning = false;
        m_dtsFinished.Set();
        return result;
    } catch (...) {
        exception_file::Write(
            _T("DTSInitializationThreadException"),
            _T("CAnalyzerEngineStarter::DTSInitializationThreadProc \n\t{ThreadID - [%08x]} : ")
            _T("Encountered Exception at around %s\n\n"),
            CString());
        m_bDtsRunning = false;
        return platform::Thread::kExitCodeException;
    }
}

bool CAnalyzerEngineStarter::WaitForDTSInitialization(DWORD timeoutMs) {
    // True here means that there is nothing to wait for, not that the PC is connected: the service
    // may be disabled, or the attempt may already have ended.
    if (!m_bDtsRunning) {
        return true;
    }
    if (m_dtsFinished.Wait(timeoutMs)) {
        return m_bDtsConnected;
    }
    {
        // Kept apart from the main error text; RunStartupSequence appends it once this call has
        // returned false.
        std::lock_guard held(m_errorLock);
        m_strDtsTimeoutText = Text(device_text::kDtsInitTimedOut);
    }
    m_dtsThread.RequestStop();
    m_bDtsRunning = false;
    m_bDtsConnected = false;
    return false;
}

// Returns 0 when the shut-down was launched or is not needed, and -1 when its thread could not be
// made.
int CAnalyzerEngineStarter::StopCore() {
    m_stopFinished.Reset();
    SetLastError(CString());
    // A core that never became ready and never got to the poller leaves nothing for the stopper to
    // do, so it counts as stopped without a thread.
    if (!m_bCoreReady && !m_bPollingStarted) {
        m_bCoreStopped = true;
        return 0;
    }
    m_bStopperRunning = false;
    platform::Thread thread(
        "CAnalyzerEngineStarter::CoreStopperProc", [this] { return CoreStopperProc(); },
        platform::ThreadStart::Suspended, kCorePriority);
    if (!thread.IsValid()) {
        SetLastError(Text(device_text::kCoreNotShutDown));
        return -1;
    }
    m_stopperThread = thread;
    m_bStopperRunning = true;
    thread.Resume();
    return 0;
}

// A failed step does not keep the later ones from running, and result keeps the code of the last
// failure: 1 for the run or self test, 2 for a refused scheduler or poller stop, 3 for a poller
// still running, 4 for the release. A scheduler failure (2) followed by a failed release (4)
// returns 4.
DWORD CAnalyzerEngineStarter::CoreStopperProc() {
    try {
        DWORD result = 0;
        CString error;
        if (const Sequences sequences = CurrentTestSequences(); sequences.stop) {
            const bool stopped = sequences.stop(error);
            AppendLastError(error);
            m_bCoreStopped = stopped;
            m_stopFinished.Set();
            return stopped ? 0 : 1;
        }
        // The ready flag is up only after the state machines were started, so stopping them here
        // and releasing them below both depend on it.
        if (m_bCoreReady) {
            // A shut-down already under way is not requested again, but the wait that follows
            // applies to it just the same.
            if (!CCoreInterface::IsDeviceShuttingDown() &&
                CCoreInterface::ShutdownDevice(_T("qxctoc"), error) < 0) {
                AppendLastError(Text(device_text::kRunNotAborted) + _T("  - ") + error);
                result = 1;
            }
            error.Empty();
            if (CCoreInterface::WaitTillStateMachineStopped(_T("qxctoc"), kStepBudgetMs, error) < 0) {
                AppendLastError(Text(device_text::kNoResponseInTime) + error);
                result = 1;
            }
            // A self test works the boards through the bus that goes after the
            // stop: it ends first, aborted, and stores its record. One still at
            // an item past its budget keeps everything from going.
            CTOCSelfTestHandler* selfTest = CTOCSelfTestHandler::GetInstance();
            if (selfTest->IsRunning()) {
                selfTest->AbortSelfTest(CString(), error);
            }
            if (!selfTest->WaitForRun(kSelfTestEndMs)) {
                AppendLastError(Text(device_text::kNoResponseInTime));
                result = 1;
            }
        }
        // A start that never became ready may still have left the scheduler
        // and the poller running.
        error.Empty();
        if (CCoreInterface::StopAutoStartScheduler(error) < 0) {
            AppendLastError(Text(device_text::kSchedulerNotStopped) + error);
            result = 2;
        }
        CSystemPollingHandler* poller = CSystemPollingHandler::GetInstance();
        if (poller->StopPolling() < 0) {
            AppendLastError(Text(device_text::kPollerNotStopped) +
                            CSystemPollingHandler::GetLastErrorMessage());
            result = 2;
        }
        // StopPolling only asks; this wait sees the poller's thread end before the state machines
        // are released below.
        if (poller->WaitTillThreadTerminated(kStepBudgetMs) == 0) {
            AppendLastError(Text(device_text::kPollerNotStopped) +
                            CSystemPollingHandler::GetLastErrorMessage());
            result = 3;
        }
        error.Empty();
        if (m_bCoreReady && CCoreInterface::ReleaseSM(error) < 0) {
            AppendLastError(Text(device_text::kCoreNotReleased) + error);
            result = 4;
        }
        // A single failed step is enough to withhold the flag. A self test that outlasts its 45
        // seconds sets code 1, for example, and WaitForShutdown then answers false even if the
        // other steps went well.
        if (result == 0) {
            m_bCoreStopped = true;
        }
        m_stopFinished.Set();
        return result;
    } catch (...) {
        CCoreInterface::LogExceptionFileGenerate(_T("CAnalyzerEngineStarter::CoreStopperProc"),
                                                 _T("CoreStopperThreadException"), 0, 0, 0);
        return platform::Thread::kExitCodeException;
    }
}

bool CAnalyzerEngineStarter::WaitForShutdown(DWORD timeoutMs) {
    // No stopper was launched, as after a StopCore that found nothing to stop, or an earlier wait
    // already gave up on it.
    if (!m_bStopperRunning) {
        return true;
    }
    if (m_stopFinished.Wait(timeoutMs)) {
        return m_bCoreStopped;
    }
    // As at start-up, the time-out text is put in front of what the steps have reported so far.
    SetLastError(Text(device_text::kShutdownTimedOut) + GetLastErrorText());
    m_stopperThread.RequestStop();
    m_bCoreStopped = false;
    m_bStopperRunning = false;
    return false;
}
