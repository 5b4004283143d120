// The Standby state: the rest of a machine. It puts heaters, gases and
// valves into their standby settings and wipes the run bookkeeping that both
// machines share; its Run makes the machine idle, which ends its run thread.
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/standby_setpoint_state.h"
#include "analyzer_engine/states/standby_settings.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/records/named_config.h"
#include "shared_types/status/status_struct.h"

namespace {

constexpr int kSolidsSixthOutput = 5;

class CStateStandby final : public CStandbySetpointState {
public:
    CStateStandby() : CStandbySetpointState(kRowStandby) {}

    int SetEPCAndEFCSetpoints() override {
        return standby_settings::SetGasSetpoints(*this, standby_settings::GasVariant::kQuiet);
    }

    int Prepare() override {
        SetDefaultStateImage();
        // The first of two concurrent preparations resets for both machines.
        if (RunFlags::standbyInProgress.exchange(true)) {
            return 0;
        }
        RunFlags::scheduledPausePending.store(false);
        CStateMachineController1::ResetAllLocks();
        CTOCActiveRunParamsHandler::GetInstance()->InitializeRunParameters();
        // The clean-up run, the gas-saver flags and the gas-saver activity.
        CStateMachineController1::ClearGasSaverState();
        ShowPreparing();
        ShowDetail(2571);
        const TOCConfigStruct config = ActiveConfig();
        const int mode = CTOCHardwareResource::GetOxidationMode();
        const int result =
            standby_settings::SetStandbyHeaters(*this, mode, config, -1.0, standby_settings::kStandbyHeaters);
        if (mode == 2) {
            SetTCFurnaceTemperature();
        }
        SetEPCAndEFCSetpoints();
        if (config.bUsePOCModule) {
            SetPOCTemperature();
        }
        CStateMachineController1::ResetRunStartedFlag();
        CTOCHardwareResource::UpdateSyringeConfigs();
        standby_settings::SetStandbyValves(mode, config, standby_settings::SolidsSelect(config), true);
        if (mode == 1 && config.bWithSolidsCRDS == 1 && !standby_settings::IsSolidsIntro(config)) {
            SwitchSolidsOutputOff();
        }
        ShowDetail(2571);
        RunFlags::systemAbort.store(false);
        RunFlags::abortProcessingStarted.store(false);
        for (auto& owner : RunFlags::sharedStepOwners) {
            owner.store(0);
        }
        CTOCActiveRunParamsHandler::GetInstance()->InitializeRunParameters();
        CActiveSeqHandler::GetInstance()->ResetCounters();
        Machine().ResetRunTimes();
        Machine().SetFlowPath(CStateMachine1::kSingleFlowPath);
        Machine().SetRunStatus(SM_IDLE);
        RunFlags::standbyInProgress.store(false);
        CTOCStatusStruct* status = CTOCHardwareResource::GetStatusStruct();
        if (Machine().GetLastStateID() != state_id::kPowerUp) {
            status->SetStatusMsg(CString(), MSG_TYPE_TEXT);
            status->SetDtldStatusMsg(CString());
        }
        // The last system error's text stays while the error does (the
        // error handler clears both): a PC that reads the status record after
        // the abort still learns why the error flag is set.
        if (status->IsSystemError() == FALSE) {
            status->SetLastSysErrMsg(CString());
            status->UpdateSysErrChangeCtr(1);
        }
        return result;
    }

    int Run() override {
        ShowRunning();
        ShowDetail(2356);
        const int result = Machine().SetRunStatus(SM_IDLE);
        CString error;
        CStateMachineController1::GetInstance()->SetRunActivity(false, error);
        CTOCStateUtil::ResetRunState();
        RunFlags::lastSamplePrepared.store(-1);
        for (const int moment : {3, 2, 4}) {
            CTOCHardwareResource::ResetAlarmRelays(moment);
        }
        return result;
    }

    int GoToNextState() override { return 0; }

private:
    // The clean-up run and the gas-saver transition of the run that ended.
    static void SwitchSolidsOutputOff() {
        CSolidsModule* module = CSolidsModule::GetInstance();
        if (module == nullptr) {
            return;
        }
        CString error;
        int outputs[7] = {-1, -1, -1, -1, -1, -1, -1};
        outputs[kSolidsSixthOutput] = 0;
        module->SetIOCommand(error, outputs[0], outputs[1], outputs[2], outputs[3], outputs[4], outputs[5],
                             outputs[6]);
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateStandby() {
    return std::make_unique<CStateStandby>();
}
