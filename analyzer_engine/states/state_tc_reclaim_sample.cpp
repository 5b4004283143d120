// The Reclaim TC Sample state: draws the sample of a TOC-by-difference
// analysis back out of the chamber for its TC part, holding the detector
// for the reclaim.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/replicate_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/records/method.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// Pulls the sample back out of the chamber while holding the detector lock. Prepare sets the TC
// furnace temperature in the combustion modes that need it and then the chamber temperature. Run
// gathers method and inputs first, takes the lock, reclaims with a chase and gives the lock back
// before its last checkpoint. The wait for the TC temperature follows.
class CStateTCReclaimSample final : public CReplicateState {
public:
    CStateTCReclaimSample() : CReplicateState(kRowTCReclaimSample, Furnace::kMethodDetect) {}

    int Prepare() override {
        ShowDetail(2843);
        ShowPreparing();
        if (ModeIs(sm_mode::kCombustionTICPOCNPOC) || ModeIn(32, 36)) {
            SetTCFurnaceTemperature();
        }
        if (!Checkpoint()) {
            return -1;
        }
        SetChamberTemperature(-1.0, 0);
        return Checkpoint() ? 0 : -1;
    }

    int Run() override {
        ShowDetail(2605);
        ShowRunning();
        if (!Checkpoint()) {
            return -1;
        }
        const TOCMethodStruct* method = Method();
        replicate_volumes::Inputs in;
        // Both are checked before the lock is requested, so these exits have nothing to release.
        if (method == nullptr || !ReadInputs(in)) {
            return -1;
        }
        // On a negative result the lock is not held. From here to the release there is no return;
        // an early exit added in between must release the lock itself.
        if (CStateMachineController1::WaitAndAcquireLockForDetector(Id()) < 0) {
            return -1;
        }
        Image(7, 3, 8, 1, 1);
        CString error;
        // Sample and chase volumes are derived from the inputs, while the prime volume comes from
        // the ini settings.
        const replicate_volumes::Reclaim reclaim = replicate_volumes::ForTCReclaim(in);
        CTOCHardwareResource::TCReclaimSampleWithChase(
            reclaim.sample, reclaim.chase, CTOCQ750IniConfig::GetInstance()->CmbReclaimPrimeVolumeUL,
            MachineID(), error);
        // Released before the checkpoint, so an abort found there does not leave the detector
        // locked.
        CStateMachineController1::ReleaseLockForDetector(Id());
        Image(7, 7, 3, 1, 1);
        return Checkpoint() ? 0 : -1;
    }

    int GoToNextState() override { return GoShapeC(); }

    CState1* GetNextState() override { return StateOfRow(kRowWaitForTCTemp); }
};

} // namespace

std::unique_ptr<CState1> MakeStateTCReclaimSample() {
    return std::make_unique<CStateTCReclaimSample>();
}
