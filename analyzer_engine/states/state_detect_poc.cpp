// The Detect POC state: the purgeable organic carbon swept from the sample
// to the POC furnace. Its progress monitor readies the syringe or draws the
// acid of the next step while the POC is detected.
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/detection_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"

namespace {

// Carries out the POC part of a replicate on up to three threads. Prepare sets the gas flows and
// heaters; RunDetection then switches the valves, starts the CO2 detection and, in a POC mode, a
// progress monitor beside it. The monitor does its syringe or acid job, gives up stage locks and,
// where parallel work is allowed, watches for the peak maximum. The threads share the job number,
// the parallel flag and the done event, so job and flag have to be set before the monitor starts.
// RunDetection joins the monitor before its final check.
constexpr EPCCheckTexts kEPCTexts{0,
                                  "Failed to verify EPC status during POC Detect.",
                                  0,
                                  "[System Error] Failed to verify EPC status during POC Detect.\nDetail(s): "
                                  "%s\nThe current run has been aborted.",
                                  0,
                                  "EPC is having low gas pressure.",
                                  0,
                                  "[System Error] EPC failed to stabilize for POC Detect.\nDetail(s): "
                                  "%s\nThe current run has been aborted."};
constexpr WorkerLabel kPeakDataLabel{"CStateDetectPOC::ThreadProcProcessPeakData",
                                     "ProcessPeakDataThreadException", 1, 4211};
constexpr WorkerLabel kMonitorLabel{"CStateDetectPOC::ThreadProcDetectionProgressMonitor",
                                    "POCDetectionProgressMonitorThreadException", 0, 0};
// Upper limit of one minute for the monitor to finish after the detection has ended.
constexpr DWORD kMonitorJoinMs = 60000;

// This list decides whether the state sets flows and heaters, runs a monitor and has a next state,
// so a new POC mode has to be added here first.
bool IsPOCMode(int mode) {
    return mode == 4 || mode == 6 || mode == 7 || mode == 17 || mode == 19 || mode == 20 || mode == 21;
}

// Both modes are in the IsPOCMode list too. They differ from the rest in the monitor's job, in the
// locks it releases and in how the state hands over.
bool IsPOCOnlyMode(int mode) {
    return mode == 6 || mode == 19;
}

class CStateDetectPOC final : public CDetectionState {
public:
    CStateDetectPOC() : CDetectionState(kRowDetectPOC) {}

    // Outside the POC modes the standby flow is a regular answer and the result is 0, whereas
    // Detect TC returns -1 with its standby flow. The pointer may be null on the standby path.
    int GetEFCSetpoint(float* setpoint) override {
        if (IsPOCMode(Mode())) {
            return MethodEFCSetpoint(PRIMARY_POC, true, setpoint);
        }
        if (setpoint != nullptr) {
            *setpoint = ActiveConfig().m_fStandbyFlowrate;
        }
        return 0;
    }

    int GetChamberTemperature(short* temperature) override {
        return MethodTemperature(&TOCMethodStruct::wPOCReactTemp, temperature);
    }

    int GetPOCTemperature(short* temperature) override {
        return MethodTemperature(&TOCMethodStruct::wPOCDetectTemp, temperature);
    }

    int Prepare() override {
        BeginVisit(2860, false);
        // Flows come first, then the POC furnace, then the chamber. The abort check after each
        // step keeps an aborted run from sending the next setpoint. In other modes nothing is set.
        if (IsPOCMode(Mode())) {
            SetEPCAndEFCSetpoints();
            if (IsAbortRequested()) {
                return -1;
            }
            SetPOCTemperature();
            if (IsAbortRequested()) {
                return -1;
            }
            SetChamberTemperature(-1.0, 0);
        }
        return IsAbortRequested() ? -1 : 0;
    }

    int GoToNextState() override { return HandOver(IsPOCOnlyMode(Mode()), false); }

    // Uses the same mode test as Prepare: mode 8, for instance, gives null, while mode 6 leads to
    // the End POC row.
    CState1* GetNextState() override { return IsPOCMode(Mode()) ? StateOfRow(kRowEndPOC) : nullptr; }

private:
    int RunDetection() override {
        LogDetectorHeader();
        const int mode = Mode();
        const TOCMethodStruct* method = Method();
        // The detection time comes from the method, so without one the state gives up before a
        // valve has moved.
        if (method == nullptr) {
            return -1;
        }
        UpdateStateImage(0, 0, 6, 0, 2);
        ShowRunning();
        ShowDetail(2632);
        // Combustion writes the valves straight to the hardware object. The other branch goes
        // through SetValveA, whose failure ends the state before the CO2 detection starts.
        if (IsCombustion()) {
            CString text;
            CHardware::GetInstance()->SetValveAStates(0, 1, 1, 0, 1, 0, -1, -1, text);
            CHardware::GetInstance()->SetValveBStates(-1, 0, 1, -1, -1, -1, -1, -1, text);
        } else if (SetValveA(0, 1, 1) < 0) {
            return -1;
        } else {
            SetValveB(-1, 1);
        }
        const long d = DetectSeconds(method->ctspMaxPOCDetectTm);
        // Kept in milliseconds, while d stays in seconds for the timed detection's end test: 180 s
        // is stored as 180000.
        m_dwDetectTime = static_cast<DWORD>(d) * 1000;
        Machine().ReadIniRunFlag();
        StartCO2Detection(d, kKindPOC, 0, false, kPeakDataLabel, nullptr, false);
        if (IsPOCMode(mode)) {
            // Mode 6 works in parallel when there are two chambers, mode 19 when the controller
            // gives a result of 0 or more, and the remaining POC modes do not. The monitor reads
            // this flag and the job number, so both are stored before StartMonitor.
            m_bParallelProcessing =
                mode == 6    ? IsDualChamber()
                : mode == 19 ? CStateMachineController1::AllowParallelProcessingInCombustionMode(Id()) >= 0
                             : false;
            m_nMonitorJob = IsPOCOnlyMode(mode) ? 1 : 2;
            StartMonitor(
                kMonitorLabel, [this, mode] { Monitor(mode); }, false);
        }
        // Evaluated left to right: an abort skips both gas checks, and a failed EPC check skips
        // the wait for the EFC.
        if (IsAbortRequested() || CheckEPC(kEPCTexts) < 0 || WaitEFC() < 0) {
            return -1;
        }
        // When the peak data thread runs, its signal ends the detection. Otherwise time alone
        // does: the test is greater-than, so with d at 180 the detection ends when the count
        // reaches 181, and the detector mode is then set to 0 here.
        if (PeakDataStarted()) {
            FinishPeakData("[INFORMATION] Detect POC ProcessPeakData signalled end of Operation\n",
                           "[ERROR] Detect POC ProcessPeakData TIMEDOUT\n", false);
        } else {
            if (TimedDetection(kMonitorPollMs, [d](long seconds) { return seconds > d; }) < 0) {
                return -1;
            }
            Machine().SetCO2DetectorMode(0);
        }
        ShowDetail(2474);
        // Raised before the join, so the flag is already true while this thread waits for the
        // monitor.
        m_bEndOfDetection = true;
        // The same condition as for starting the monitor, so the join is tried just in the modes
        // that have one.
        if (IsPOCMode(mode)) {
            JoinMonitor(
                kMonitorJoinMs, "CStateDetectPOC - Waiting for the progress monitor ...\n",
                "[WARNING] Detect POC Progress Monitor thread is still running even after end of Peak "
                "Detection\n",
                nullptr);
        }
        ShowDetail(2474);
        UpdateStateImage(0, 0, 4, 0, 1);
        return FinalCheck(CTOCRawSignalDataHandler::GetInstance()->IsPeakStopFound(), kHeaterPOCFurnace);
    }

    void Monitor(int mode) {
        RunMonitorJob(m_nMonitorJob.load(), true);
        // An aborted monitor releases no locks here, but still sets the done event so that the
        // join need not run to its limit.
        if (IsAbortRequested()) {
            m_eventMonitorDone.Set();
            return;
        }
        // No further detection follows in these modes, so the locks go as soon as the job is done
        // and not at the end of the peak.
        if (IsPOCOnlyMode(mode)) {
            CStateMachineController1::ReleaseLockForPreProcessing(Id());
            CStateMachineController1::ReleaseLockForCommonResource(Id());
            // The replicate preparation lock stays held if the syringe is still needed for the
            // cleanup. With two chambers it is left to the parallel branch below: mode 6 skips
            // this release and makes it there.
            if (!IsDualChamber() &&
                CStateMachineController1::IsSyringeNeededForPostDetectionCleanup(Id()) == 0) {
                CStateMachineController1::ReleaseLockForReplicatePreparation(Id());
            }
        }
        CString cause("NORMAL");
        if (m_bParallelProcessing.load()) {
            CStateMachineController1::ReleaseLockForReplicatePreparation(Id());
            // The loop gets the other method's time and a test for the peak maximum. The cause it
            // returns decides whether ReleaseUnlessAborted lets go and ends up in the closing log
            // line.
            cause = MonitorLoop(OtherMethodTime(IsWet()),
                                [] { return CTOCRawSignalDataHandler::GetInstance()->IsPeakMaxFound(); });
            ReleaseUnlessAborted(cause);
        }
        LogCause("CStateDetectPOC - SM %d - ThreadProcDetectionProgressMonitor ending. Cause: [%s]\n", cause);
        // Set last, so whoever waits on it finds the lock releases and the log line done.
        m_eventMonitorDone.Set();
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateDetectPOC() {
    return std::make_unique<CStateDetectPOC>();
}
