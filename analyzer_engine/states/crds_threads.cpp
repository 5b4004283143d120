// The CRDS worker threads of the Detect states.
#include "analyzer_engine/states/crds_threads.h"

#include <algorithm>

#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/state_machine/state_settings.h"
#include "analyzer_engine/states/crds_measurement.h"
#include "analyzer_engine/states/state_thread.h"
#include "platform/os/clock.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// SwitchCRDSOutputOff of the detection states uses the same bit, so a successful command there
// also clears an error raised here.
constexpr DWORD kSolidsValvesBit = 8;
constexpr UINT kSolidsValvesFailed = 4108;
constexpr UINT kSolidsValvesFailedSystemError = 4109;
// An exception in the valve or the process thread raises a system error.
constexpr UINT kValveFailedText = 4235;
constexpr UINT kProcessFailedText = 554;
// How often a stop or an abort is looked for while a thread waits.
constexpr DWORD kStopPollMs = 500;
// How often a join repeats its wake-up of a peak-end wait.
constexpr DWORD kWakeRepeatMs = 100;
// What the Detect state's wait adds to the CRDS process time.
constexpr DWORD kProcessGraceMs = 10000;

// Either source of an abort is enough. The function is also handed to the sniff as its abort
// question.
bool Aborted() {
    return RunFlags::systemAbort.load() || CTOCHardwareResource::IsSystemAbort();
}

void Debug(const CString& line) {
    CStateMachineController1::WriteToDebugFile(line);
}

// Output 6 of the solids module, the others unchanged: the command's result.
int SwitchOutput6(int on) {
    CSolidsModule* module = CSolidsModule::GetInstance();
    CString error;
    // A missing module counts as a failed command. Any result other than 0 raises the error here,
    // unlike the CRDS steps, where only negative ones do.
    const int result = module != nullptr ? module->SetIOCommand(error, -1, -1, -1, -1, -1, on, -1) : -1;
    if (result != 0) {
        CSystemErrorHandler::RaiseExtendedSystemError(TOCGenUtil::LoadStringW(kSolidsValvesFailed),
                                                      TOCGenUtil::LoadStringW(kSolidsValvesFailedSystemError),
                                                      RUNLOG_ERROR, 1, kSolidsValvesBit);
    } else {
        CSystemErrorHandler::ClearExtendedSystemError(kSolidsValvesBit);
    }
    return result;
}

void ShowStep(CState1& state, const char* analysis, const char* step) {
    CString message;
    message.Format(_T("%s Detect/CRDS %s"), CString(analysis).GetString(), CString(step).GetString());
    state.SetStateMessage(message, MSG_TYPE_TEXT);
    CString detail;
    detail.Format(_T("Performing \"%s\""), message.GetString());
    state.SetDetailedStateMessage(detail);
    Debug(detail + _T("\n"));
}

} // namespace

// The threads work on this object's members, so they must have ended before those go away.
CCRDSThreads::~CCRDSThreads() {
    Join();
}

DWORD CCRDSThreads::ProcessTimeMs() {
    const crds_measurement::RingdownTimes times = crds_measurement::ReadRingdownTimes();
    if (times.firstSniffForAll && RunFlags::firstSniffTaken.load()) {
        return times.pulseMs;
    }
    // With a sniff time of 60 s and a baseline delay of 30 s this gives 90000 ms.
    return times.sniffMs + times.baselineMs;
}

bool CCRDSThreads::Pause(DWORD ms) {
    const DWORD start = platform::Clock::GetTickCount();
    for (;;) {
        if (Aborted()) {
            return false;
        }
        const DWORD passed = platform::Clock::GetTickCount() - start;
        if (passed >= ms) {
            return true;
        }
        // The wait is cut into slices, 1200 ms into 500, 500 and 200. A stop ends a slice at once,
        // while an abort is only noticed between slices, so up to 500 ms late.
        if (m_stop.Wait(std::min(ms - passed, kStopPollMs))) {
            return false;
        }
    }
}

void CCRDSThreads::StartValveOperation(DWORD detectTimeMs) {
    // Join leaves the stop set. Without this reset the first wait of the new thread would end at
    // once and the output would not open.
    m_stop.Reset();
    m_valve =
        state_thread::Start("CStateDetect::ThreadProcRingdownValveOperation", "RingdownValveThreadException",
                            [this, detectTimeMs] { ValveOperation(detectTimeMs); }, kValveFailedText);
}

void CCRDSThreads::ValveOperation(DWORD detectTimeMs) {
    CTOCCnfgPeakSettings peak;
    peak.Initialize();
    state_settings::ReadUnnamedBlock(UCT_CnfgPeakSettings, peak);
    const DWORD windowStartMs = static_cast<DWORD>(
        std::max(0, state_settings::SecondsToMs(peak.nPeakMaxWindowStart, "nPeakMaxWindowStart", SM_NONE)));
    // When a stop or an abort comes before the window, or the output cannot be opened, the thread
    // ends here without a closing command.
    if (!Pause(windowStartMs) || SwitchOutput6(1) != 0) {
        return;
    }
    // A detection of 300000 ms with a window start of 60000 ms leaves 240000 ms. A detection
    // shorter than the window start gives 0, where the unsigned difference would wrap to a huge
    // wait.
    const DWORD rest = detectTimeMs > windowStartMs ? detectTimeMs - windowStartMs : 0;
    // The flag goes up before the wait because Join sets the peak-end event only while it sees the
    // flag.
    m_waitingForPeakEnd.store(true);
    // A stop that came just before the wait began is not lost: the join
    // repeats its wake-up until this thread has ended.
    if (m_stop.Wait(0)) {
        m_waitingForPeakEnd.store(false);
    } else {
        CTOCRawSignalDataHandler::GetInstance()->WaitForCRDSPeakEndReturnToBaseline(rest);
        m_waitingForPeakEnd.store(false);
    }
    // Once opened, the output is closed again whether the peak end, the time limit or a stop ended
    // the wait.
    SwitchOutput6(0);
}

// The thread keeps a reference to the state and the bare `analysis` pointer, so both must stay
// valid until Join has returned.
void CCRDSThreads::StartProcess(CState1& state, const char* analysis) {
    m_stop.Reset();
    // A signal left from an earlier process would let AwaitProcess return before the new one has
    // done its work.
    m_processDone.Reset();
    m_process =
        state_thread::Start("CStateDetectTC::ThreadProcRingdownProcess", "TCRingdownProcessThreadException",
                            [this, &state, analysis] { Process(state, analysis); }, kProcessFailedText);
}

void CCRDSThreads::Process(CState1& state, const char* analysis) {
    CString line;
    line.Format(_T("ThreadProcRingdownProcess::Thread for Ringdown Started in Detect %s State\n"),
                CString(analysis).GetString());
    Debug(line);
    if (crds_measurement::SniffNeeded()) {
        Debug(CString(_T("Executing CRDS Sniff State operations in Ringdown Thread.\n")));
        ShowStep(state, analysis, "Sniff");
        // Only a result of 0 leads to the baseline wait. After any other result the thread goes
        // straight on to the check before the pulse.
        if (crds_measurement::Sniff(Aborted) == 0) {
            Debug(CString(_T("Executing CRDS Sniff Baseline Return operations in Ringdown Thread.\n")));
            const DWORD delay = crds_measurement::ReadRingdownTimes().baselineMs;
            CString wait;
            wait.Format(_T(" Starts waiting for RingdownSniffReturnToBaselineDelayTime = %d MS\n"),
                        static_cast<int>(delay));
            Debug(wait);
            Pause(delay);
        }
    }
    // The result of the baseline pause is not used, so a stop or an abort during it is caught
    // here, before the pulse is sent.
    if (!m_stop.Wait(0) && !Aborted()) {
        Debug(CString(_T("Executing CRDS Pulse operations in Ringdown Thread.\n")));
        ShowStep(state, analysis, "Pulse");
        crds_measurement::Pulse();
    }
    Debug(CString(_T("Ringdown thread operations completed, Setting event.\n")));
    // The signal is also given when the pulse was left out, so the waiting state does not have to
    // run into its time-out.
    m_processDone.Set();
}

bool CCRDSThreads::AwaitProcess(DWORD* processTimeMs) {
    // Join empties the thread handle, so a valid one means that a process was started since the
    // last join.
    const DWORD timeMs = m_process.IsValid() ? ProcessTimeMs() : 0;
    if (processTimeMs != nullptr) {
        *processTimeMs = timeMs;
    }
    if (!m_process.IsValid()) {
        return true;
    }
    // A process time of 90000 ms is waited for up to 100000 ms. A time-out leaves the thread
    // running; Join ends it later.
    const bool done = m_processDone.Wait(timeMs + kProcessGraceMs);
    Debug(CString(done ? _T("[INFORMATION] Ringdown thread signalled end of Operation\n")
                       : _T("[ERROR] Ringdown process TIMEDOUT\n")));
    return done;
}

void CCRDSThreads::Join() {
    // One stop event serves both threads, so the process is already winding down while the valve
    // thread is being joined.
    m_stop.Set();
    if (m_valve.IsValid()) {
        while (!m_valve.Wait(kWakeRepeatMs)) {
            if (m_waitingForPeakEnd.load()) {
                CTOCRawSignalDataHandler::GetInstance()->m_eventCRDSPeakEnd.Set();
            }
        }
        // The empty handle makes a further Join, such as the one in the destructor, pass over this
        // thread.
        m_valve = platform::Thread();
    }
    if (m_process.IsValid()) {
        // There is no time limit: a sniff or pulse macro that is already running is finished
        // before the join returns.
        m_process.Wait(INFINITE);
        m_process = platform::Thread();
    }
}
