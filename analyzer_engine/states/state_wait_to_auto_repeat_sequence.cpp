// The Wait Seq state: at the end of a sequence that repeats itself (manual
// syringe, sipper or at-line autosampler with auto-repeat), it applies the
// standby settings, waits the repeat delay and starts the same sequence
// again as a new run.
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/end_of_sequence_relays.h"
#include "analyzer_engine/states/scheduling_state.h"
#include "analyzer_engine/states/standby_setpoint_state.h"
#include "analyzer_engine/states/standby_settings.h"
#include "analyzer_engine/states/state_factories.h"
#include "platform/os/clock.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/named_config.h"
#include "shared_types/status/status_struct.h"

namespace {

// Bridges two passes of a sequence that repeats itself. Prepare signals the end of the sequence,
// then resets the run data and applies the standby heaters, flows and valves, stopping at the next
// check after an abort. Run confirms that repeating is still configured, sits out the delay in
// one-second ticks and opens a new run. GetNextState then leads to the Repeat Sequence row, so the
// run data must be initialised before Run returns.
constexpr DWORD kTickMs = 1000;
constexpr int kSequencesStartedCounter = 3;
constexpr int kRunStartedAuditItem = 1;
constexpr UINT kRunStartedText = 411;

class CStateWaitToAutoRepeatSequence final : public CStandbySetpointState {
public:
    CStateWaitToAutoRepeatSequence() : CStandbySetpointState(kRowWaitToAutoRepeatSequence) {}

    int Prepare() override {
        SetExtraTime(0);
        ShowPreparing();
        ShowDetail(2065);
        PausePoint();
        // The relays are signalled before anything is reset; a failure here leaves the run times,
        // flow path and heaters untouched.
        if (end_of_sequence_relays::Signal(*this, "CStateWaitToAutoRepeatSequence::Prepare", true) < 0) {
            return -1;
        }
        Machine().ResetRunTimes();
        Machine().SetFlowPath(CStateMachine1::kSingleFlowPath);
        const TOCConfigStruct config = ActiveConfig();
        const int mode = CTOCHardwareResource::GetOxidationMode();
        standby_settings::SetStandbyHeaters(*this, mode, config, -1.0, standby_settings::kWaitSequenceHeaters);
        if (StopOnAbort()) {
            return -1;
        }
        SetEPCAndEFCSetpoints();
        if (StopOnAbort()) {
            return -1;
        }
        if (mode == 2) {
            SetTCFurnaceTemperature();
        }
        if (StopOnAbort()) {
            return -1;
        }
        // A failed syringe update is remembered but does not stop Prepare: the valves and run
        // parameters are still set, and the result is reported at the end.
        const int result = CTOCHardwareResource::UpdateSyringeConfigs();
        // The abort check runs only when SetStandbyValves returns true; after false, Prepare goes
        // on to the run parameters and the check that follows them.
        if (standby_settings::SetStandbyValves(mode, config, 0, true) && StopOnAbort()) {
            return -1;
        }
        CTOCActiveRunParamsHandler::GetInstance()->InitializeRunParameters();
        if (StopOnAbort()) {
            return -1;
        }
        return result;
    }

    int Run() override {
        LogWithId("***> SM %d Released the Lock for PREPROCESSING\n");
        if (!Checkpoint()) {
            return -1;
        }
        const TOCConfigStruct config = ActiveConfig();
        // The configuration is read afresh, so switching off auto-repeat or changing to a device
        // outside the range after this state was chosen makes Run fail here. The Wait Spl state
        // tests the same two conditions before it comes here, so the two places must agree.
        if (!IsInRange(config.siActvIntroDevice, SI_MANUAL_SYRINGE, SI_ATLINE_AS) ||
            !config.bEnableAutoRepeatOfSeq) {
            return -1;
        }
        // The whole span counts, days and seconds included.
        const long long delayMs = config.ctspAutoRepeatSeq.GetTotalSeconds() * kTickMs;
        // The displayed time is an int of milliseconds and is capped at 2147483647, about 24.8
        // days. The loop below uses the uncapped value, so a longer delay is still waited in full.
        SetExtraTime(delayMs > 0x7fffffff ? 0x7fffffff : static_cast<int>(delayMs));
        ShowRunning();
        ShowDetail(1921);
        // Sleeping in one-second ticks lets an abort end the wait within about a second. Tick 0 is
        // included, so a delay of zero still passes one checkpoint and sleeps once.
        for (long long tick = 0; tick <= delayMs / kTickMs; ++tick) {
            if (!Checkpoint()) {
                return -1;
            }
            platform::Clock::Sleep(kTickMs);
        }
        StartRepeatedRun();
        return Checkpoint() ? 0 : -1;
    }

    int GoToNextState() override { return GoShapeA(); }
    CState1* GetNextState() override { return StateOfRow(kRowRepeatSequence); }

private:
    bool StopOnAbort() {
        if (!Checkpoint()) {
            return true;
        }
        return false;
    }

    // The finished pass is a run of its own: its held export lines go out
    // before the new run begins.
    static void StartRepeatedRun() {
        FlushExportsAtRunEnd();
        CString error;
        CStateMachineController1::GetInstance()->InitializeRunData(error, true);
        CTOCStatusStruct* status = CTOCHardwareResource::GetStatusStruct();
        // Both status texts are emptied so that messages of the finished pass do not carry over
        // into the new run.
        status->SetStatusMsg(CString(), MSG_TYPE_TEXT);
        status->SetDtldStatusMsg(CString());
        CCoreInterface::IncrementCounter(kSequencesStartedCounter, CString());
        CTOCHardwareResource::WriteAuditLog(CTOCHardwareResource::GetCoreUserID(), kRunStartedAuditItem,
                                            Text(kRunStartedText));
        CTOCHardwareResource::PrintRunHeader();
        const CTOCActiveSequence* sequence = CActiveSeqHandler::GetInstance()->GetActiveSequence();
        CString line;
        // Without an active sequence the line is still logged, with an empty name.
        line.Format(Text(2482).GetString(), sequence != nullptr ? sequence->strSeqNm.GetString() : _T(""));
        CCoreInterface::AddLog(line, RUNLOG_INFO, 0);
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateWaitToAutoRepeatSequence() {
    return std::make_unique<CStateWaitToAutoRepeatSequence>();
}
