// The common frame of the detection states.
#include "analyzer_engine/states/detection_state.h"

#include <algorithm>
#include <cmath>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/heater_temp_diagnostics_handler.h"
#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/maintenance/skate_okapi_monitor.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/elapsed_tick_timer.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/state_machine/state_settings.h"
#include "analyzer_engine/state_machine/state_wait_record.h"
#include "analyzer_engine/states/crds_measurement.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

constexpr DWORD kEPCBit = 0x40000;
constexpr DWORD kSolidsValvesBit = 8;
constexpr int kDefaultEFCWaitSeconds = 30;
// The cap of 86400 s keeps the detection time in milliseconds, 86400000, well inside 32 bits.
constexpr long kLongestDetectionSeconds = 24L * 60 * 60;

// An id of 0 means that the caller has no text resource and the literal is used as it stands.
CString TextOf(UINT id, const char* literal) {
    return id != 0 ? CAnalysisState::Text(id) : CString(literal);
}

// A reagent volume of a stored method as whole microlitres.
int Microlitres(double volume) {
    // Fractions are cut off, so 250.7 gives 250. Negative, infinite and NaN volumes give 0, and
    // the upper limit keeps the cast within int.
    return std::isfinite(volume) ? static_cast<int>(std::clamp(volume, 0.0, 1.0e7)) : 0;
}

} // namespace

CDetectionState::CDetectionState(int row) : CAnalysisState(row) {
    m_eventPeakDataDone.Reset();
    m_eventMonitorDone.Reset();
}

CDetectionState::~CDetectionState() {
    // Run joins the workers at the end of each visit that returns normally; this catches those
    // still running otherwise, before the members they use are destroyed.
    JoinWorkers();
}

long CDetectionState::DetectSeconds(const CTimeSpanExt& span) {
    // A negative span becomes 0 and one of two days becomes 86400 s.
    return static_cast<long>(std::clamp<long long>(span.GetTotalSeconds(), 0, kLongestDetectionSeconds));
}

// Without an active method the result is -1 and the setpoint stays untouched. A null pointer is
// accepted and only asks whether there is a method.
int CDetectionState::GetEPCSetpoint(float* setpoint) {
    const TOCMethodStruct* method = Method();
    if (method == nullptr) {
        return -1;
    }
    if (setpoint != nullptr) {
        *setpoint = method->m_fSystemPressure;
    }
    return 0;
}

// Only the values of the visit are cleared. Threads and events are left alone, so the workers of
// the previous visit must have been joined before.
void CDetectionState::ClearMembers() {
    m_bEndOfDetection = false;
    m_dwDetectStartTick = 0;
    m_dwDetectTime = 0;
    m_bParallelProcessing = false;
    m_nMonitorJob = 0;
    m_bTNbDetection = false;
}

TOCMethodStruct* CDetectionState::Method() const {
    return Machine().GetActiveMethod();
}

CTOCActiveSequenceRow* CDetectionState::ActiveRow() const {
    return Machine().GetActiveSeqRow();
}

void CDetectionState::LogDetectorHeader() const {
    const CSignalDataHandler* signal = CSignalDataHandler::GetInstance();
    const CTOCActiveSequenceRow* row = ActiveRow();
    // The header needs a connected detector and an active sequence row; without either, nothing is
    // logged.
    if (signal == nullptr || signal->IsSkateOrOkapiConnected() == 0 || row == nullptr) {
        return;
    }
    const CTOCStatusStruct* status = CLifeLineDataHandler::GetInstance()->GetStatusStruct();
    CSkateOkapiMonitor::LogReplicateHeader(status->GetCurSmpl(MachineID()), status->GetCurRepl(MachineID()),
                                           row->anaMode);
}

int CDetectionState::CurrentReplicate() const {
    CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
    return params != nullptr ? params->GetCurrReplById(MachineID()) : 0;
}

int CDetectionState::TotalReplicates() const {
    CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
    return params != nullptr ? params->GetTotalReplById(MachineID()) : 0;
}

bool CDetectionState::IsLastReplicate() const {
    // Without the parameter handler both counts are 0, and the answer is true.
    return CurrentReplicate() == TotalReplicates();
}

bool CDetectionState::IsWet() {
    return CTOCHardwareResource::GetOxidationMode() == OXIDATION_MODE_WET_CHEMISTRY;
}

bool CDetectionState::IsCombustion() {
    return CTOCHardwareResource::GetOxidationMode() == OXIDATION_MODE_COMBUSTION;
}

bool CDetectionState::IsDualChamber() {
    return CTOCHardwareResource::IsDualChamberMode();
}

CTOCQ750IniConfig& CDetectionState::Ini() {
    return *CTOCQ750IniConfig::GetInstance();
}

int CDetectionState::OwnChamberHeater() const {
    // Any chamber id other than 1 selects the second heater.
    return Machine().GetChamberID() == 1 ? kHeaterChamber1 : kHeaterChamber2;
}

int CDetectionState::MethodEFCSetpoint(int kind, bool useForAll, float* setpoint) const {
    const TOCMethodStruct* method = Method();
    if (method == nullptr) {
        return -1;
    }
    // The method's own analysis mode replaces the asked one only when the caller allows it and the
    // method has its settings switched to serve all modes. Otherwise `kind` itself is the mode
    // looked up.
    const PrimaryAnalysisMode asked = useForAll && method->bUseForAllModes == 1
                                          ? method->pamAnaMode
                                          : static_cast<PrimaryAnalysisMode>(kind);
    const TOCMthCalibAnaStruct* calib = method->GetMthCalibAnaStruct(asked);
    if (calib == nullptr) {
        return -1;
    }
    // With the flow control switched off in the calibration, the configured standby flow rate is
    // the setpoint, otherwise the calibration's total flow rate.
    if (setpoint != nullptr) {
        *setpoint = calib->bUseEFC == 0 ? ActiveConfig().m_fStandbyFlowrate : calib->dTotalFlowrate;
    }
    return 0;
}

void CDetectionState::ActivateRowMethod() {
    CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
    const int phase = CTOCStateUtil::ms_nPassFailRerunState;
    // The method can change only with the first replicate, and only in phases 0 and 3; later
    // replicates go on with the method already active.
    if (params == nullptr || CurrentReplicate() != 1 || (phase != 0 && phase != 3)) {
        return;
    }
    // Equal names mean that the previous method goes on and nothing has to be activated.
    if (params->GetPrevMthNm() == params->GetCurrMthNm()) {
        return;
    }
    const CTOCActiveSequenceRow* row = ActiveRow();
    // Standards keep the method as it is, and so do reagent blanks unless their blank source is 2.
    if (row == nullptr || row->smplType == SMPL_TYPE_STANDARD ||
        (row->smplType == SMPL_TYPE_REAGENT_BLANK && row->usRgntBlankSource != 2)) {
        return;
    }
    const TOCMethodStruct* method = params->GetActiveMethodForStateMC(MachineID());
    if (method == nullptr) {
        return;
    }
    CString error;
    params->SetCurrActiveMethod(method->strName, MachineID(), error);
}

// Prepares a visit: old signals and values are cleared, the row's method is activated and the
// texts are shown. With `abortFirst` a pending abort gives -1 before any text changes; without it
// the result is 0.
int CDetectionState::BeginVisit(UINT detailId, bool abortFirst) {
    ClearMembers();
    // Signals of the previous visit must go, or the first wait of this one would end before its
    // worker has finished.
    m_eventPeakDataDone.Reset();
    m_eventMonitorDone.Reset();
    ActivateRowMethod();
    ClearMembers();
    if (abortFirst) {
        SetAbortCheck(true);
        if (IsAbortRequested()) {
            return -1;
        }
    }
    SetAbortCheck(true);
    ShowPreparing();
    ShowDetail(detailId);
    return 0;
}

void CDetectionState::SetBDDMask(int fourth) {
    // All three conditions are needed: both ini switches and mode 27. In other cases the mask
    // stays as it is.
    if (Ini().UseVCASyringeForBDDVersion && Ini().UseBDDController && Mode() == 27) {
        SetSyringePumpValveModuleMask(-1, -1, -1, fourth);
    }
}

int CDetectionState::SetBDDAtDetect() {
    if (IsAbortRequested()) {
        return -1;
    }
    // Outside wet chemistry, or without the BDD controller, no command is sent, and the result is
    // still 0.
    if (IsWet() && Ini().UseBDDController) {
        SetBDDStatus(Ini().SetBDDOxidizerOnAtDetect ? 1 : 0, -1, -1, -1, -1, -1);
    }
    return 0;
}

namespace {

// A worker's body under its exception guard: an exception is written to the
// thread's exception file and, where the state asks, still ends the wait.
platform::Thread Launch(const WorkerLabel& label, std::function<void()> body,
                        platform::Event* signalOnException) {
    // The label comes by reference and the thread outlives this call, so the thread works with its
    // own copy.
    const WorkerLabel copy = label;
    return platform::Thread(label.threadName, [copy, body = std::move(body), signalOnException]() -> DWORD {
        try {
            body();
        } catch (...) {
            if (copy.ownWriter) {
                CStateMachineController1::WriteThreadExceptionFile(CString(copy.threadName),
                                                                   CString(copy.fileBaseName), CString());
            } else {
                // The system error's text is taken to follow the message's text id directly, so id
                // 4235 would pair with 4236. An id of 0 passes 0 for both.
                CCoreInterface::LogExceptionFileGenerate(CString(copy.threadName), CString(copy.fileBaseName),
                                                         copy.raise, copy.textId,
                                                         copy.textId != 0 ? copy.textId + 1 : 0);
            }
            // Without this signal a state waiting for the worker would sit out its whole time-out
            // after an exception.
            if (signalOnException != nullptr) {
                signalOnException->Set();
            }
        }
        return 0;
    });
}

} // namespace

// Starts buffering the detector signal and a thread that evaluates the peak. The thread signals
// when it is through, and WaitPeakData or JoinPeakData takes it back. Off the fly nothing is
// started, and AwaitCO2DetectionEnd then simply waits for the detection time.
void CDetectionState::StartPeakData(long seconds, int kind, long tnbSeconds, bool withTNb,
                                    const WorkerLabel& label) {
    m_peakDataStarted = false;
    if (!Machine().IsOnTheFly()) {
        return;
    }
    TOCMethodStruct* method = Method();
    // The capture is set up on the calling thread before the worker starts, so the evaluation does
    // not begin ahead of its buffer.
    if (kind == kKindTNb) {
        CTOCRawTNbSignalDataHandler::GetInstance()->StartCapture(method, seconds, 1, &Machine());
    } else {
        CTOCRawSignalDataHandler::GetInstance()->StartBufferingForDetect(method, seconds, kind, &Machine(),
                                                                         tnbSeconds, withTNb ? 1 : 0);
    }
    // The reset has to come before the launch; done afterwards, it could wipe out the signal of a
    // thread that finished quickly.
    m_eventPeakDataDone.Reset();
    m_peakData = Launch(
        label,
        [this, kind, withTNb] {
            if (kind == kKindTNb) {
                CTOCRawTNbSignalDataHandler::GetInstance()->ProcessPeakData();
            } else {
                CTOCRawSignalDataHandler::GetInstance()->ProcessPeakData(withTNb ? 1 : 0);
            }
            // An exception skips this signal, and the launch below passes no event for that case,
            // so WaitPeakData then runs to its time-out.
            m_eventPeakDataDone.Set();
        },
        nullptr);
    m_peakDataStarted = true;
    // JoinPeakData needs the kind and the nitrogen flag to know which peak-end waits it has to
    // wake.
    m_peakDataKind = kind;
    m_peakDataWithTNb = withTNb;
}

// Runs `body` on the monitor thread. The body has to set the done event itself, which JoinMonitor
// waits for; with `signalOnException` the event is also set when the body throws.
bool CDetectionState::StartMonitor(const WorkerLabel& label, std::function<void()> body,
                                   bool signalOnException) {
    m_eventMonitorDone.Reset();
    // Cleared before the launch, so that a stop left from the previous visit does not end the new
    // monitor at once.
    m_stopMonitor = false;
    m_monitor = Launch(label, std::move(body), signalOnException ? &m_eventMonitorDone : nullptr);
    m_monitorStarted = m_monitor.IsValid();
    return m_monitorStarted;
}

int CDetectionState::WaitDetectDelay() {
    ShowDetail(1931);
    return WaitWithAbortCheck(g_dwDetectDelay.load()) < 0 ? -1 : 0;
}

// Both a failed read and a reported pressure error raise the same system-error bit. Neither ends
// the visit by itself: -1 comes only from an abort request.
int CDetectionState::CheckEPC(const EPCCheckTexts& texts) {
    BOOL inError = FALSE;
    CString detail;
    const int read = CHardware::GetInstance()->IsEPCInError(inError, detail);
    if (read < 0) {
        CString message;
        // The long text carries a place for the hardware's detail; in the other case below the
        // short text is put into it.
        message.Format(TextOf(texts.readLongId, texts.readLong).GetString(), detail.GetString());
        CSystemErrorHandler::RaiseSystemError(TextOf(texts.readShortId, texts.readShort), message,
                                              RUNLOG_ERROR, 1, kEPCBit);
    } else if (inError) {
        const CString shortText = TextOf(texts.errorShortId, texts.errorShort);
        CString message;
        message.Format(TextOf(texts.errorLongId, texts.errorLong).GetString(), shortText.GetString());
        CSystemErrorHandler::RaiseSystemError(shortText, message, RUNLOG_ERROR, 1, kEPCBit);
    }
    return IsAbortRequested() ? -1 : 0;
}

int CDetectionState::WaitEFC() {
    CTOCCnfgEPCEFCSettings settings;
    int seconds = kDefaultEFCWaitSeconds;
    if (state_settings::ReadUnnamedBlock(UCT_CnfgEPCEFCSettings, settings)) {
        // The limit keeps the cast within int, and 4000000 s are 4000000000 ms, which still fits
        // an unsigned 32-bit count. Without the settings block 30 s apply.
        seconds = static_cast<int>(std::min<DWORD>(settings.CheckEFCDelayInSec, 4000000));
    }
    // The wait is measured from the start of the detection, so time already spent in the visit
    // since then counts.
    WaitForEFCReady(m_dwDetectStartTick.load(), seconds);
    return IsAbortRequested() ? -1 : 0;
}

// Waits for the peak evaluation, notes how long the detection lasted and gives the thread back in
// either case. After a time-out no peak is noted, since its end point is not settled.
void CDetectionState::WaitPeakData(DWORD timeoutMs, const char* signalled, const char* timedOut) {
    const DWORD waitStart = platform::Clock::GetTickCount();
    const bool ended = m_eventPeakDataDone.Wait(timeoutMs);
    // The detection lasts until the detector's peak has ended: its wait is
    // as long as it took, from the start of the detection.
    const DWORD detectStart = m_dwDetectStartTick.load() != 0 ? m_dwDetectStartTick.load() : waitStart;
    state_wait_record::Note({detectStart, platform::Clock::GetTickCount() - detectStart,
                             static_cast<int>(MachineID()), static_cast<int>(GetStateID()),
                             state_wait_record::Kind::kDetection});
    Log(CString(ended ? signalled : timedOut));
    if (ended) {
        // The thread has signalled as its last step.
        m_peakData.Wait(INFINITE);
        m_peakData = platform::Thread();
        NotePeak(detectStart);
    }
    // After a normal end the handle is already empty and this does nothing. After a time-out it
    // wakes the thread and joins it.
    JoinPeakData();
}

void CDetectionState::NotePeak(DWORD detectStart) const {
    if (!state_wait_record::Keeping()) {
        return;
    }
    // One point a second from the detection's start.
    const int end = m_peakDataKind == kKindTNb ? CTOCRawTNbSignalDataHandler::GetInstance()->GetPeakEndPoint()
                                               : CTOCRawSignalDataHandler::GetInstance()->GetPeakEndPoint();
    // An end point of 95 is noted as 95000 ms after the start; 0 or less means there is no peak
    // end to note.
    if (end > 0) {
        state_wait_record::Note({detectStart, static_cast<DWORD>(end) * 1000, static_cast<int>(MachineID()),
                                 static_cast<int>(GetStateID()), state_wait_record::Kind::kPeak});
    }
}

// Ends the peak evaluation whatever it is doing. A second call does nothing, as the handle is
// emptied at the end.
void CDetectionState::JoinPeakData() {
    if (!m_peakData.IsValid()) {
        return;
    }
    // The events are set only while the thread still runs, so a finished thread leaves no stray
    // signal for the next detection.
    if (!m_peakData.Wait(0)) {
        // Ends the signal processing's wait for a peak end that will not
        // come now, so the thread ends within its tail.
        if (m_peakDataKind == kKindTNb || m_peakDataWithTNb) {
            CTOCRawTNbSignalDataHandler::GetInstance()->m_eventTNbPeakEnd.Set();
        }
        // An evaluation with nitrogen alongside may be waiting for either peak, so it gets both
        // events; a pure nitrogen one gets only its own.
        if (m_peakDataKind != kKindTNb) {
            CTOCRawSignalDataHandler::GetInstance()->m_eventCO2PeakFound.Set();
        }
        m_peakData.Wait(INFINITE);
    }
    m_peakData = platform::Thread();
}

// Waits in steps and asks `done` after each one, so at least one step always passes before the
// first question. An abort during a step gives -1.
int CDetectionState::TimedDetection(DWORD stepMs, const std::function<bool(long)>& done) {
    const DWORD start = platform::Clock::GetTickCount();
    for (;;) {
        if (WaitWithAbortCheck(stepMs) < 0) {
            return -1;
        }
        // Whole seconds, rounded down: 2999 ms are passed on as 2.
        const long seconds = static_cast<long>((platform::Clock::GetTickCount() - start) / 1000);
        if (done(seconds)) {
            return 0;
        }
    }
}

void CDetectionState::ReduceByElapsed(DWORD referenceMs, DWORD elapsedMs) {
    // With a reference of 300000 ms and 250000 ms elapsed, 50000 ms are given back. A wait that
    // took as long or longer changes nothing.
    if (elapsedMs < referenceMs) {
        ReduceExtraTime(static_cast<int>(std::min<DWORD>(referenceMs - elapsedMs, 0x7FFFFFFF)));
    }
}

// Ends an on-the-fly detection: the peak evaluation first, then the detector mode, then the CRDS
// process. The stopwatch covers all of it, so the time given back takes account of both waits.
void CDetectionState::FinishPeakData(const char* signalled, const char* timedOut, bool nitrogen) {
    CElapsedTickTimer stopwatch;
    stopwatch.Start();
    WaitPeakData(m_dwDetectTime.load() + kPeakDataGraceMs, signalled, timedOut);
    if (nitrogen) {
        EndNitrogenDetection();
    } else {
        EndCO2Detection();
    }
    DWORD crdsMs = 0;
    m_crds.AwaitProcess(&crdsMs);
    // The longer of the two times is the reference, the CRDS time cut to whole seconds. With a
    // detection of 120000 ms and a CRDS time of 150500 ms the reference is 150000; after 130000 ms
    // elapsed, 20000 are given back.
    ReduceByElapsed(std::max(m_dwDetectTime.load(), crdsMs / 1000 * 1000), stopwatch.GetElapsed());
}

void CDetectionState::StartCO2Detection(long seconds, int kind, long tnbSeconds, bool withTNb,
                                        const WorkerLabel& label, const char* crdsAnalysis,
                                        bool valveOperation) {
    Machine().SetCO2DetectorMode(kind);
    StartPeakData(seconds, kind, tnbSeconds, withTNb, label);
    // The CRDS process takes precedence: with an analysis name given, the valve operation is not
    // started even if it is asked for.
    if (crdsAnalysis != nullptr) {
        m_crds.StartProcess(*this, crdsAnalysis);
    } else if (valveOperation) {
        // The valve thread gets the detection time by value, so the caller must have set it before
        // this call.
        m_crds.StartValveOperation(m_dwDetectTime.load());
    }
    // The monitor's remaining time and the noted detection both count from this tick, which is
    // taken once the workers have been started.
    m_dwDetectStartTick = platform::Clock::GetTickCount();
}

int CDetectionState::AwaitCO2DetectionEnd(const char* signalled, const char* timedOut) {
    // With peak data running, the end of the peak decides, and the result is 0 even after a
    // time-out. An abort is then left to the later checks.
    if (PeakDataStarted()) {
        FinishPeakData(signalled, timedOut, false);
        return 0;
    }
    const int waited = WaitWithAbortCheck(m_dwDetectTime.load());
    // The mode is reset before the result of the wait is looked at, so an aborted visit does not
    // leave the detector mode on.
    Machine().SetCO2DetectorMode(0);
    if (waited < 0) {
        return -1;
    }
    m_crds.AwaitProcess();
    return 0;
}

bool CDetectionState::JoinMonitor(DWORD timeoutMs, const char* before, const char* timedOut,
                                  const char* ended) {
    // A visit without a monitor counts as ended in time, so callers need not tell the two cases
    // apart.
    if (!m_monitorStarted) {
        return true;
    }
    Log(CString(before));
    const bool done = m_eventMonitorDone.Wait(timeoutMs);
    if (!done) {
        Log(CString(timedOut));
        m_eventMonitorDone.Reset();
        // Tells the late monitor to give up its waits, because the join below has no time limit.
        m_stopMonitor = true;
    } else if (ended != nullptr) {
        LogWithId(ended);
    }
    // A monitor still in a hardware step finishes it (each step has its own
    // time-out) before the state goes on; its waits for the other machine
    // have given up.
    m_monitor.Wait(INFINITE);
    m_monitor = platform::Thread();
    m_monitorStarted = false;
    return done;
}

int CDetectionState::FinalCheck(bool peakStopFound, int heater) {
    // An abort request is passed over when the peak stop was found: the detection then counts as
    // finished and the final check goes on.
    if (IsAbortRequested() && !peakStopFound) {
        return -1;
    }
    // A negative heater number leaves the temperature check out.
    if (heater >= 0) {
        CString text;
        CHeaterTempDiagnosticsHandler::VerifyCurrentTempValue(
            heater, CHeaterTempDiagnosticsHandler::kEndOfDetection, text);
    }
    return 0;
}

// Hands the visit over to the next state. With `publish` the abort check goes off and this machine
// is recorded as the last publisher with a publication pending; without it the check is on. A
// request found afterwards gives -1 either way.
int CDetectionState::HandOver(bool publish, bool clearMembers) {
    if (clearMembers) {
        m_bEndOfDetection = false;
        m_dwDetectStartTick = 0;
        m_dwDetectTime = 0;
    }
    if (publish) {
        SetAbortCheck(false);
        RunFlags::publicationPending.store(true);
        RunFlags::lastPublisher.store(Id());
    } else {
        SetAbortCheck(true);
    }
    if (IsAbortRequested()) {
        return -1;
    }
    return GoShapeC();
}

// Polls until the first cause for the monitor to act and returns its name. The order of the
// questions sets the precedence: an abort wins over the end of the detection, that over the peak
// maximum, and the remaining time comes last.
CString CDetectionState::MonitorLoop(DWORD thresholdMs, const std::function<bool()>& peakMax, bool halfTime) {
    for (;;) {
        if (IsAbortRequested()) {
            return CString("ABORTED");
        }
        if (m_bEndOfDetection.load()) {
            return CString("END-OF-DETECTION");
        }
        if (peakMax()) {
            return CString("PEAK-MAX");
        }
        // Unsigned: once the detection time has passed the remainder is huge,
        // so the remaining-time cause never comes late.
        const DWORD detectTime = m_dwDetectTime.load();
        const DWORD remaining = m_dwDetectStartTick.load() + detectTime - platform::Clock::GetTickCount();
        // With `halfTime` a detection of 240000 ms ends the loop once less than 120000 ms remain,
        // and the threshold is ignored. Otherwise a threshold of 30000 ms ends it in the last 30
        // s.
        if (remaining < (halfTime ? detectTime / 2 : thresholdMs)) {
            return CString("REMAINING-TIME");
        }
        platform::Clock::Sleep(kMonitorPollMs);
    }
}

void CDetectionState::ReleaseUnlessAborted(const CString& cause) const {
    // Every cause but an abort frees the replicate processing for the other machine; the text must
    // match the one MonitorLoop returns.
    if (cause != CString("ABORTED")) {
        CStateMachineController1::ReleaseLockForReplicateProcessing(Id());
    }
}

DWORD CDetectionState::OtherMethodTime(bool wet) const {
    // Starts at 0, so a query that fills in nothing yields no extra time.
    DWORD ms = 0;
    if (wet) {
        CStateMachineController1::GetOtherSMMethodTimeWet(Id(), ms);
    } else {
        CStateMachineController1::GetOtherSMMethodTimeCombustion(Id(), ms);
    }
    return ms;
}

// Does the job chosen for the monitor: 1 readies and backfills the syringe, 2 aspirates acid for
// POC or else drains and rinses the chamber. Other numbers do nothing and count as done; false
// comes only from an abort found before the drain.
bool CDetectionState::RunMonitorJob(int job, bool poc) {
    CString error;
    if (job == 1) {
        CTOCHardwareResource::ReadyAndBackfillSyringe(1, error);
        return true;
    }
    if (job != 2) {
        return true;
    }
    const TOCMethodStruct* method = Method();
    if (poc) {
        CTOCHardwareResource::AspirateAcid(method != nullptr ? Microlitres(method->dRgntAcidVolume) : 0,
                                           error);
        return true;
    }
    if (IsAbortRequested()) {
        return false;
    }
    // Without an active method the drain time and the rinse volume go in as 0.
    const int drainMs =
        method != nullptr ? state_settings::SpanToMs(method->ctspDrainTm, "ctspDrainTm", MachineID()) : 0;
    CTOCHardwareResource::DrainAndRinseChamber(&Machine(), 1, false, drainMs, Machine().GetRinseCount(),
                                               method != nullptr ? Microlitres(method->dRinseVolume) : 0,
                                               true);
    return true;
}

void CDetectionState::LogCause(const char* format, const CString& cause) const {
    CString line;
    // The format must have a place for the id first and one for the cause second.
    line.Format(CString(format).GetString(), Id(), cause.GetString());
    Log(line);
}

void CDetectionState::EndCO2Detection() {
    // The mode is held in two places, the machine and the life-line status, and both are reset
    // together.
    Machine().SetCO2DetectorMode(0);
    CLifeLineDataHandler::GetInstance()->GetStatusStruct()->SetCO2DetectorMode(0);
}

void CDetectionState::EndNitrogenDetection() {
    Machine().SetNitrogenDetectorMode(0);
    CLifeLineDataHandler::GetInstance()->GetStatusStruct()->SetNitrogenDetectorMode(0);
}

void CDetectionState::ShowCRDSTexts(const char* analysis, bool preparing) {
    // The CRDS process asks the same question when it starts, so the text shown here names the
    // step that it is expected to begin with.
    const char* step = crds_measurement::SniffNeeded() ? "Sniff" : "Pulse";
    CString message;
    message.Format(_T("%s Detect/CRDS %s%s"), CString(analysis).GetString(), CString(step).GetString(),
                   preparing ? _T("*") : _T(""));
    SetStateMessage(message, MSG_TYPE_TEXT);
    CString detail;
    detail.Format(_T("Initializing to \"%s Detect/CRDS %s\""), CString(analysis).GetString(),
                  CString(step).GetString());
    SetDetailedStateMessage(detail);
}

int CDetectionState::SetSolidsDetectValves() {
    CString text;
    CHardware::GetInstance()->SetValveAStates(0, 1, 1, 0, 0, 0, -1, -1, text);
    CHardware::GetInstance()->SetValveBStates(-1, 1, 0, -1, -1, -1, -1, -1, text);
    // The valve commands' results are not used; only an abort request gives -1.
    return IsAbortRequested() ? -1 : 0;
}

void CDetectionState::SwitchCRDSOutputOff() {
    CSolidsModule* module = CSolidsModule::GetInstance();
    CString error;
    // Switches off the output that the CRDS valve operation opens. A missing module counts as a
    // failure and raises the error.
    const int result = module != nullptr ? module->SetIOCommand(error, -1, -1, -1, -1, -1, 0, -1) : -1;
    if (result != 0) {
        CSystemErrorHandler::RaiseExtendedSystemError(Text(4108), Text(4109), RUNLOG_ERROR, 1,
                                                      kSolidsValvesBit);
    } else {
        CSystemErrorHandler::ClearExtendedSystemError(kSolidsValvesBit);
    }
}

void CDetectionState::ReadySyringeInParallel(bool releaseAtLast, const char* exceptionLine) {
    try {
        CTOCHardwareResource::ReadySyringeThreadProc(nullptr);
        // The locks are released only once the syringe is ready, and only on the last replicate,
        // since earlier ones still need them.
        if (releaseAtLast && IsLastReplicate()) {
            CStateMachineController1::ReleaseLockForPreProcessing(Id());
            CStateMachineController1::ReleaseLockForReplicatePreparation(Id());
            CStateMachineController1::ReleaseLockForCommonResource(Id());
        }
    } catch (...) {
        // The exception ends here with a log line, so it does not reach the caller.
        Log(CString(exceptionLine));
    }
}

int CDetectionState::MicrolitresOf(double volume) {
    return Microlitres(volume);
}

// Stops and joins all workers. The end flags are set before the first join, so the monitor can
// wind down while the CRDS threads are waited for. Run and the destructor both call it; a repeated
// call finds empty handles and returns.
void CDetectionState::JoinWorkers() {
    // Whatever ended the visit, the monitor sees the end of the detection.
    m_bEndOfDetection = true;
    m_stopMonitor = true;
    m_crds.Join();
    if (m_monitor.IsValid()) {
        m_monitor.Wait(INFINITE);
        m_monitor = platform::Thread();
    }
    m_monitorStarted = false;
    JoinPeakData();
}

int CDetectionState::Run() {
    // The started flags are cleared first, so a visit that starts no worker does not wait for one
    // of an earlier visit.
    m_peakDataStarted = false;
    m_monitorStarted = false;
    const int result = RunDetection();
    // The join comes after every normal return, aborted visits included, so the next state does
    // not find a worker of this one still at the hardware.
    JoinWorkers();
    return result;
}
