// The Detect TNb state: the nitrogen of a replicate on the TNb detector.
// Its combustion monitor readies the syringe and lets the other machine
// react early.
#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/detection_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/records/method.h"

namespace {

// All four pairs use text ids here, with no literals.
constexpr EPCCheckTexts kEPCTexts{3131, nullptr, 3132, nullptr, 3024, nullptr, 3133, nullptr};
constexpr WorkerLabel kPeakDataLabel{"CStateDetectTNb::ThreadProcProcessPeakData",
                                     "ProcessPeakDataThreadException", 1, 4219};
constexpr WorkerLabel kMonitorLabel{"CStateDetectTNb::ThreadProcDetectionProgressMonitorForCombustion",
                                    "DetectionProgressMonitorForCombustionThreadException", 0, 0};
constexpr DWORD kMonitorJoinMs = 30000;
// Step of the timed detection that replaces the peak processing when that has not started.
constexpr DWORD kTimedStepMs = 500;
constexpr int kTNbMode = 37;

// Unlike the TIC and TOC states, this one starts its monitor in every run, whatever the mode or
// chamber set-up. RunDetection decides beforehand whether parallel processing is allowed, and
// Monitor reads that decision after its syringe job.
class CStateDetectTNb final : public CDetectionState {
public:
    CStateDetectTNb() : CDetectionState(kRowDetectTNb) {}

    int GetEFCSetpoint(float* setpoint) override { return MethodEFCSetpoint(PRIMARY_TNB, false, setpoint); }

    int GetTCFurnaceTemperature(short* temperature) override {
        return MethodTemperature(&TOCMethodStruct::wTOCTCDetectTemp, temperature);
    }

    // The gas setpoints go out before the furnace temperature, with an abort check between them,
    // so an aborted visit does not change the furnace.
    int Prepare() override {
        BeginVisit(2857, false);
        SetEPCAndEFCSetpoints();
        if (IsAbortRequested()) {
            return -1;
        }
        SetTCFurnaceTemperature();
        return IsAbortRequested() ? -1 : 0;
    }

    int GoToNextState() override { return HandOver(Mode() == kTNbMode, true); }

    CState1* GetNextState() override { return StateOfRow(kRowEndTNb); }

private:
    int RunDetection() override {
        const TOCMethodStruct* method = Method();
        if (method == nullptr) {
            return -1;
        }
        ShowRunning();
        ShowDetail(2630);
        const long e = DetectSeconds(method->ctspMaxTNbDetectTm);
        // Seconds to milliseconds: 240 becomes 240000. The peak processing and the timed fallback
        // both use e in seconds.
        m_dwDetectTime = static_cast<DWORD>(e) * 1000;
        Machine().SetNitrogenDetectorMode(1);
        Machine().ReadIniRunFlag();
        StartPeakData(e, kKindTNb, 0, false, kPeakDataLabel);
        m_dwDetectStartTick = platform::Clock::GetTickCount();
        // This flag and the job number must be set before StartMonitor, since the monitor may read
        // them at once. A negative answer means no parallel processing, and Monitor then skips its
        // loop.
        m_bParallelProcessing = CStateMachineController1::AllowParallelProcessingInCombustionMode(Id()) >= 0;
        m_nMonitorJob = 1;
        StartMonitor(
            kMonitorLabel, [this] { Monitor(); }, false);
        if (SetValveA(0, 1, 1) < 0) {
            return -1;
        }
        SetValveB(-1, 1);
        UpdateStateImage(0, 0, IsCombustion() ? 12 : 1, IsCombustion() ? 3 : 6, 3);
        if (CheckEPC(kEPCTexts) < 0) {
            return -1;
        }
        ShowDetail(2383);
        if (IsAbortRequested() || WaitEFC() < 0) {
            return -1;
        }
        // Two ways to the end: wait for the peak processing if it started, or else just let the
        // detection time run out.
        if (PeakDataStarted()) {
            FinishPeakData("[INFORMATION] Detect TC ProcessPeakData signalled end of Operation\n",
                           "[ERROR] Detect TC ProcessPeakData TIMEDOUT\n", true);
        } else {
            // The comparison is strict: with e = 240 the step at 240 s goes on and the first one
            // past it, 241 s, ends the detection.
            if (TimedDetection(kTimedStepMs, [e](long seconds) { return seconds > e; }) < 0) {
                return -1;
            }
            Machine().SetNitrogenDetectorMode(0);
        }
        ShowDetail(2478);
        m_bEndOfDetection = true;
        // The result is not used: after 30 s a warning is logged and the state goes on to its
        // final check.
        JoinMonitor(kMonitorJoinMs, "Verifying the status of the TNb Detect Progress Monitor Thread ....\n",
                    "[WARNING] Detect TNb Progress Monitor thread is still running even after end of Peak "
                    "Detection\n",
                    nullptr);
        UpdateStateImage(0, 0, IsCombustion() ? 12 : 1, IsCombustion() ? 2 : 6, 1);
        return FinalCheck(CTOCRawTNbSignalDataHandler::GetInstance()->IsPeakStopFound(), kHeaterTCFurnace);
    }

    // The syringe job comes first, while the locks are still held. On an abort the method leaves
    // without releasing them itself, but still sets the done event so the join can end.
    void Monitor() {
        RunMonitorJob(1, false);
        if (IsAbortRequested()) {
            m_eventMonitorDone.Set();
            return;
        }
        // These three locks are released as soon as the syringe job is over, with or without
        // parallel processing. Letting the other machine process its replicate is a separate step,
        // taken only after the loop below.
        CStateMachineController1::ReleaseLockForCommonResource(Id());
        CStateMachineController1::ReleaseLockForPreProcessing(Id());
        CStateMachineController1::ReleaseLockForReplicatePreparation(Id());
        // The cause that is logged when parallel processing is not allowed and no loop runs.
        CString cause("NORMAL");
        if (m_bParallelProcessing.load()) {
            cause = MonitorLoop(OtherMethodTime(false),
                                [] { return CTOCRawTNbSignalDataHandler::GetInstance()->IsPeakMaxFound(); });
            ReleaseUnlessAborted(cause);
        }
        LogCause("CStateDetectTNb - SM %d - ThreadProcDetectionProgressMonitorForCombustion ending. Cause = "
                 "[%s]\n",
                 cause);
        m_eventMonitorDone.Set();
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateDetectTNb() {
    return std::make_unique<CStateDetectTNb>();
}
