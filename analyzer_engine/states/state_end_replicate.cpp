// The End Rep state: signals the end of the replicate on the relays and
// gives back the machine's stages unless its sample goes on with them.
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/states/replicate_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "platform/os/clock.h"
#include "shared_types/records/enums.h"

namespace {

// Closes a replicate: valves in Prepare, the relay signal and stage locks in Run, then a choice of
// next row. ReleasesStages and GetNextState read the same replicate, blank, flow path and outlier
// state and have to stay in step. Wherever GetNextState sends the machine back to wait for
// preparation, ReleasesStages gives the stages back, so that the machine does not wait while
// holding them.
constexpr int kEndOfReplicateMoment = 2;
constexpr DWORD kSolidsSettleMs = 1000;

class CStateEndReplicate final : public CReplicateState {
public:
    CStateEndReplicate() : CReplicateState(kRowEndReplicate, Furnace::kBase) {}

    int Prepare() override {
        ShowPreparing();
        ShowDetail(3135);
        SetDefaultStateImage();
        if (!Checkpoint()) {
            return -1;
        }
        SolidsValvesAtEnd();
        return 0;
    }

    int Run() override {
        if (!RunningCheckpoint(3139)) {
            return -1;
        }
        if (SignalEndOnRelays(RELAY_END_OF_REPLICATE, kEndOfReplicateMoment) < 0) {
            return -1;
        }
        if (ReleasesStages()) {
            ReleaseOwnStageLocks();
        }
        // Solids replicates with the module present give the stages back even when ReleasesStages
        // says no, then allow one second to settle.
        if (ModeIs(sm_mode::kSolids) && SolidsPresent()) {
            ReleaseOwnStageLocks();
            platform::Clock::Sleep(kSolidsSettleMs);
        }
        PausePoint();
        return 0;
    }

    int GoToNextState() override { return GoShapeC(); }

    CState1* GetNextState() override {
        const bool last = IsLastReplicate();
        const int path = FlowPath();
        if (IsReagentBlank()) {
            // This condition is repeated in ReleasesStages. A blank's last replicate on path 3
            // goes round again instead of ending the sample.
            if (!last || (ModeIs(sm_mode::kWetTCOrNPOC) && path == 3)) {
                return StateOfRow(kRowWaitToPrepSample);
            }
            return (ModeIs(sm_mode::kWetTCOrNPOC) && path == 2) || ModeIs(sm_mode::kCombustionTCOrTNb)
                       ? StateOfRow(kRowEndSample)
                       : nullptr;
        }
        // While the outlier flag is 0, even the last replicate returns to the wait.
        if (!last || RunFlags::outlierProcessingFlag.load() == 0) {
            return StateOfRow(kRowWaitToPrepSample);
        }
        if (ModeIs(sm_mode::kDifference)) {
            // Path 1 still has a pass to come and waits for preparation; path 0 ends the sample;
            // other paths have no next row.
            return path == 0   ? StateOfRow(kRowEndSample)
                   : path == 1 ? StateOfRow(kRowWaitToPrepSample)
                               : nullptr;
        }
        if (ModeIs(sm_mode::kSolids)) {
            // The Drain state sends solids on to the end of the sample, so this branch does not
            // return here for the same replicate.
            return SolidsPresent() ? StateOfRow(kRowDrain) : nullptr;
        }
        return StateOfRow(kRowEndSample);
    }

private:
    // The sample goes on with the stages after its last replicate unless a
    // reagent blank's first pass or a TC pass follows.
    bool ReleasesStages() const {
        const bool last = IsLastReplicate();
        if (IsReagentBlank()) {
            return !last || (ModeIs(sm_mode::kWetTCOrNPOC) && FlowPath() == 3);
        }
        // Re-run states 1 and 2 release the stages even after the last replicate with the outlier
        // flag set. For example, last replicate, flag 1 and state 0 keeps them, unless it is a
        // difference mode on path 1.
        const int rerun = CTOCStateUtil::ms_nPassFailRerunState;
        if (!last || RunFlags::outlierProcessingFlag.load() == 0 || rerun == 1 || rerun == 2) {
            return true;
        }
        return ModeIs(sm_mode::kDifference) && FlowPath() == 1;
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateEndReplicate() {
    return std::make_unique<CStateEndReplicate>();
}
