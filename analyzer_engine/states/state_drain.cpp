// The Drain state: drains the reaction chamber, with an acid chase in the wet
// modes that need one, and hands the syringe back when no rinse follows.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/peripherals/syringe_pump_valve_module.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/states/drain_timing.h"
#include "analyzer_engine/states/replicate_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "platform/os/clock.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// Runs a timed drain of the machine's own chamber and picks the state after it. Run reads one
// drain time and uses it for the display, the drain request and the wait limit, so the three
// agree. HasAcidChase is asked once per run, and its answer selects the image, the kind of drain
// and the moment the syringe is given back. The rinse count matters twice: above zero this state
// keeps the syringe, and GetNextState then goes to the rinse row.
class CStateDrain final : public CReplicateState {
public:
    CStateDrain() : CReplicateState(kRowDrain, Furnace::kBase) {}

    int Prepare() override { return PreparingCheckpoint(2854) ? 0 : -1; }

    int Run() override {
        // Taken before anything else, because GiveBackUnusedTime at the end gets this tick count
        // as the start of the run.
        const DWORD runStart = platform::Clock::GetTickCount();
        const DWORD drainMs = CTOCActiveRunParamsHandler::GetInstance()->GetDrainTime(MachineID());
        SetExtraTime(static_cast<int>(drainMs));
        ShowRunning();
        ShowDetail(2627);
        if (Method() == nullptr || Row() == nullptr) {
            return -1;
        }
        if (!Checkpoint()) {
            return -1;
        }
        const bool chase = HasAcidChase();
        const int rinses = Machine().GetRinseCount();
        // With no rinse to come the syringe is given back here or after the drain, never twice: a
        // plain drain releases it now, a chase drain once the wait is over. With rinses at 2,
        // neither branch runs and the syringe stays with the machine.
        if (rinses <= 0 && !chase) {
            ReleaseSyringe();
        }
        ShowDetail(2395);
        Image(chase ? 4 : 0, chase ? 5 : 0, 10, FurnaceCode(), 1);
        const CTOCQ750IniConfig& ini = *CTOCQ750IniConfig::GetInstance();
        // Both settings and mode 27 are required before the syringe pump is set to control mode 0
        // and switched off, ahead of the drain.
        if (ini.UseVCASyringeForBDDVersion && ini.UseBDDController && ModeIs({27})) {
            CString error;
            CSyringePumpValveModule::GetInstance()->SetSyringePumpControlMode(0, error);
            CSyringePumpValveModule::GetInstance()->SetSyringePumpOnOff(0, error);
        }
        PausePoint();
        // The CRDS modes leave the last replicate's liquid for the sample's
        // end.
        if (!(ModeIs({42, 43, 46, 47, 48}) && IsLastReplicate())) {
            const int chamber = Machine().GetChamberID();
            // The request and the wait below must name the same chamber, time and chase flag,
            // since the wait limit is computed from them. Both are skipped together on a last
            // replicate of the listed modes.
            CTOCHardwareResource::ScheduleChamberDrain(chamber, chase, drainMs, false, true);
            CTOCHardwareResource::WaitTillChamberDrained(
                chamber, drain_timing::WaitLimitMs(drainMs, DrainPressurizeMs(), chase));
        }
        PausePoint();
        // Comes before the abort test, so an abort during a chase drain still gives the syringe
        // back.
        if (rinses <= 0 && chase) {
            ReleaseSyringe();
        }
        if (IsAbortRequested()) {
            return -1;
        }
        if (WetWithBdd() && !ModeIs({6})) {
            SetBDDStatus(-1, 0, -1, -1, -1, -1);
        }
        PausePoint();
        Image(1, 7, 3, 0, 1);
        GiveBackUnusedTime(runStart);
        return 0;
    }

    int GoToNextState() override { return GoShapeA(); }

    CState1* GetNextState() override {
        // Solids rows come here from the End Rep state after their last replicate. Sending them
        // back to End Rep would repeat that path, so they go to the end of the sample whatever the
        // rinse count.
        if (ModeIs(sm_mode::kSolids)) {
            return StateOfRow(kRowEndSample);
        }
        return StateOfRow(Machine().GetRinseCount() > 0 ? kRowRinse : kRowEndReplicate);
    }

private:
    // The first group chases for reagent blanks too; the later groups exclude them. In modes 47
    // and 48 the current replicate must also be below usReps: with usReps at 3, replicates 1 and 2
    // chase, while 3 and any added beyond it do not.
    bool HasAcidChase() const {
        const bool blank = IsReagentBlank();
        if (ModeIs(sm_mode::kWetTICThenNPOC) || (ModeIs({8}) && FlowPath() == 1)) {
            return true;
        }
        if (ModeIs({25, 28})) {
            return !blank;
        }
        if (ModeIs({47, 48})) {
            const CTOCActiveSequenceRow* row = Row();
            return !blank && row != nullptr && CurrentReplicate() < row->usReps;
        }
        return false;
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateDrain() {
    return std::make_unique<CStateDrain>();
}
