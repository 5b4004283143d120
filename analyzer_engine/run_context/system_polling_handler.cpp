/*
 * Runs a background thread that refreshes the instrument's status record about once a second, and
 * starts and stops the NDIR reader and, in combustion mode, the TNb reader along with it. The
 * calls belong in this order: StartPolling, WaitTillThreadInitialized, StopPolling,
 * WaitTillThreadTerminated. The started flags tell both waits which threads to expect, and two
 * events report the poll thread's start and end. Failures gather in one text shared by the whole
 * process, which GetLastErrorMessage returns.
 */
#include "analyzer_engine/run_context/system_polling_handler.h"

#include <algorithm>
#include <mutex>

#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/signal/buffered_signal_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "local_records/settings/device_ini_configs.h"
#include "platform/os/clock.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kLowOnResourceText = 2352;
constexpr UINT kNDIRStartFailedText = 2113;
constexpr UINT kTNbStartFailedText = 2112;
constexpr UINT kUnexpectedErrorText = 3040;
constexpr UINT kStatusPollerStartupText = 2957;
constexpr UINT kNDIRStartupText = 2955;
constexpr UINT kTNbStartupText = 2958;
constexpr UINT kStatusPollingStopText = 2390;
constexpr UINT kNDIRStopText = 2960;
constexpr UINT kTNbStopText = 2962;

constexpr DWORD kCyclePauseMs = 1000;
// The least time a later wait gets when earlier ones have used up the time-out. The total can
// therefore run past the time-out a little.
constexpr DWORD kMinimumWaitMs = 50;
constexpr DWORD kExceptionFileIntervalMs = 60000;
// How long the destructor waits for a poll thread still running.
constexpr DWORD kDestructorWaitMs = 5000;

std::mutex& LastErrorLock() {
    static std::mutex lock;
    return lock;
}

CString& LastError() {
    static CString text;
    return text;
}

// Replaces the whole text, while AppendLastError adds to it. A failed start therefore begins a new
// message, and the waits extend it.
void SetLastError(const CString& text) {
    std::lock_guard lock(LastErrorLock());
    LastError() = text;
}

CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

CString ReaderError() {
    return CBufferedSignalHandler::GetLastErrorText();
}

} // namespace

CSystemPollingHandler* CSystemPollingHandler::GetInstance() {
    static CSystemPollingHandler handler;
    return &handler;
}

CSystemPollingHandler::CSystemPollingHandler() = default;

// The thread works on this object, so it is told to end before the members go. The flag is cleared
// before the event is set: a thread woken from its pause then finds the flag false and leaves the
// loop.
CSystemPollingHandler::~CSystemPollingHandler() {
    m_bKeepPolling.store(false);
    m_stopEvent.Set();
    if (m_pollThread.IsValid()) {
        m_pollThread.Stop(kDestructorWaitMs);
    }
}

CString CSystemPollingHandler::GetLastErrorMessage() {
    std::lock_guard lock(LastErrorLock());
    return LastError();
}

void CSystemPollingHandler::AppendLastError(const CString& text) {
    std::lock_guard lock(LastErrorLock());
    LastError() += text;
}

// With a time-out of 3000 ms, 1200 ms elapsed leaves 1800, 2980 elapsed gives 50 instead of 20,
// and 3500 elapsed also gives 50. The comparison comes first because the unsigned subtraction
// would otherwise wrap to a huge wait. The elapsed time itself stays right when the tick count
// wraps around.
DWORD CSystemPollingHandler::RemainingTime(DWORD start, DWORD timeoutMs) {
    const DWORD elapsed = platform::Clock::GetTickCount() - start;
    return elapsed >= timeoutMs ? kMinimumWaitMs : std::max(timeoutMs - elapsed, kMinimumWaitMs);
}

// Returns 0, or -1 without a new poll thread, -2 if the NDIR reader fails and -3 if the TNb reader
// fails. After -2 or -3 whatever started before keeps running with its flag set, so the caller
// still has to stop it and wait for its end.
int CSystemPollingHandler::StartPolling() {
    // The mode is stored so that WaitTillThreadInitialized expects the same number of threads that
    // were started here.
    m_bCombustion = CTOCDeviceIniConfigs::GetInstance()->GetOxidationMode() == OXIDATION_MODE_COMBUSTION;
    // A poll thread of an earlier start that has not ended yet keeps its
    // place: two would poll the bus side by side.
    if (m_pollThread.IsValid() && !m_pollThread.Wait(0)) {
        SetLastError(Text(kLowOnResourceText));
        return -1;
    }
    // All of this is reset before the thread exists. A reset after its creation could wipe out the
    // start signal of a quick thread, and a false m_bKeepPolling would end its loop before the
    // first cycle.
    m_startedEvent.Reset();
    m_endedEvent.Reset();
    m_stopEvent.Reset();
    m_bStatusThreadStarted.store(false);
    m_bNDIRReaderStarted.store(false);
    m_bTNbReaderStarted.store(false);
    m_bKeepPolling.store(true);
    m_bExceptionFileWritten = false;

    m_pollThread = platform::Thread("SystemStatusPoller", [this] { return StatusPollingThreadProc(this); });
    if (!m_pollThread.IsValid()) {
        SetLastError(Text(kLowOnResourceText));
        return -1;
    }
    // The thread sets this flag too, but perhaps only after the caller has begun to wait; set
    // here, the wait does not skip it.
    m_bStatusThreadStarted.store(true);

    CBufferedSignalHandler& readers = *CBufferedSignalHandler::GetInstance();
    if (readers.StartNDIRPolling() < 0) {
        SetLastError(Text(kNDIRStartFailedText) + ReaderError() + _T("\n"));
        return -2;
    }
    m_bNDIRReaderStarted.store(true);
    if (m_bCombustion) {
        if (readers.StartTNbPolling() < 0) {
            SetLastError(Text(kTNbStartFailedText) + ReaderError() + _T("\n"));
            return -3;
        }
        m_bTNbReaderStarted.store(true);
    }
    return 0;
}

// Returns 1 only if each expected thread reported in, otherwise 0. In combustion mode 3 are
// expected; if the TNb reader never started, the count reaches 2 at most. All waits share one
// time-out, counted from `start`.
int CSystemPollingHandler::WaitTillThreadInitialized(DWORD timeoutMs) {
    const int expected = m_bCombustion ? 3 : 2;
    int count = 0;
    const DWORD start = platform::Clock::GetTickCount();
    if (m_bStatusThreadStarted.load()) {
        // Normal priority gives no guarantee that the thread has run yet, so
        // its start is awaited within the time-out.
        if (m_startedEvent.Wait(timeoutMs)) {
            ++count;
        } else {
            AppendLastError(Text(kStatusPollerStartupText));
            // A thread that gets to run only later finds the flag false and ends without a cycle.
            m_bKeepPolling.store(false);
            m_stopEvent.Set();
            m_bStatusThreadStarted.store(false);
        }
    }
    CBufferedSignalHandler& readers = *CBufferedSignalHandler::GetInstance();
    if (m_bNDIRReaderStarted.load()) {
        if (readers.WaitTillNDIRThreadInitialized(RemainingTime(start, timeoutMs)) >= 0) {
            ++count;
        } else {
            AppendLastError(_T("\n") + Text(kNDIRStartupText) + ReaderError() + _T("\n"));
            m_bNDIRReaderStarted.store(false);
        }
    }
    if (m_bCombustion && m_bTNbReaderStarted.load()) {
        if (readers.WaitTillTNbThreadInitialized(RemainingTime(start, timeoutMs)) >= 0) {
            ++count;
        } else {
            AppendLastError(_T("\n") + Text(kTNbStartupText) + ReaderError() + _T("\n"));
            m_bTNbReaderStarted.store(false);
        }
    }
    return count == expected ? 1 : 0;
}

// Only asks the poll thread to end and does not wait for it. The started flags stay set because
// WaitTillThreadTerminated works out from them what to wait for.
int CSystemPollingHandler::StopPolling() {
    m_bKeepPolling.store(false);
    m_stopEvent.Set();
    CBufferedSignalHandler::GetInstance()->StopPolling();
    CStateMachineController1::StopRotaryCoverHandler();
    // The door watcher reads the solids module over the bus too: left running,
    // it would outlive the bus that the core's clean-up releases.
    CStateMachineController1::StopSolidDoorHandler();
    return 0;
}

int CSystemPollingHandler::WaitTillThreadTerminated(DWORD timeoutMs) {
    // Counted before the exchanges below clear the flags. If nothing was started, expected and
    // count are both 0 and the result is 1.
    const int expected = (m_bStatusThreadStarted.load() ? 1 : 0) + (m_bNDIRReaderStarted.load() ? 1 : 0) +
                         (m_bTNbReaderStarted.load() ? 1 : 0);
    int count = 0;
    const DWORD start = platform::Clock::GetTickCount();
    // The exchange reads and clears the flag in one step, so a further call does not wait for the
    // same thread again.
    if (m_bStatusThreadStarted.exchange(false)) {
        // The ended event comes right before the thread's end: the join
        // after it is short.
        if (m_endedEvent.Wait(timeoutMs) && m_pollThread.Wait(RemainingTime(start, timeoutMs))) {
            ++count;
        } else {
            // Replaces older text, and the readers' messages below are then added to it. If the
            // poll thread ended in time, they are added to whatever text was there.
            SetLastError(Text(kStatusPollingStopText));
            m_bKeepPolling.store(false);
            m_stopEvent.Set();
        }
    }
    CBufferedSignalHandler& readers = *CBufferedSignalHandler::GetInstance();
    if (m_bNDIRReaderStarted.exchange(false)) {
        // Only 0 counts as ended here, whereas the start waits accept any result that is not
        // negative.
        if (readers.WaitTillNDIRThreadTerminated(RemainingTime(start, timeoutMs)) == 0) {
            ++count;
        } else {
            AppendLastError(_T("\n") + Text(kNDIRStopText) + ReaderError() + _T("\n"));
        }
    }
    if (m_bTNbReaderStarted.exchange(false)) {
        if (readers.WaitTillTNbThreadTerminated(RemainingTime(start, timeoutMs)) == 0) {
            ++count;
        } else {
            AppendLastError(_T("\n") + Text(kTNbStopText) + ReaderError() + _T("\n"));
        }
    }
    return count == expected ? 1 : 0;
}

// An exception must not leave the thread function, as that could end the whole process. This outer
// guard catches what gets past RunGuardedCycle, for example an exception thrown while the
// exception file is written.
DWORD CSystemPollingHandler::StatusPollingThreadProc(CSystemPollingHandler* handler) {
    try {
        StatusPollingThreadProc1(handler);
    } catch (...) {
        LogExceptionBySystemStatusPoller(handler);
    }
    return 0;
}

DWORD CSystemPollingHandler::StatusPollingThreadProc1(CSystemPollingHandler* handler) {
    if (handler == nullptr) {
        AppendLastError(Text(kUnexpectedErrorText));
        return 1;
    }
    // Signalled before the first cycle, so a slow status update does not hold up the caller
    // waiting for the start.
    handler->m_startedEvent.Set();
    handler->m_bStatusThreadStarted.store(true);
    CLifeLineDataHandler* lifeLine = CLifeLineDataHandler::GetInstance();
    // Without a life-line handler the loop is skipped, but the ended event is still set, so a wait
    // for the end succeeds.
    while (handler->m_bKeepPolling.load() && lifeLine != nullptr) {
        handler->RunGuardedCycle(*lifeLine);
        // The stop wakes the pause, so a stop takes effect within one cycle.
        handler->m_stopEvent.Wait(kCyclePauseMs);
    }
    handler->m_endedEvent.Set();
    return 0;
}

// The guard surrounds a single cycle, so a fault costs that update only and polling goes on after
// the usual pause. The loop ignores the result.
bool CSystemPollingHandler::RunGuardedCycle(CLifeLineDataHandler& lifeLine) {
    try {
        lifeLine.UpdateStatusStruct();
        return true;
    } catch (...) {
        // A fault that repeats every cycle must not fill the flash store.
        const DWORD now = platform::Clock::GetTickCount();
        // The first fault after a start is written at once, since StartPolling clears the flag;
        // later ones wait until 60000 ms have passed since the last file. A fault in each cycle
        // thus gives about one file a minute instead of sixty. The unsigned difference also holds
        // when the tick count wraps around.
        if (!m_bExceptionFileWritten || now - m_dwLastExceptionFileTick >= kExceptionFileIntervalMs) {
            LogExceptionBySystemStatusPoller(this);
            m_bExceptionFileWritten = true;
            m_dwLastExceptionFileTick = now;
        }
        return false;
    }
}

// The one-minute limit lies in RunGuardedCycle, not here, so a call from the thread's outer guard
// writes each time.
int CSystemPollingHandler::LogExceptionBySystemStatusPoller(CSystemPollingHandler* /*handler*/) {
    CStateMachineController1::WriteThreadExceptionFile(
        _T("CSystemPollingHandler::SystemStatusPollerThreadProc"), _T("SystemStatusPollerThreadException"),
        CString());
    return 0;
}
