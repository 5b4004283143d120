// The Detect TC state: the CO2 of a TC replicate (the reaction chamber in
// wet chemistry, the TC furnace in combustion, the solids module), in the
// combustion TNb modes with the TNb signal of the same detection. A
// progress monitor readies the syringe or drains chamber 1 in combustion,
// and lets the other chamber react early in dual-chamber wet chemistry.
#include <algorithm>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/elapsed_tick_timer.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/detection_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// Detects the CO2 of a TC replicate and, in the TNb modes, nitrogen at the same time. Prepare sets
// flows and heaters; RunDetection then switches valves, starts the detection, waits for its end by
// peak data or by time, waits for a CRDS process and joins the monitor. The mode number picks
// nearly every branch, so the mode lists below have to agree with each other. A monitor thread
// does the syringe or drain job and releases stage locks early; it reads the job number and the
// parallel and TNb flags, which must be stored before it starts.
constexpr EPCCheckTexts kEPCTexts{3124, nullptr, 3125, nullptr, 3126, nullptr, 3127, nullptr};
constexpr WorkerLabel kPeakDataLabel{"CStateDetectTC::ThreadProcProcessPeakData",
                                     "TCProcessPeakDataThreadException", 1, 4213};
constexpr WorkerLabel kWetMonitorLabel{"CStateDetectTC::DetectionProgressMonitorForWetChemThreadProc",
                                       "DetectionProgressMonitorForWetChemThreadException", 0, 0, true};
constexpr WorkerLabel kCombustionMonitorLabel{
    "CStateDetectTC::DetectionProgressMonitorForCombustionThreadProc",
    "DetectionProgressMonitorForCombustionThreadException", 0, 0, true};
constexpr DWORD kMonitorJoinMs = 30000;
// Step of the timed detection. Its end test counts whole seconds, so half a second is fine enough.
constexpr DWORD kTimedStepMs = 500;
// Monitor job 3: no job, and the common resource stays with this machine.
constexpr int kKeepCommonResource = 3;

// In these modes the nitrogen detector runs beside the CO2 detector, a second detection time
// applies, and the monitor waits for both peak maxima.
bool IsTNbGroup(int mode) {
    return mode == 17 || mode == 23 || mode == 30 || mode == 32 || mode == 34 || mode == 36 || mode == 37;
}

bool IsSolids(int mode) {
    return mode == 38 || mode == 40 || mode == 42 || mode == 44;
}

// A subset of the solids modes. Their CRDS handling applies just to the last replicate, so most
// callers pair this test with IsLastReplicate.
bool IsCRDSSolids(int mode) {
    return mode == 42 || mode == 44;
}

// These modes take their valve positions from the ini settings, one set for the delay and one for
// the detection itself, in place of fixed positions.
bool UsesIniValves(int mode) {
    return mode == 5 || mode == 8 || mode == 25 || mode == 48;
}

// The ini valve modes without mode 5. A wet monitor also needs two chambers, which the callers
// test themselves.
bool IsWetMonitorMode(int mode) {
    return mode == 8 || mode == 25 || mode == 48;
}

// Has to cover the modes for which StartCombustionMonitor starts a thread. A mode added there but
// not here would leave its monitor unjoined at the end of the detection.
bool IsCombustionJoinMode(int mode) {
    return mode == 17 || mode == 21 || mode == 23 || mode == 24 || mode == 29 || mode == 30 ||
           IsInRange(mode, 32, 36);
}

class CStateDetectTC final : public CDetectionState {
public:
    CStateDetectTC() : CDetectionState(kRowDetectTC) {}

    int GetEFCSetpoint(float* setpoint) override {
        const int mode = Mode();
        const TOCMethodStruct* method = Method();
        const bool tc = mode == 8 || IsInRange(mode, 23, 25) || mode == 29 || mode == 30 || mode == 38 ||
                        mode == 40 || mode == 42 || mode == 44 || mode == 48;
        const bool toc = mode == 17 || mode == 21 || IsInRange(mode, 33, 36);
        // The method can ask for its flow in modes that are in neither list. Mode 5 with this flag
        // set is not a tc mode, so it gets the PRIMARY_TOC setpoint.
        const bool forAll = method != nullptr && method->bUseForAllModes == 1;
        if (forAll || tc || toc) {
            const int result = MethodEFCSetpoint(tc ? PRIMARY_TC : PRIMARY_TOC, true, setpoint);
            if (result == 0) {
                return 0;
            }
        }
        // Reached when the mode has no setpoint or the method lookup failed. The standby flow is
        // filled in, yet the result is -1, so a caller can tell it from a method value.
        if (setpoint != nullptr) {
            *setpoint = ActiveConfig().m_fStandbyFlowrate;
        }
        return -1;
    }

    int GetChamberTemperature(short* temperature) override { return DetectTemperature(temperature); }
    int GetTCFurnaceTemperature(short* temperature) override { return DetectTemperature(temperature); }

    int Prepare() override {
        BeginVisit(2859, false);
        const int mode = Mode();
        // Just the last replicate goes on to the CRDS part, so earlier ones do not show its texts.
        if (IsCRDSSolids(mode) && IsLastReplicate()) {
            ShowCRDSTexts("TC", true);
        }
        SetEPCAndEFCSetpoints();
        if (IsAbortRequested()) {
            return -1;
        }
        // Mode 8 heats the chamber only on flow path 1, the other three modes whatever the path.
        // The furnace modes below are a separate list, so one mode does not set both heaters here.
        if (mode == 5 || mode == 25 || mode == 48 || (mode == 8 && Machine().GetFlowPath() == 1)) {
            SetChamberTemperature(-1.0, 0);
            if (IsAbortRequested()) {
                return -1;
            }
        }
        if (mode == 17 || mode == 21 || mode == 23 || mode == 24 || mode == 29 || mode == 30 ||
            IsInRange(mode, 32, 37)) {
            SetTCFurnaceTemperature();
            if (IsAbortRequested()) {
                return -1;
            }
        }
        // Comes last, and its result becomes the result of Prepare.
        return SetBDDAtDetect();
    }

    int GoToNextState() override {
        const int mode = Mode();
        // Modes 8, 23 and 24 are missing here although GetNextState sends them to the End TC row:
        // they move on without publishing.
        bool publish = mode == 17 || mode == 21 || mode == 25 || mode == 29 || mode == 30 ||
                       IsInRange(mode, 32, 36) || mode == 38 || mode == 40 || mode == 48;
        if (mode == 42 || mode == 44) {
            // The last replicate is the one RunDetection treats as a CRDS replicate, so its
            // results are held back at this point while those of earlier replicates are published.
            publish = !IsLastReplicate();
        }
        return HandOver(publish, true);
    }

    CState1* GetNextState() override {
        const int mode = Mode();
        const bool ends = mode == 8 || mode == 17 || mode == 21 || IsInRange(mode, 23, 25) || mode == 29 ||
                          mode == 30 || IsInRange(mode, 32, 36) || mode == 38 || mode == 40 || mode == 42 ||
                          mode == 44 || mode == 48;
        // A mode outside the list, such as 5, has no next state and gives null.
        return ends ? StateOfRow(kRowEndTC) : nullptr;
    }

private:
    // The chamber and the TC furnace share one method field, so both getters return the same
    // temperature for a given method.
    int DetectTemperature(short* temperature) const {
        return MethodTemperature(&TOCMethodStruct::wTOCTCDetectTemp, temperature);
    }

    // The valves at the start of a wet detection.
    int SetDetectStartValves(int mode) {
        if (!IsWet() || mode == 38 || mode == 42 || mode == 44) {
            return 0;
        }
        if (UsesIniValves(mode)) {
            // Elements 0 to 2 are the valve A positions and element 3 belongs to valve B.
            const int* delay = Ini().VlvSettingsWetTOCTCDetectDelay;
            // Valve B is switched before valve A here, and a failure of B leaves A as it was.
            // SetDetectionValves goes the other way round, A before B.
            return SetValveB(-1, delay[3]) < 0 || SetValveA(delay[0], delay[1], delay[2]) < 0 ? -1 : 0;
        }
        return SetValveB(-1, 0) < 0 || SetValveA(0, 0, 0) < 0 ? -1 : 0;
    }

    int SetDetectionValves(int mode) {
        if (UsesIniValves(mode)) {
            const int* time = Ini().VlvSettingsWetTOCTCDetectTime;
            // If valve A fails, valve B is not touched and the detection ends. The result of valve
            // B is not part of the answer.
            if (SetValveA(time[0], time[1], time[2]) < 0) {
                return -1;
            }
            SetValveB(-1, time[3]);
            // The read-back applies to chamber 1 of a single-chamber instrument and does not
            // change the return value.
            if ((mode == 25 || mode == 48) && Machine().GetChamberID() == 1 && !IsDualChamber()) {
                LogWrongValves();
            }
            return 0;
        }
        // The solids valves were already set by SetSolidsDetectValves at the start of
        // RunDetection.
        if (IsSolids(mode)) {
            return 0;
        }
        Log(CString("[State Detect TC] Normal switching ON of CARRIER GAS ... (old)\n"));
        if (SetValveA(0, 1, 1) < 0) {
            return -1;
        }
        SetValveB(-1, 1);
        return 0;
    }

    // Only logs: a valve that did not follow is a hint for service.
    static void LogWrongValves() {
        WORD a = 0;
        WORD b = 0;
        if (CHardware::GetInstance()->ReadValveAStates(a) < 0) {
            Log(CString("FAILED TO RETRIEVE VALVE A STATUS FROM HARDWARE\n"));
        } else {
            // The low three bits should read 6: drain off, flow and select on. A reading of 3 logs
            // two errors, since bit 0 says the drain is on and bit 2 says select is off, while bit
            // 1 is as expected.
            if ((a & 0x1) != 0) {
                Log(CString("VALVE ERROR: CStateDetectTC - Detecting - Drain Vlv is ON. Should be OFF\n"));
            }
            if ((a & 0x2) == 0) {
                Log(CString("VALVE ERROR: CStateDetectTC - Detecting - Flow Vlv is OFF. Should be ON\n"));
            }
            if ((a & 0x4) == 0) {
                Log(CString("VALVE ERROR: CStateDetectTC - Detecting - Select Vlv is OFF. Should be ON\n"));
            }
        }
        // Valve B is read even if valve A could not be, so one failed read does not hide the other
        // valve's state.
        if (CHardware::GetInstance()->ReadValveBStates(b) < 0) {
            Log(CString("FAILED TO RETRIEVE VALVE B STATUS FROM HARDWARE\n"));
        } else if ((b & 0x2) == 0) {
            Log(CString("VALVE ERROR: CStateDetectTC - Detecting - Carrier Vlv is OFF. Should be ON\n"));
        }
    }

    // The combustion monitor and its job, by mode; -1 on an abort.
    int StartCombustionMonitor(int mode) {
        // Taken as the starting value; modes 33 and 34 may still switch it off below.
        m_bParallelProcessing = CStateMachineController1::AllowParallelProcessingInCombustionMode(Id()) >= 0;
        if (mode == 17 || mode == 21 || mode == 32 || mode == 35 || mode == 36) {
            m_nMonitorJob = 2;
        } else if (mode == 23 || mode == 24 || mode == 29 || mode == 30) {
            Log(CString(
                "[State Detect TC] Switching the CARRIER GAS EARLY for Combustion TC mode... (new!)\n"));
            // These modes open the carrier gas before the detection proper. SetDetectionValves
            // later sets the same positions again, which changes nothing.
            if (SetValveA(0, 1, 1) < 0) {
                return -1;
            }
            SetValveB(-1, 1);
            m_nMonitorJob = 1;
        } else if (mode == 33 || mode == 34) {
            const TOCMethodStruct* method = Method();
            // With a nonzero spgType the replicate is treated like the job 2 modes and keeps the
            // controller's answer on parallel work. With zero, or without a method, parallel work
            // is off and the job depends on the replicate.
            if (method != nullptr && method->spgType != 0) {
                m_nMonitorJob = 2;
            } else {
                m_bParallelProcessing = false;
                if (IsLastReplicate()) {
                    // If more replicates may be added after the last one, the common resource has
                    // to stay with this machine, hence job 3. Otherwise job 2 runs and the
                    // resource is released after it.
                    m_nMonitorJob = MayGetAdditionalReplicates() ? kKeepCommonResource : 2;
                }
            }
        } else {
            // Other modes run without a monitor, which is not an error.
            return 0;
        }
        // Started after the job and the parallel flag are stored, because the new thread may read
        // them at once.
        StartMonitor(
            kCombustionMonitorLabel, [this] { CombustionMonitor(); }, true);
        return 0;
    }

    bool MayGetAdditionalReplicates() const {
        const TOCMethodStruct* method = Method();
        const CTOCActiveSequenceRow* row = ActiveRow();
        // A missing method or row, or a count of 0 additional replicates, rules them out before
        // the sample type matters.
        if (method == nullptr || row == nullptr || method->usORCAddlRepl == 0) {
            return false;
        }
        // Reagent blanks and standard number 0 qualify whatever the outlier setting is. Standard
        // number 2 qualifies only when m_bEnableOutlier is 1.
        const bool blankOrWater = row->smplType == SMPL_TYPE_REAGENT_BLANK ||
                                  (row->smplType == SMPL_TYPE_STANDARD && row->nStdNo == 0);
        return blankOrWater || method->m_bEnableOutlier == 1;
    }

    int RunDetection() override {
        LogDetectorHeader();
        const int mode = Mode();
        TOCMethodStruct* method = Method();
        if (method == nullptr) {
            return -1;
        }
        ShowRunning();
        ShowDetail(3038);
        const bool crds = IsCRDSSolids(mode) && IsLastReplicate();
        if (crds) {
            ShowCRDSTexts("TC", false);
        }
        // The solids valves are set only if the first call succeeded. A failure returns before a
        // detector or monitor has started.
        if (SetDetectStartValves(mode) < 0 || (IsSolids(mode) && SetSolidsDetectValves() < 0)) {
            return -1;
        }
        long d = IsWet()          ? DetectSeconds(method->ctspMaxTOCTCDetectTm)
                 : IsCombustion() ? DetectSeconds(method->ctspMaxTCDetectTm)
                                  : 0;
        // Overrides the time chosen above, because a solids mode has its own limit whichever
        // chemistry the instrument reports.
        if (IsSolids(mode)) {
            d = DetectSeconds(method->ctspMaxSolidsDetectTm);
        }
        const bool tnb = IsTNbGroup(mode);
        // Stored ahead of StartCombustionMonitor, whose thread reads it to choose its peak test.
        m_bTNbDetection = tnb;
        m_dwDetectTime = static_cast<DWORD>(d) * 1000;
        CString error;
        CTOCStateUtil::CaptureDetectorStatusAtDetectStart(error);
        const long e = tnb ? DetectSeconds(method->ctspMaxTNbDetectTm) : 0;
        if (tnb) {
            // The overall time is the longer of the two: with d at 240 and e at 300 it becomes
            // 300000 ms. Taking d alone would cut the nitrogen detection short.
            m_dwDetectTime = static_cast<DWORD>(std::max(d, e)) * 1000;
            Machine().SetNitrogenDetectorMode(1);
        }
        Machine().ReadIniRunFlag();
        StartCO2Detection(d, kKindTC, e, tnb, kPeakDataLabel, crds ? "TC" : nullptr, mode == 48);
        if (IsSolids(mode)) {
            ReadySyringeInParallel(mode == 38 || mode == 40,
                                   "[State Detect TC] Parallel Activity \"Ready Syringe\" Exception\n");
        }
        // The combustion monitor starts before the detection valves are set, so its job can run
        // during the EPC and EFC checks.
        if (IsCombustion() && StartCombustionMonitor(mode) < 0) {
            return -1;
        }
        if (IsAbortRequested() || (IsWet() && WaitDetectDelay() < 0)) {
            return -1;
        }
        ShowDetail(2383);
        if (SetDetectionValves(mode) < 0) {
            return -1;
        }
        if (IsWet()) {
            UpdateStateImage(0, 0, 6, 6, 2);
        } else if (IsCombustion()) {
            UpdateStateImage(0, 0, 12, 3, tnb ? 3 : 2);
        } else {
            UpdateStateImage(0, 0, 1, 6, 2);
        }
        const bool wetMonitor = IsWetMonitorMode(mode) && IsDualChamber();
        // With two chambers the wet monitor runs for each replicate but the last one of mode 48.
        if (wetMonitor && !(mode == 48 && IsLastReplicate())) {
            StartMonitor(
                kWetMonitorLabel, [this] { WetMonitor(); }, true);
        }
        if (CheckEPC(kEPCTexts) < 0) {
            return -1;
        }
        ShowDetail(2383);
        if (WaitEFC() < 0) {
            return -1;
        }
        CElapsedTickTimer stopwatch;
        // Starts after the EPC and EFC waits, so the elapsed time covers the detection and the
        // CRDS wait but not the gas settling.
        stopwatch.Start();
        if (PeakDataStarted()) {
            // Signal processing ends within the longer of the CO2 and TNb
            // detection times plus its tail.
            WaitPeakData(m_dwDetectTime.load() + kPeakDataGraceMs,
                         "[INFORMATION] Detect TC ProcessPeakData signalled end of Operation\n",
                         "[ERROR] Detect TC ProcessPeakData TIMEDOUT\n");
            // The peak data path sets the detector modes back here. On the timed path TimedEnd has
            // done so already.
            EndCO2Detection();
            if (tnb) {
                Machine().SetNitrogenDetectorMode(0);
            }
        } else if (TimedDetection(kTimedStepMs, [&](long seconds) { return TimedEnd(seconds, d, e, tnb); }) <
                   0) {
            return -1;
        }
        DWORD crdsMs = 0;
        // Fills in how long the CRDS process took, which the reckoning of the time estimate below
        // needs.
        m_crds.AwaitProcess(&crdsMs);
        if (mode == 48) {
            SwitchCRDSOutputOff();
        }
        // What the longest of the CO2 and TNb detections and the CRDS
        // process left unused comes off the estimate.
        const long w = static_cast<long>(crdsMs / 1000);
        // With d at 240, e at 300 and w at 12, the planned time is 300000 ms, to be compared with
        // the stopwatch.
        ReduceByElapsed(static_cast<DWORD>(std::max({d, w, e})) * 1000, stopwatch.GetElapsed());
        CTOCRawSignalDataHandler::GetInstance()->m_eventCRDSPeakEnd.Set();
        ShowDetail(2477);
        // Goes up before the join, so it is already true while this thread waits for the monitor.
        m_bEndOfDetection = true;
        JoinTheMonitor(mode);
        CTOCStateUtil::CaptureDetectorStatusAtDetectEnd(error);
        ShowDetail(2477);
        if (IsWet()) {
            UpdateStateImage(0, 0, 4, 6, 1);
        } else if (IsCombustion()) {
            UpdateStateImage(0, 0, 12, 2, 1);
        } else {
            UpdateStateImage(0, 0, 1, 6, 1);
        }
        // Solids is tested first so that such a mode passes -1 and not a chamber heater, even when
        // the instrument counts as wet.
        const int heater = IsSolids(mode)   ? -1
                           : IsWet()        ? OwnChamberHeater()
                           : IsCombustion() ? kHeaterTCFurnace
                                            : kHeaterChamber1;
        return FinalCheck(CTOCRawSignalDataHandler::GetInstance()->IsPeakStopFound(), heater);
    }

    // The timed detection's end: each detector's mode goes to 0 once the
    // whole seconds exceed its time.
    bool TimedEnd(long seconds, long d, long e, bool tnb) {
        // With d at 240 and e at 300 the CO2 detector is switched off from second 241, and the
        // method first returns true at second 301. In between, each poll sets the CO2 mode to 0
        // again.
        if (seconds > d) {
            Machine().SetCO2DetectorMode(0);
        }
        if (tnb && seconds > e) {
            Machine().SetNitrogenDetectorMode(0);
        }
        return seconds > d && (!tnb || seconds > e);
    }

    void JoinTheMonitor(int mode) {
        const bool wet = IsWetMonitorMode(mode) && IsDualChamber();
        // In modes without a monitor there is nothing to wait for and no lock to release here.
        if (!wet && !IsCombustionJoinMode(mode)) {
            return;
        }
        JoinMonitor(
            kMonitorJoinMs, "Verifying the status of the TC Detect Progress Monitor Thread ....\n",
            "[WARNING] Detect TC Progress Monitor thread is still running even after end of Peak Detection\n",
            nullptr);
        Log(CString("Detect TC Progress Monitor thread has finished execution\n"));
        // Comes after the join, so the monitor has had its time to finish before the processing
        // lock is let go. The last replicate keeps the lock at this point.
        if (wet && !IsLastReplicate()) {
            CStateMachineController1::ReleaseLockForReplicateProcessing(Id());
        }
    }

    void WetMonitor() {
        LogWithId("CStateDetectTC - SM %d - ThreadProcDetectionProgressMonitorForWetChem BEGINS ....");
        // The loop watches the CO2 peak alone, since the wet monitor modes are not in the TNb
        // group.
        const CString cause = MonitorLoop(
            OtherMethodTime(true), [] { return CTOCRawSignalDataHandler::GetInstance()->IsPeakMaxFound(); });
        ReleaseUnlessAborted(cause);
        LogCause(
            "CStateDetectTC - SM %d - ThreadProcDetectionProgressMonitorForWetChem ending. Cause = [%s]\n",
            cause);
        m_eventMonitorDone.Set();
    }

    void CombustionMonitor() {
        LogWithId("CStateDetectTC - SM %d - ThreadProcDetectionProgressMonitorForCombustion BEGINS ....");
        const int job = m_nMonitorJob.load();
        // A failed job or an abort skips the lock releases and the peak watch, and goes straight
        // to the done event.
        if (RunMonitorJob(job, false) && !IsAbortRequested()) {
            // Job 3 differs from the others here: the other two locks are released, but the common
            // resource is held for replicates that may be added.
            if (job != kKeepCommonResource) {
                CStateMachineController1::ReleaseLockForCommonResource(Id());
            }
            CStateMachineController1::ReleaseLockForPreProcessing(Id());
            CStateMachineController1::ReleaseLockForReplicatePreparation(Id());
            CString cause("NORMAL");
            if (m_bParallelProcessing.load()) {
                const bool tnb = m_bTNbDetection.load();
                cause = MonitorLoop(OtherMethodTime(false), [tnb] {
                    // In a TNb mode both peaks must have passed their maximum. If only the CO2
                    // peak has, the test stays false and the loop goes on.
                    return CTOCRawSignalDataHandler::GetInstance()->IsPeakMaxFound() &&
                           (!tnb || CTOCRawTNbSignalDataHandler::GetInstance()->IsPeakMaxFound());
                });
                ReleaseUnlessAborted(cause);
            }
            LogCause("CStateDetectTC - SM %d - ThreadProcDetectionProgressMonitorForCombustion ending. Cause "
                     "= [%s]\n",
                     cause);
        }
        // Lies outside the condition, so the thread waiting in JoinMonitor gets its signal after a
        // failed job or an abort as well.
        m_eventMonitorDone.Set();
    }
};

} // namespace

// Hands a new state to the caller, who owns it; the class itself cannot be named outside this
// source file.
std::unique_ptr<CState1> MakeStateDetectTC() {
    return std::make_unique<CStateDetectTC>();
}
