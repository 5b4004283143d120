#pragma once

// What the five detection states share: the detection's members and events,
// the method activation of a first replicate, the detection start, the
// detect delay, the EPC and EFC checks, the wait for signal processing, the
// end-of-detection check, the hand-over to the End state, and the worker
// threads (peak data, progress monitor) with their exception files.
//
// Every worker thread a visit starts is joined before the visit leaves Run
// or fails, so no thread of this replicate can release a lock, move the
// syringe or switch a valve once the next state runs. A join waits only for
// threads this visit started.
#include <atomic>
#include <functional>

#include "analyzer_engine/states/analysis_state.h"
#include "analyzer_engine/states/crds_threads.h"
#include "platform/os/event.h"
#include "platform/os/thread.h"

class CTimeSpanExt;
class CTOCActiveSequenceRow;
class CTOCQ750IniConfig;
class TOCMethodStruct;

// The EPC check's texts of one state: short and long text of a failed read,
// short and long text of an EPC error. An id of 0 takes the literal.
struct EPCCheckTexts {
    UINT readShortId;
    const char* readShort;
    UINT readLongId;
    const char* readLong;
    UINT errorShortId;
    const char* errorShort;
    UINT errorLongId;
    const char* errorLong;
};

// How a worker's exception is reported: through the core's exception file
// (raise flag and text id), or through the monitor's own file.
struct WorkerLabel {
    const char* threadName;
    const char* fileBaseName;
    int raise = 0;
    UINT textId = 0;
    bool ownWriter = false;
};

class CDetectionState : public CAnalysisState {
public:
    explicit CDetectionState(int row);
    ~CDetectionState() override;

    // The method's system pressure; -1 without a method.
    int GetEPCSetpoint(float* setpoint) override;
    // The state's detection, with every worker joined on every way out.
    int Run() final;

    // Detection kinds of the CO2 detector mode.
    static constexpr int kKindTIC = 1;
    static constexpr int kKindTOC = 2;
    static constexpr int kKindTC = 3;
    static constexpr int kKindPOC = 4;
    // StartPeakData's kind for the TNb detector.
    static constexpr int kKindTNb = 0;

    // Heaters of the end-of-detection check.
    static constexpr int kHeaterChamber1 = 0;
    static constexpr int kHeaterChamber2 = 1;
    static constexpr int kHeaterPOCFurnace = 2;
    static constexpr int kHeaterTCFurnace = 4;

    // Time a monitor polls at, and what the peak-data wait adds to the
    // detection time.
    static constexpr DWORD kMonitorPollMs = 1000;
    static constexpr DWORD kPeakDataGraceMs = 10000;

    // Whole seconds of a stored detection time (0 for a negative span,
    // at most a day).
    static long DetectSeconds(const CTimeSpanExt& span);

protected:
    // --- the detection's members, read by the worker threads ---
    std::atomic<bool> m_bEndOfDetection{false};
    std::atomic<DWORD> m_dwDetectStartTick{0};
    std::atomic<DWORD> m_dwDetectTime{0};
    std::atomic<bool> m_bParallelProcessing{false};
    std::atomic<int> m_nMonitorJob{0};
    std::atomic<bool> m_bTNbDetection{false};
    platform::Event m_eventPeakDataDone{false, false};
    platform::Event m_eventMonitorDone{false, false};
    // Set when the state stops waiting for its monitor: the monitor's own
    // waits give up, so the state never outwaits its bound.
    std::atomic<bool> m_stopMonitor{false};
    // The CRDS valve operation or process of this visit.
    CCRDSThreads m_crds;

    void ClearMembers();

    TOCMethodStruct* Method() const;
    CTOCActiveSequenceRow* ActiveRow() const;
    int Mode() const { return Machine().GetAnalysisMode(); }
    int CurrentReplicate() const;
    int TotalReplicates() const;
    bool IsLastReplicate() const;
    static bool IsWet();
    static bool IsCombustion();
    static bool IsDualChamber();
    static CTOCQ750IniConfig& Ini();
    // The heater of this machine's chamber.
    int OwnChamberHeater() const;
    // With a solid-state detector connected, the replicate's header in the
    // detector's parameter log.
    void LogDetectorHeader() const;

    // The EFC set point of the method's calibration of `kind` (the method's
    // primary analysis when it is used for all modes and `useForAll`):
    // its flow rate, or the standby flow rate when it does not use the EFC.
    // -1 without a method or calibration (output untouched).
    int MethodEFCSetpoint(int kind, bool useForAll, float* setpoint) const;

    // A first replicate outside a pass/fail re-run makes the row's method
    // current when the method name changed.
    void ActivateRowMethod();
    // The start of every Prepare: the members cleared and the events reset
    // around the row's method activation, then the abort check on and the
    // preparing texts. With `abortFirst` the abort check goes on first and
    // an abort pending then gives -1 before the texts; else 0.
    int BeginVisit(UINT detailId, bool abortFirst);
    // A temperature field of the method; -1 without a method.
    int MethodTemperature(WORD TOCMethodStruct::*field, short* temperature) const {
        return TemperatureOf(Method(), field, temperature);
    }
    // The end of Prepare: -1 when an abort is pending, else the BDD
    // oxidiser at detection in wet chemistry and 0.
    int SetBDDAtDetect();

    // Starts the peak data processing of the CO2 detector (kind 1 to 4) or,
    // with kind 0, of the TNb detector; nothing when on-the-fly peak
    // detection is off. `tnbSeconds` and `withTNb` as StartBufferingForDetect.
    void StartPeakData(long seconds, int kind, long tnbSeconds, bool withTNb, const WorkerLabel& label);
    // The start of a CO2 detection: the detector mode `kind`, the peak data
    // (as StartPeakData), the CRDS process of `crdsAnalysis` or, without
    // one and with `valveOperation`, the CRDS valve operation, then the
    // detection's start tick.
    void StartCO2Detection(long seconds, int kind, long tnbSeconds, bool withTNb, const WorkerLabel& label,
                           const char* crdsAnalysis, bool valveOperation);
    // Whether this visit started a peak-data processing.
    bool PeakDataStarted() const { return m_peakDataStarted; }

    // Starts the progress monitor (resets its event first); false when no
    // thread could be made.
    bool StartMonitor(const WorkerLabel& label, std::function<void()> body, bool signalOnException);

    // Detailed message 1931 and the detect delay: -1 on an abort.
    int WaitDetectDelay();
    // The EPC status: a failed read or an EPC error raises 0x40000 with the
    // state's texts. -1 when an abort is pending afterwards.
    int CheckEPC(const EPCCheckTexts& texts);
    // The EFC wait from the detection start; -1 on an abort.
    int WaitEFC();

    // Waits for the peak data with `timeoutMs`, writes the outcome's line
    // (the state's), then joins the peak-data thread.
    void WaitPeakData(DWORD timeoutMs, const char* signalled, const char* timedOut);
    // For the wait record: the peak just processed, from the detection's start.
    void NotePeak(DWORD detectStart) const;
    // A detection timed without signal processing: steps of `stepMs` with
    // the abort check until `done` (whole seconds since the start) answers
    // true; -1 on an abort, else 0.
    int TimedDetection(DWORD stepMs, const std::function<bool(long)>& done);
    // Shortens the remaining estimate when the detection ended before
    // `referenceMs`.
    void ReduceByElapsed(DWORD referenceMs, DWORD elapsedMs);
    // The end of a detection with signal processing: waits for the peak
    // data up to the detect time and its tail, sets the CO2 (or, with
    // `nitrogen`, the TNb) detector mode back, waits for this visit's CRDS
    // process, and shortens the estimate by what the longer of the
    // detection and the CRDS time left unused.
    void FinishPeakData(const char* signalled, const char* timedOut, bool nitrogen);

    // The end of a CO2 detection: FinishPeakData with signal processing,
    // else the detect time's abortable wait, the detector mode back to 0
    // and the wait for this visit's CRDS process. -1 when the detect time's
    // wait met an abort.
    int AwaitCO2DetectionEnd(const char* signalled, const char* timedOut);

    // The oxidiser-syringe variant (VCA syringe with the BDD controller) in
    // mode 27 sets the fourth valve of the syringe-pump valve module to
    // `fourth` around a detection; other set-ups leave it.
    void SetBDDMask(int fourth);

    // Waits for the monitor this visit started (none: at once, true) up to
    // `timeoutMs`, then joins it; on a time-out the monitor is told to stop
    // first and the result is false (the event is reset).
    bool JoinMonitor(DWORD timeoutMs, const char* before, const char* timedOut, const char* ended);

    // The end-of-detection check: -1 when an abort is pending and the peak
    // end was not found, else the heater check (heater < 0: none) and 0.
    int FinalCheck(bool peakStopFound, int heater);

    // The hand-over to the End state: the abort check off with the
    // publication marked when `publish`, else on; -1 on an abort or no next
    // state.
    int HandOver(bool publish, bool clearMembers);

    // The core loop of a progress monitor: the cause it ended with.
    // `peakMax` answers whether the peak maximum was found.
    CString MonitorLoop(DWORD thresholdMs, const std::function<bool()>& peakMax, bool halfTime = false);
    // Releases the replicate-processing lock unless the cause is an abort.
    void ReleaseUnlessAborted(const CString& cause) const;
    // The other machine's method time in wet chemistry or combustion.
    DWORD OtherMethodTime(bool wet) const;
    // The combustion and POC monitors' jobs: 1 ready and backfill the
    // syringe, 2 aspirate acid (POC) or drain and rinse chamber 1. False
    // when an abort stopped the drain before it began.
    bool RunMonitorJob(int job, bool poc);
    // A stored reagent volume as whole microlitres (0 for no number).
    static int MicrolitresOf(double volume);

    // The CO2 (or nitrogen) detector mode back to 0 on the machine and in
    // the status record.
    void EndCO2Detection();
    void EndNitrogenDetection();
    // The texts of a CRDS sniff or pulse detection (`analysis` "TC" or
    // "TOC"): the preparing or running state message and the detail.
    void ShowCRDSTexts(const char* analysis, bool preparing);
    // The solids module's gas path to chamber 1: flow and select open,
    // carrier gas to chamber 1 only. -1 on an abort.
    int SetSolidsDetectValves();
    // The solids module's CRDS output off; a failed command raises the
    // extended system error 8.
    void SwitchCRDSOutputOff();
    // Readies the syringe while the solids detection runs; at the last
    // replicate with `releaseAtLast` the machine's pre-processing,
    // replicate-preparation and common-resource locks go. An exception only
    // writes `exceptionLine`.
    void ReadySyringeInParallel(bool releaseAtLast, const char* exceptionLine);

    // The debug line with the machine's id and a text.
    void LogCause(const char* format, const CString& cause) const;

    // Joins every worker of this visit.
    void JoinWorkers();

    virtual int RunDetection() = 0;

private:
    // Ends a peak-data processing still waiting for its peak, then joins it.
    void JoinPeakData();

    platform::Thread m_monitor;
    platform::Thread m_peakData;
    int m_peakDataKind = 0;
    bool m_peakDataWithTNb = false;
    bool m_peakDataStarted = false;
    bool m_monitorStarted = false;
};
