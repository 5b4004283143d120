// The detector readers' life: start, the poller's waits, stop, the thread
// entries with their exception files, and the error texts kept for the poller.
#include "analyzer_engine/signal/buffered_signal_handler.h"

#include <exception>

#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "local_records/settings/device_ini_configs.h"
#include "shared_types/util/toc_gen_util.h"

// Guards the text below, which the readers append to from their own threads while the poller reads
// it.
std::mutex CBufferedSignalHandler::ms_lastErrorLock;
CString CBufferedSignalHandler::ms_strLastError;

namespace {

// Release holds this lock while it waits for the readers, so a GetInstance call made meanwhile
// blocks until they have ended or their waits have run out.
std::mutex g_instanceLock;
std::atomic<CBufferedSignalHandler*> g_instance{nullptr};

constexpr DWORD kDeviceStartDelayMs = 10000;

// What a reader's exception leaves behind: its exception file and the
// extended system error of thread exceptions.
struct ExceptionReport {
    const TCHAR* threadName;
    const TCHAR* fileBaseName;
    UINT logText;
    UINT statusText;
};

constexpr ExceptionReport kNDIRException{_T("CBufferedSignalHandler::NDIRBufferReaderThreadProc"),
                                         _T("NDIRBufferReaderThreadException"), 4229, 4230};
constexpr ExceptionReport kTNbException{_T("CBufferedSignalHandler::TNbBufferReaderThreadProc"),
                                        _T("TNbBufferReaderThreadException"), 4227, 4228};

void Report(const ExceptionReport& report) {
    CStateMachineController1::WriteThreadExceptionFile(report.threadName, report.fileBaseName, CString());
    CSystemErrorHandler::RaiseExtendedSystemError(TOCGenUtil::LoadStringW(report.logText),
                                                  TOCGenUtil::LoadStringW(report.statusText), RUNLOG_ERROR, 0,
                                                  CSystemErrorHandler::kThreadException);
}

// Runs a reader body; an exception ends the reader with its report.
template <class Body> DWORD Guarded(const ExceptionReport& report, Body body) {
    // Nothing thrown by a reader may leave the thread's entry function. Both handlers make the
    // same report, and the second also catches what is not derived from std::exception.
    try {
        body();
    } catch (const std::exception&) {
        Report(report);
    } catch (...) {
        Report(report);
    }
    // The thread's code is 0 in every case. The body's own result, such as -1 after a failed first
    // NDIR read, is dropped, and a poller notices it through the initialisation wait.
    return 0;
}

} // namespace

CBufferedSignalHandler::CBufferedSignalHandler() = default;

CBufferedSignalHandler::~CBufferedSignalHandler() {
    // No thread is killed: the readers are asked to stop and given their
    // bounded wait.
    StopReaders();
}

// Both readers are signalled before the first wait, so they wind down side by side. The second is
// waited for even when the first did not end. The control lock is not taken here, so no start or
// wait call may be running at the same time.
bool CBufferedSignalHandler::StopReaders() {
    StopPolling();
    const bool ndirEnded = StopReader(NDIRReader());
    const bool tnbEnded = StopReader(TNbReader());
    return ndirEnded && tnbEnded;
}

CBufferedSignalHandler* CBufferedSignalHandler::GetInstance() {
    std::lock_guard lock(g_instanceLock);
    if (g_instance.load() == nullptr) {
        g_instance.store(new CBufferedSignalHandler);
    }
    return g_instance.load();
}

void CBufferedSignalHandler::Release() {
    std::lock_guard lock(g_instanceLock);
    CBufferedSignalHandler* instance = g_instance.load();
    if (instance == nullptr) {
        return;
    }
    if (!instance->StopReaders()) {
        // A reader stuck past its wait still uses the handler: it is kept.
        TOCGenUtil::WriteToDebugFile(
            CString(_T("CBufferedSignalHandler - a reader still runs; the handler is kept\n")));
        return;
    }
    // The pointer is cleared before the object is deleted, and the next GetInstance builds a new
    // handler.
    delete g_instance.exchange(nullptr);
}

// Reader is passed by value but holds references, so the assignments below change the handler's
// own members.
int CBufferedSignalHandler::StartReader(Reader reader, const char* name, DWORD (*procedure)(void*)) {
    std::lock_guard lock(m_controlLock);
    // A wait of 0 ms only asks whether the thread has ended. The handle of an ended reader does
    // not block a restart and is replaced below.
    if (reader.thread.IsValid() && !reader.thread.Wait(0)) {
        // The reader asked to stop earlier has not ended: no second one.
        TOCGenUtil::WriteToDebugFile(CString(_T("CBufferedSignalHandler - the previous reader still runs\n")));
        return -1;
    }
    // The flag and both events are put in order before the thread exists. Done later, the new
    // reader could see an old stop and end at once, or its initialised signal could be wiped out.
    m_bKeepPolling = true;
    reader.initialized.Reset();
    reader.stop.Reset();
    // The thread works on this handler through a plain pointer, so the handler must outlive it.
    // Release therefore keeps the object when a reader does not end.
    platform::Thread thread(name, [this, procedure] { return procedure(this); });
    if (!thread.IsValid()) {
        return -1;
    }
    reader.thread = thread;
    reader.started = true;
    return 0;
}

int CBufferedSignalHandler::StartNDIRPolling() {
    return StartReader(NDIRReader(), "NDIRBufferReader", &NDIRBufferReaderThreadProc);
}

int CBufferedSignalHandler::StartTNbPolling() {
    if (CTOCDeviceIniConfigs::GetInstance()->GetOxidationMode() != OXIDATION_MODE_COMBUSTION) {
        // With the flag off, both TNb waits return 0 at once, so the poller needs no special case
        // for this mode.
        m_bTNbPollingStarted = false;
        return 0;
    }
    return StartReader(TNbReader(), "TNbBufferReader", &TNbBufferReaderThreadProc);
}

int CBufferedSignalHandler::StopPolling() {
    // The flag is cleared before the events are set, so a reader woken by its event already finds
    // it false. Nothing is waited for here.
    m_bKeepPolling = false;
    m_eventNDIRStop.Set();
    m_eventTNbStop.Set();
    return 0;
}

bool CBufferedSignalHandler::StopReader(Reader reader) {
    if (!reader.thread.IsValid()) {
        return true;
    }
    reader.stop.Set();
    // On a time-out the handle is kept, and through it StartReader refuses a second reader.
    if (!reader.thread.Stop(kReaderStopWaitMs)) {
        return false;
    }
    reader.thread = platform::Thread();
    return true;
}

// The control lock is held for the whole wait, so other start and wait calls queue behind it. A
// buffered NDIR reader whose first read fails ends without signalling, so this wait then runs its
// full time and its text follows the read error in the last-error text.
int CBufferedSignalHandler::WaitReaderInitialized(Reader reader, DWORD timeoutMs, UINT failureText) {
    std::lock_guard lock(m_controlLock);
    if (!reader.started.load() || !reader.thread.IsValid()) {
        return 0;
    }
    if (reader.initialized.Wait(timeoutMs)) {
        return 0;
    }
    AppendLastError(TOCGenUtil::LoadStringW(failureText) + _T("\n"));
    reader.started = false;
    // Only this reader is stopped: m_bKeepPolling stays set, so the other one goes on.
    StopReader(reader);
    return -1;
}

int CBufferedSignalHandler::WaitTillNDIRThreadInitialized(DWORD timeoutMs) {
    return WaitReaderInitialized(NDIRReader(), timeoutMs, 2955);
}

int CBufferedSignalHandler::WaitTillTNbThreadInitialized(DWORD timeoutMs) {
    return WaitReaderInitialized(TNbReader(), timeoutMs, 2958);
}

int CBufferedSignalHandler::WaitReaderTerminated(Reader reader, UINT failureText) {
    std::lock_guard lock(m_controlLock);
    if (!reader.started.load() || !reader.thread.IsValid()) {
        return 0;
    }
    if (reader.thread.Wait(kTerminateWaitMs)) {
        reader.thread = platform::Thread();
        reader.started = false;
        return 0;
    }
    AppendLastError(TOCGenUtil::LoadStringW(failureText) + _T("\n"));
    // The reader no longer counts as started, so a further wait returns 0 at once, but its handle
    // stays and StartReader still refuses while the thread runs.
    reader.started = false;
    reader.stop.Set();
    reader.thread.RequestStop();
    return -1;
}

int CBufferedSignalHandler::WaitTillNDIRThreadTerminated(DWORD) {
    return WaitReaderTerminated(NDIRReader(), 2960);
}

int CBufferedSignalHandler::WaitTillTNbThreadTerminated(DWORD) {
    return WaitReaderTerminated(TNbReader(), 2962);
}

DWORD CBufferedSignalHandler::NDIRBufferReaderThreadProc(void* handler) {
    auto* self = static_cast<CBufferedSignalHandler*>(handler);
    return Guarded(kNDIRException, [self] { self->ThreadProcNDIRBufferReader(); });
}

DWORD CBufferedSignalHandler::TNbBufferReaderThreadProc(void* handler) {
    auto* self = static_cast<CBufferedSignalHandler*>(handler);
    return Guarded(kTNbException, [self] { self->ThreadProcTNbBufferReader(); });
}

// The flag stops both readers together, while the thread's own stop request ends just one of them.
bool CBufferedSignalHandler::KeepReading() const {
    return m_bKeepPolling.load() && !platform::Thread::CurrentStopRequested();
}

void CBufferedSignalHandler::Nap(platform::Event& stop, DWORD ms) {
    stop.Wait(ms);
}

void CBufferedSignalHandler::WaitForDeviceStart(platform::Event& stop) {
    // Tick arithmetic wraps; the difference is read as signed.
    const auto remaining = static_cast<int>(CCoreInterface::m_dwDeviceStartTick.load() + kDeviceStartDelayMs -
                                            platform::Clock::GetTickCount());
    // With a start tick of 50,000 and a current tick of 53,000, 7,000 ms are left. At 65,000 the
    // difference is -5,000 and there is no wait. A stop cuts the sleep short, so callers check
    // KeepReading afterwards.
    if (remaining > 0) {
        Nap(stop, static_cast<DWORD>(remaining));
    }
}

void CBufferedSignalHandler::AppendLastError(const CString& text) {
    std::lock_guard lock(ms_lastErrorLock);
    ms_strLastError += text;
    // 4,000 characters held and 200 added make 4,200, so the first 104 go. The cut may fall inside
    // a message.
    if (ms_strLastError.GetLength() > kLastErrorLimit) {
        ms_strLastError = ms_strLastError.Right(kLastErrorLimit);
    }
}

CString CBufferedSignalHandler::GetLastErrorText() {
    std::lock_guard lock(ms_lastErrorLock);
    return ms_strLastError;
}
