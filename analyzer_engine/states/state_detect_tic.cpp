// The Detect TIC state: the CO2 the acid frees from the inorganic carbon of
// a replicate. In dual-chamber mode a progress monitor lets the other
// chamber react early or, before an NPOC part of the same replicate, draws
// the persulfate half-way through the detection.
#include <initializer_list>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/detection_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/records/method.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// Four positional pairs of a text id and a literal. Each pair here has either an id with a null
// literal or id 0 with a literal, and the last literal takes one %s for the detail.
constexpr EPCCheckTexts kEPCTexts{3128,
                                  nullptr,
                                  3129,
                                  nullptr,
                                  0,
                                  "EPC is having low gas pressure.",
                                  0,
                                  "[System Error] EPC failed to stabilize for TIC Detect.\nDetail(s): "
                                  "%s\nThe current run has been aborted."};

constexpr WorkerLabel kPeakDataLabel{"CStateDetectTIC::ThreadProcProcessPeakData",
                                     "TICProcessPeakDataThreadException", 1, 4215};
constexpr WorkerLabel kMonitorLabel{"CStateDetectTIC::ThreadProcDetectionProgressMonitor",
                                    "TICDetectionProgressMonitorThreadException", 1, 4225};
// Milliseconds, picked by mode in JoinTheMonitor: 60 s for a monitor that only watches the
// detection, 100 s for one that also waits for the common-resource lock and fills the syringe.
constexpr DWORD kCoreMonitorJoinMs = 60000;
constexpr DWORD kPersulfateMonitorJoinMs = 100000;

// Modes whose monitor releases the replicate processing early, and those
// whose monitor draws the persulfate of the NPOC part.
bool IsCoreMonitorMode(int mode) {
    // Shares no mode with the persulfate list. Monitor tests this list first, so a mode put in
    // both would never reach DrawPersulfate.
    return IsIn(mode, {4, 8, 26, 46});
}

bool IsPersulfateMonitorMode(int mode) {
    return mode == 7 || mode == 27;
}

// Prepare sets heaters, valves and gas setpoints; RunDetection then starts the peak processing,
// switches the valves and blocks until the processing ends. The monitor watches the same signal
// data alongside it. The two are tied together by m_stopMonitor and m_eventMonitorDone, and
// RunDetection joins the monitor before its final check.
class CStateDetectTIC final : public CDetectionState {
public:
    CStateDetectTIC() : CDetectionState(kRowDetectTIC) {}

    int GetEFCSetpoint(float* setpoint) override { return MethodEFCSetpoint(PRIMARY_TIC, true, setpoint); }

    int GetChamberTemperature(short* temperature) override {
        return MethodTemperature(&TOCMethodStruct::wTICDetectTemp, temperature);
    }

    // The furnace takes the TOC/TC detect field, so a change to wTICDetectTemp moves the chamber
    // setpoint alone.
    int GetTCFurnaceTemperature(short* temperature) override {
        return MethodTemperature(&TOCMethodStruct::wTOCTCDetectTemp, temperature);
    }

    // Abort checks stand between the hardware steps, so an abort raised during one step gives -1
    // before the next begins. The valves are in their pre-detection positions before the gas
    // setpoints are sent.
    int Prepare() override {
        if (BeginVisit(2858, true) < 0) {
            return -1;
        }
        const int mode = Mode();
        const int flowPath = Machine().GetFlowPath();
        // A kDifference mode heats the chamber on flow path 0 only, unless kTICChamberHeated lists
        // the mode as well.
        if (IsIn(mode, sm_mode::kTICChamberHeated) || (IsIn(mode, sm_mode::kDifference) && flowPath == 0)) {
            SetChamberTemperature(-1.0, 0);
            if (IsAbortRequested()) {
                return -1;
            }
        }
        if (IsIn(mode, sm_mode::kCombustionTICThenNPOC)) {
            SetTCFurnaceTemperature();
            if (IsAbortRequested()) {
                return -1;
            }
        }
        if (IsAbortRequested()) {
            return -1;
        }
        if (IsCombustion()) {
            CString text;
            CHardware::GetInstance()->SetValveAStates(0, 0, 0, -1, 1, 1, -1, -1, text);
            CHardware::GetInstance()->SetValveBStates(-1, 0, 1, -1, -1, -1, -1, -1, text);
        } else if (SetValveB(-1, 0) < 0 || SetValveA(0, 0, 0) < 0) {
            return -1;
        }
        if (IsAbortRequested()) {
            return -1;
        }
        SetEPCAndEFCSetpoints();
        return IsAbortRequested() ? -1 : 0;
    }

    int GoToNextState() override { return HandOver(IsIn(Mode(), sm_mode::kTICPublished), true); }

    CState1* GetNextState() override { return StateOfRow(kRowEndTIC); }

private:
    int RunDetection() override {
        LogDetectorHeader();
        const int mode = Mode();
        SetBDDMask(1);
        if (IsAbortRequested()) {
            return -1;
        }
        ShowRunning();
        ShowDetail(2631);
        TOCMethodStruct* method = Method();
        if (method == nullptr || ActiveRow() == nullptr) {
            return -1;
        }
        const long d = DetectSeconds(method->ctspMaxTICDetectTm);
        // d stays in seconds for StartCO2Detection while the member holds milliseconds: 300
        // becomes 300000.
        m_dwDetectTime = static_cast<DWORD>(d) * 1000;
        Machine().ReadIniRunFlag();
        // Cleared before the monitor can start, because DrawPersulfate may set it during this
        // detection and a later clear could wipe that out.
        Machine().SetPersulfateOwed(false);
        CString error;
        CTOCStateUtil::CaptureDetectorStatusAtDetectStart(error);
        // The peak processing is started ahead of the detect delay and the EPC check, while the
        // valves still stand as Prepare left them. The last argument is true for mode 46, the mode
        // that calls SwitchCRDSOutputOff after the detection.
        StartCO2Detection(d, kKindTIC, 0, false, kPeakDataLabel, nullptr, mode == 46);
        if (WaitDetectDelay() < 0 || CheckEPC(kEPCTexts) < 0) {
            return -1;
        }
        ShowDetail(2383);
        // Compared with Prepare, the second and third A positions go from 0 to 1. In combustion
        // the sixth also goes from 1 to 0 and the B positions are repeated unchanged; otherwise
        // the second B position goes from 0 to 1, once A has been set.
        if (IsCombustion()) {
            CString text;
            CHardware::GetInstance()->SetValveAStates(0, 1, 1, -1, 1, 0, -1, -1, text);
            CHardware::GetInstance()->SetValveBStates(-1, 0, 1, -1, -1, -1, -1, -1, text);
        } else if (SetValveA(0, 1, 1) < 0) {
            return -1;
        } else {
            SetValveB(-1, 1);
        }
        if (IsAbortRequested()) {
            return -1;
        }
        UpdateStateImage(0, 0, 6, IsWet() ? 6 : IsCombustion() ? 1 : 0, 2);
        const bool monitorMode = IsCoreMonitorMode(mode) || IsPersulfateMonitorMode(mode);
        if (monitorMode && IsDualChamber()) {
            // In mode 46 the last replicate gets no monitor; the earlier ones do.
            if (!(mode == 46 && IsLastReplicate())) {
                // The lambda has its own copy of mode but reaches the rest through this object, so
                // the state must outlive the monitor.
                StartMonitor(
                    kMonitorLabel, [this, mode] { Monitor(mode); }, false);
            }
        } else if (monitorMode) {
            LogWithId(
                "CStateDetectTIC - SM %d - Not starting ThreadProcDetectionProgressMonitor since not in Dual "
                "Chamber Mode\n");
        }
        if (IsAbortRequested() || WaitEFC() < 0) {
            return -1;
        }
        if (AwaitCO2DetectionEnd("[INFORMATION] Detect TIC ProcessPeakData signalled end of Operation\n",
                                 "[ERROR] Detect TIC ProcessPeakData TIMEDOUT\n") < 0) {
            return -1;
        }
        if (mode == 46) {
            SwitchCRDSOutputOff();
        }
        m_bEndOfDetection = true;
        LogWithId("CStateDetectTIC - SM %d - ProcessPeakData has completed signal processing\n");
        if (IsDualChamber() && monitorMode) {
            JoinTheMonitor(mode);
        }
        CTOCStateUtil::CaptureDetectorStatusAtDetectEnd(error);
        LogWithId("CStateDetectTIC - SM %d - End of Run...\n");
        UpdateStateImage(0, 0, 4, 0, 1);
        const int result =
            FinalCheck(CTOCRawSignalDataHandler::GetInstance()->IsPeakStopFound(), OwnChamberHeater());
        // The mask set to 1 at the start goes back to 0 here only when the final check returns 0.
        if (result == 0) {
            SetBDDMask(0);
        }
        return result;
    }

    void JoinTheMonitor(int mode) {
        CString before;
        before.Format(_T("CStateDetectTIC - SM %d - Waiting for ThreadDetectionProgressMonitor to End ...\n"),
                      Id());
        CString timedOut;
        timedOut.Format(_T("CStateDetectTIC - SM %d - ThreadDetectionProgressMonitor TIMEDOUT.\n"), Id());
        const bool core = IsCoreMonitorMode(mode);
        const bool ended = JoinMonitor(core ? kCoreMonitorJoinMs : kPersulfateMonitorJoinMs,
                                       before.ToUtf8().c_str(), timedOut.ToUtf8().c_str(),
                                       "CStateDetectTIC - SM %d - ThreadDetectionProgressMonitor Signalled "
                                       "successfully ...\n");
        if (!ended && core) {
            CStateMachineController1::ReleaseLockForReplicateProcessing(Id());
        }
    }

    // Both working branches wait in MonitorLoop, with the peak maximum as one condition, and get
    // the cause back as text. A core mode then frees the other machine, while a persulfate mode
    // goes on to the syringe.
    void Monitor(int mode) {
        const auto peakMax = [] { return CTOCRawSignalDataHandler::GetInstance()->IsPeakMaxFound(); };
        if (IsCoreMonitorMode(mode)) {
            const CString cause = MonitorLoop(OtherMethodTime(true), peakMax);
            ReleaseUnlessAborted(cause);
            LogCause("CStateDetectTIC - SM %d - ThreadProcDetectionProgressMonitor ending. Cause = [%s]\n",
                     cause);
        } else if (IsPersulfateMonitorMode(mode)) {
            const CString cause = MonitorLoop(0, peakMax, true);
            LogCause("CStateDetectTIC - SM %d - ThreadProcDetectionProgressMonitor came out of wait. Cause = "
                     "[%s]\n",
                     cause);
            // Matched as text, so the spelling must stay the same as the cause MonitorLoop
            // returns; any other cause leads to the draw.
            if (cause != CString("ABORTED")) {
                DrawPersulfate();
            }
        } else {
            LogWithId("[ERROR] CStateDetectTIC - SM %d - ThreadProcDetectionProgressMonitor - Invoked for "
                      "such a Run "
                      "Mode that does not require this... \n");
        }
        // Set last and on every branch, so the done event cannot come while the persulfate is
        // still being drawn.
        m_eventMonitorDone.Set();
    }

    // The persulfate of the NPOC part, drawn while the TIC is detected; the
    // common-resource lock stays with this machine. A monitor stopped before
    // it had the syringe leaves the persulfate to Inject Persulfate.
    void DrawPersulfate() {
        // Announced before the wait for the lock, and withdrawn once the lock is held or the
        // monitor is stopped without a system abort.
        Machine().IntimateImmediateRequirementForSyringe();
        if (CStateMachineController1::WaitAndAcquireLockForCommonResource(Id(), m_stopMonitor) < 0) {
            // A stopped monitor with systemAbort false marks the persulfate as owed; with
            // systemAbort true nothing is marked, as the run is ending.
            if (m_stopMonitor.load() && !RunFlags::systemAbort.load()) {
                Machine().NoImmediateCrossStateSyringeRequirement();
                Machine().SetPersulfateOwed(true);
                LogWithId("CStateDetectTIC - SM %d - The persulfate is left to Inject Persulfate\n");
            }
            return;
        }
        Machine().NoImmediateCrossStateSyringeRequirement();
        // With UseBDDController set nothing is aspirated here, though the lock has been taken and
        // stays held.
        if (!Ini().UseBDDController) {
            const TOCMethodStruct* method = Method();
            CString error;
            CTOCHardwareResource::AspiratePersulfate(
                method != nullptr ? MicrolitresOf(method->dRgntPersulphateVolume) : 0, error);
        }
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateDetectTIC() {
    return std::make_unique<CStateDetectTIC>();
}
