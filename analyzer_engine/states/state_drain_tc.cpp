// The Drain TC state: drains the TC vessel of the combustion modes, holding
// the detector meanwhile, and after the last replicate of an NPOC row with
// outlier replicates drains and rinses chamber 1 as well.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/drain_timing.h"
#include "analyzer_engine/states/replicate_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "platform/os/clock.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"

namespace {

// Empties the TC vessel while the machine holds the detector lock. Prepare waits for that lock and
// Run gives it up, so it spans the two steps, and each early return in either step releases it
// first. Between the drain and the release, rows that pass HasOutlierCleanup hand back the
// syringe, and after their last replicate chamber 1 is drained and rinsed as well. The drain time
// comes from the run parameters through DrainMs in both steps.
constexpr int kTCVessel = 2;

class CStateDrainTC final : public CReplicateState {
public:
    CStateDrainTC() : CReplicateState(kRowDrainTC, Furnace::kMethodDetect) {}

    int Prepare() override {
        ShowPreparing();
        ShowDetail(2855);
        SetBaseTime(static_cast<int>(DrainMs()));
        Mark(true);
        // Blocks until the detector is granted or the wait fails. The result is looked at only
        // after the pause point, so an abort requested during the pause is caught by the same
        // test.
        const int taken = CStateMachineController1::WaitAndAcquireLockForDetector(Id());
        Mark(false);
        PausePoint();
        // A machine that stops here must not keep the detector from the other one, so the lock is
        // released on a failed wait as well as on an abort.
        if (taken < 0 || IsAbortRequested()) {
            CStateMachineController1::ReleaseLockForDetector(Id());
            return -1;
        }
        return 0;
    }

    int Run() override {
        const DWORD runStart = platform::Clock::GetTickCount();
        const DWORD drainMs = DrainMs();
        SetExtraTime(static_cast<int>(drainMs));
        // The lock taken in Prepare is still held at this point, so leaving early has to release
        // it.
        if (!RunningCheckpoint(2609)) {
            CStateMachineController1::ReleaseLockForDetector(Id());
            return -1;
        }
        Image(0, 0, 0, 4, 1);
        // The vessel is drained without an acid chase; the wait limit below gets the same false
        // and the same time, so that it fits this drain.
        CTOCHardwareResource::ScheduleChamberDrain(kTCVessel, false, drainMs, false, true);
        CTOCHardwareResource::WaitTillChamberDrained(
            kTCVessel, drain_timing::WaitLimitMs(drainMs, DrainPressurizeMs(), false));
        PausePoint();
        // Two tests are nested here. The outer one depends on the row and method and leads to the
        // syringe release after each replicate; the inner one adds the chamber 1 work only at the
        // end of the row.
        if (HasOutlierCleanup()) {
            // Needs the last replicate, the outlier flag at 1 and a re-run state of 0 or 3. States
            // 1 and 2 are the ones in which End Rep gives its stages back even after a last
            // replicate.
            if (IsLastReplicate() && RunFlags::outlierProcessingFlag.load() == 1 &&
                (CTOCStateUtil::ms_nPassFailRerunState == 0 || CTOCStateUtil::ms_nPassFailRerunState == 3)) {
                const TOCMethodStruct* method = Method();
                // Chamber 1 uses the method's own ctspDrainTm, not the drain time used for the TC
                // vessel. The rinse volume is cut to a whole number, so 2.7 is passed as 2.
                CTOCHardwareResource::DrainAndRinseChamber(
                    &Machine(), 1, false, MethodMs(&TOCMethodStruct::ctspDrainTm, "ctspDrainTm"),
                    Machine().GetRinseCount(), method != nullptr ? static_cast<int>(method->dRinseVolume) : 0,
                    true);
            }
            ReleaseSyringe();
        }
        // Held until the chamber 1 work is done, and released before the checkpoint so that an
        // abort there leaves no lock behind.
        CStateMachineController1::ReleaseLockForDetector(Id());
        ShowDetail(2342);
        if (!Checkpoint()) {
            return -1;
        }
        Image(0, 0, 0, 1, 1);
        GiveBackUnusedTime(runStart);
        return 0;
    }

    int GoToNextState() override { return GoShapeC(); }

    CState1* GetNextState() override {
        // Modes outside this list have no next row from here and get null.
        return ModeIs({17, 21, 23, 24, 29, 30}) || ModeIn(32, 37) ? StateOfRow(kRowEndReplicate) : nullptr;
    }

private:
    DWORD DrainMs() const { return CTOCActiveRunParamsHandler::GetInstance()->GetDrainTime(MachineID()); }

    // NPOC with internal sparging whose row may get outlier replicates.
    bool HasOutlierCleanup() const {
        const TOCMethodStruct* method = Method();
        const CTOCActiveSequenceRow* row = Row();
        // Each of these rules the row out: no method or row, another mode, a sparge type other
        // than internal, or no additional replicates configured.
        if (method == nullptr || row == nullptr || !ModeIs(sm_mode::kCombustionNPOC) ||
            method->spgType != SPARGE_INTERNAL || method->usORCAddlRepl == 0) {
            return false;
        }
        // A reagent blank, or a standard with number 0, qualifies even when the method has
        // outliers disabled. A standard with number 2, or any other sample type, needs
        // m_bEnableOutlier.
        const bool blankOrWater = row->smplType == SMPL_TYPE_REAGENT_BLANK ||
                                  (row->smplType == SMPL_TYPE_STANDARD && row->nStdNo == 0);
        return blankOrWater || method->m_bEnableOutlier != FALSE;
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateDrainTC() {
    return std::make_unique<CStateDrainTC>();
}
