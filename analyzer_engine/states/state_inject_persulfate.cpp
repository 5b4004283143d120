// The Inject Persulfate state: adds the method's persulfate to a sample
// already in the chamber.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/replicate_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/records/method.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// Prepare heats the chamber and opens the flow, Run first makes up any persulfate draw still owed
// and then injects, and wet TOC reactions go on to React TOC.
class CStateInjectPersulfate final : public CReplicateState {
public:
    CStateInjectPersulfate() : CReplicateState(kRowInjectPersulfate, Furnace::kBase) {}

    int GetChamberTemperature(short* temperature) override {
        return ModeTemperature(sm_mode::kWetTOCReaction, &TOCMethodStruct::wTOCTCReactTemp, 1, temperature);
    }

    int Prepare() override {
        if (!PreparingCheckpoint(2848)) {
            return -1;
        }
        const TOCMethodStruct* method = Method();
        // The row is required too, although only the method is kept in a variable here.
        if (method == nullptr || Row() == nullptr) {
            return -1;
        }
        if (ModeIs(sm_mode::kWetTOCReaction)) {
            SetChamberTemperature(ChamberLiquidVolume(), 0);
            if (!Checkpoint()) {
                return -1;
            }
        }
        if (OpenFlowAndCarrier(0) < 0) {
            return -1;
        }
        PausePoint();
        if (!Checkpoint()) {
            return -1;
        }
        // Only the wet TIC-then-NPOC modes set pressure and flow again at this point, after flow
        // and carrier are open.
        if (ModeIs(sm_mode::kWetTICThenNPOC)) {
            SetEPCAndEFCSetpoints();
            if (!Checkpoint()) {
                return -1;
            }
        }
        return 0;
    }

    int Run() override {
        if (!RunningCheckpoint(2618)) {
            return -1;
        }
        const TOCMethodStruct* method =
            CTOCActiveRunParamsHandler::GetInstance()->GetActiveMethodForStateMC(MachineID());
        if (method == nullptr || !Checkpoint()) {
            return -1;
        }
        // The owed draw has to come before the injection, since it is what fills the syringe; if
        // it fails, nothing is injected.
        if (DrawOwedPersulfate(*method) < 0 || !Checkpoint()) {
            return -1;
        }
        CString error;
        CTOCHardwareResource::InjectPersulfate(ChamberPort(),
                                               static_cast<int>(method->dRgntPersulphateVolume), error);
        if (!Checkpoint()) {
            return -1;
        }
        // Mode 27 also switches the carrier off with the flow on, and the result of that step
        // becomes the result of Run.
        return ModeIs({27}) ? CarrierOffFlowOn() : 0;
    }

    int GoToNextState() override { return GoShapeC(); }

    CState1* GetNextState() override {
        return ModeIs(sm_mode::kWetTOCReaction) ? StateOfRow(kRowReactTOC) : nullptr;
    }

private:
    // The persulfate that Detect TIC's monitor could not draw in time: the
    // syringe is taken as the monitor would have taken it, and kept.
    int DrawOwedPersulfate(const TOCMethodStruct& method) {
        // Nothing owed is the plain case and counts as success, without touching the syringe lock.
        if (!Machine().IsPersulfateOwed()) {
            return 0;
        }
        LogWithId("CStateInjectPersulfate - SM %d - Drawing the persulfate Detect TIC left\n");
        Machine().IntimateImmediateRequirementForSyringe();
        // The need for the syringe is announced before the wait and withdrawn after the lock is
        // held. The owed flag is cleared only then, so a failed wait leaves the draw still owed.
        if (CStateMachineController1::WaitAndAcquireLockForCommonResource(Id()) < 0) {
            return -1;
        }
        Machine().NoImmediateCrossStateSyringeRequirement();
        Machine().SetPersulfateOwed(false);
        // With the BDD controller no persulfate is drawn, yet the lock is still taken and the debt
        // cleared.
        if (!CTOCQ750IniConfig::GetInstance()->UseBDDController) {
            CString error;
            CTOCHardwareResource::AspiratePersulfate(static_cast<int>(method.dRgntPersulphateVolume), error);
        }
        return 0;
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateInjectPersulfate() {
    return std::make_unique<CStateInjectPersulfate>();
}
