// The Detect TOC state: the CO2 of a TOC (NPOC) replicate after its
// reaction, and of the solids NPOC modes. In dual-chamber mode a progress
// monitor lets the other chamber react early.
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/detection_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/records/method.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// All four pairs are literals with id 0; the second and fourth take one %s for the detail.
constexpr EPCCheckTexts kEPCTexts{0,
                                  "Failed to verify EPC status during TOC Detect.",
                                  0,
                                  "[System Error] Failed to verify EPC status during TOC Detect.\nDetail(s): "
                                  "%s\nThe current run has been aborted.",
                                  0,
                                  "EPC is having low gas pressure.",
                                  0,
                                  "[System Error] EPC failed to stabilize for TOC Detect.\nDetail(s): "
                                  "%s\nThe current run has been aborted."};

constexpr WorkerLabel kPeakDataLabel{"CStateDetectTOC::ThreadProcProcessPeakData",
                                     "ProcessPeakDataThreadException", 1, 4217};
constexpr WorkerLabel kMonitorLabel{"CStateDetectTOC::ThreadProcDetectionProgressMonitor",
                                    "DetectionProgressMonitorForTOCThreadException", 0, 0, true};
// The TOC monitor lets the other machine go 15 s before its reaction time.
constexpr DWORD kMonitorLeadMs = 15000;
// Half the 60 s that the TIC state grants its core monitor.
constexpr DWORD kMonitorJoinMs = 30000;

bool IsSolidsNpoc(int mode) {
    return mode == 39 || mode == 41 || mode == 43 || mode == 45;
}

// A subset of the solids NPOC modes, so a mode added here must also be added there to get the
// solids valves and time limit.
bool IsCRDSSolids(int mode) {
    return mode == 43 || mode == 45;
}

// Has no mode in common with the solids NPOC list, so a solids run neither starts a monitor nor
// logs that one was left out.
bool IsMonitorMode(int mode) {
    return mode == 1 || mode == 3 || mode == 7 || mode == 27 || mode == 28 || mode == 47;
}

// One detection sequence serves two kinds of run. Solids NPOC modes have their own valves, time
// limit and syringe preparation; the others take valve positions from the ini settings, one set
// for the delay and one for the detection. Both then wait for the peak processing, and in
// monitored modes RunDetection joins the monitor before the final check.
class CStateDetectTOC final : public CDetectionState {
public:
    CStateDetectTOC() : CDetectionState(kRowDetectTOC) {}

    int GetEFCSetpoint(float* setpoint) override { return MethodEFCSetpoint(PRIMARY_TOC, true, setpoint); }

    int GetChamberTemperature(short* temperature) override {
        return MethodTemperature(&TOCMethodStruct::wTOCTCDetectTemp, temperature);
    }

    // The result is that of SetBDDAtDetect, which runs last, after the chamber temperature and the
    // gas setpoints.
    int Prepare() override {
        if (BeginVisit(2856, true) < 0) {
            return -1;
        }
        if (IsCRDSSolids(Mode()) && IsLastReplicate()) {
            ShowCRDSTexts("TOC", true);
        }
        if (IsAbortRequested()) {
            return -1;
        }
        const int mode = Mode();
        // The same four modes make GoToNextState pass true to HandOver. Modes 1 and 3 are
        // monitored too but are in neither list, so their chamber temperature is not set here.
        if (mode == 7 || mode == 27 || mode == 28 || mode == 47) {
            SetChamberTemperature(-1.0, 0);
        }
        if (IsAbortRequested()) {
            return -1;
        }
        SetEPCAndEFCSetpoints();
        return SetBDDAtDetect();
    }

    int GoToNextState() override {
        const int mode = Mode();
        return HandOver(mode == 7 || mode == 27 || mode == 28 || mode == 47, false);
    }

    CState1* GetNextState() override { return StateOfRow(kRowEndTOC); }

private:
    int RunDetection() override {
        LogDetectorHeader();
        const int mode = Mode();
        TOCMethodStruct* method = Method();
        if (method == nullptr) {
            return -1;
        }
        SetBDDMask(1);
        ShowRunning();
        ShowDetail(2629);
        // Worked out once, as it steers three later steps: the CRDS texts, the label given to
        // StartCO2Detection and the heater given to FinalCheck. In mode 43 with three replicates
        // it is true for the third alone.
        const bool crds = IsCRDSSolids(mode) && IsLastReplicate();
        if (crds) {
            ShowCRDSTexts("TOC", false);
        }
        // Elements 0 to 2 are the valve A positions and element 3 is the one for valve B; the
        // detect-time array below has the same layout. B is set first, and A is left alone if that
        // fails.
        const int* delay = Ini().VlvSettingsWetTOCTCDetectDelay;
        if (IsSolidsNpoc(mode)) {
            if (SetSolidsDetectValves() < 0) {
                return -1;
            }
        } else if (SetValveB(-1, delay[3]) < 0 || SetValveA(delay[0], delay[1], delay[2]) < 0) {
            return -1;
        }

        // The two kinds of run have separate time limits in the method, so changing one does not
        // affect the other.
        const long d =
            DetectSeconds(IsSolidsNpoc(mode) ? method->ctspMaxSolidsDetectTm : method->ctspMaxTOCTCDetectTm);
        m_dwDetectTime = static_cast<DWORD>(d) * 1000;
        Machine().ReadIniRunFlag();
        CString error;
        CTOCStateUtil::CaptureDetectorStatusAtDetectStart(error);
        // Here the valves already stand in their delay or solids positions when the peak
        // processing starts. The last argument is true for mode 47, which calls
        // SwitchCRDSOutputOff after the detection.
        StartCO2Detection(d, kKindTOC, 0, false, kPeakDataLabel, crds ? "TOC" : nullptr, mode == 47);
        // Solids runs ready the syringe at this point instead of waiting out the detect delay; a
        // wet solids run makes up that wait further down, just before the EFC wait.
        if (IsSolidsNpoc(mode)) {
            ReadySyringeInParallel(mode == 39 || mode == 41,
                                   "[State Detect TOC] Parallel Activity \"Ready Syringe\" Exception\n");
        } else if (WaitDetectDelay() < 0) {
            return -1;
        }
        if (CheckEPC(kEPCTexts) < 0) {
            return -1;
        }
        ShowDetail(2383);
        if (IsSolidsNpoc(mode)) {
            UpdateStateImage(0, 0,
                             IsWet()          ? 6
                             : IsCombustion() ? 12
                                              : 1,
                             IsWet()          ? 6
                             : IsCombustion() ? 3
                                              : 6,
                             2);
        } else {
            // The delay is over, so the valves move from the delay set to the detection set.
            const int* time = Ini().VlvSettingsWetTOCTCDetectTime;
            SetValveA(time[0], time[1], time[2]);
            SetValveB(-1, time[3]);
            if (IsAbortRequested()) {
                return -1;
            }
            UpdateStateImage(0, 0, 6, 6, 2);
        }
        const bool monitored = IsMonitorMode(mode) && IsDualChamber();
        // The last replicate of mode 47 gets no monitor, yet monitored stays true for it, so the
        // release after the detection is still made.
        if (monitored && !(mode == 47 && IsLastReplicate())) {
            if (!StartMonitor(
                    kMonitorLabel, [this] { Monitor(); }, true)) {
                Log(CString("## StateDetectTOC - NULL thread handle, setting the event ##\n"));
                // No thread will ever set the event, so it is set here; otherwise the join would
                // wait its full 30 s for nothing.
                m_eventMonitorDone.Set();
            }
        } else if (IsMonitorMode(mode)) {
            LogWithId(
                "CStateDetectTOC - SM %d - Not starting ThreadProcDetectionProgressMonitor since not in Dual "
                "Chamber Mode\n");
        }
        if (IsAbortRequested()) {
            return -1;
        }
        // Only wet solids runs wait here. Runs outside the solids modes have had their delay
        // before the EPC check, and solids runs that are not wet go without.
        if (IsSolidsNpoc(mode) && IsWet() && WaitDetectDelay() < 0) {
            return -1;
        }
        if (WaitEFC() < 0) {
            return -1;
        }

        if (AwaitCO2DetectionEnd("[INFORMATION] Detect TOC ProcessPeakData signalled end of Operation\n",
                                 "[ERROR] Detect TOC ProcessPeakData TIMEDOUT\n") < 0) {
            return -1;
        }
        if (mode == 47) {
            SwitchCRDSOutputOff();
        }
        m_bEndOfDetection = true;
        LogWithId("CStateDetectTOC - SM %d - ProcessPeakData has completed signal processing\n");
        if (monitored) {
            JoinMonitor(
                kMonitorJoinMs, "Verifying the status of the TOC Detect Progress Monitor Thread ....\n",
                "[WARNING] Detect TOC Progress Monitor thread is still running even after end of Peak "
                "Detection\n",
                "CStateDetectTOC - SM %d - ThreadDetectionProgressMonitor Signalled successfully ...\n");
            // Also after a time-out: the other machine never waits for this
            // one once its detection is over.
            CStateMachineController1::ReleaseLockForReplicateProcessing(Id());
        }
        CTOCStateUtil::CaptureDetectorStatusAtDetectEnd(error);
        LogWithId("CStateDetectTOC - SM %d - End of Run...\n");
        UpdateStateImage(0, 0, 4, 6, 1);
        // On the last replicate of a CRDS solids run -1 takes the place of the chamber heater.
        const int result = FinalCheck(CTOCRawSignalDataHandler::GetInstance()->IsPeakStopFound(),
                                      crds ? -1 : OwnChamberHeater());
        if (result == 0) {
            SetBDDMask(0);
        }
        return result;
    }

    void Monitor() {
        // The lead is added to the threshold, so the other machine is let go earlier than by the
        // TIC monitor, which passes the plain time: 60000 ms becomes 75000 ms.
        const DWORD threshold = OtherMethodTime(true) + kMonitorLeadMs;
        const CString cause =
            MonitorLoop(threshold, [] { return CTOCRawSignalDataHandler::GetInstance()->IsPeakMaxFound(); });
        // An aborted monitor logs no release, in step with ReleaseUnlessAborted, which gets the
        // same cause.
        if (cause != CString("ABORTED")) {
            Log(CString(
                "\n## CStateDetectTOC::ThreadDetectionProgressMonitorProc - release lock for replicate "
                "processing ##\n"));
        }
        ReleaseUnlessAborted(cause);
        LogCause("\n\t\tCStateDetectTOC - SM %d - ThreadProcDetectionProgressMonitor ending. Cause = [%s]\n",
                 cause);
        // Comes after the release and the log line, so a join that sees the event knows the
        // monitor has nothing left to do.
        m_eventMonitorDone.Set();
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateDetectTOC() {
    return std::make_unique<CStateDetectTOC>();
}
