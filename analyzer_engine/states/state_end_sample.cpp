// The End Spl state: signals the end of the sample on the relays, keeps two
// seconds between the machines after a multiplexed sample and gives back
// the machine's stages unless the sequence has ended.
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/replicate_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/method.h"

namespace {

constexpr int kEndOfSampleMoment = 3;
constexpr DWORD kSafeDistanceMs = 2000;

class CStateEndSample final : public CReplicateState {
public:
    CStateEndSample() : CReplicateState(kRowEndSample, Furnace::kBase) {}

    int Prepare() override {
        ShowPreparing();
        ShowDetail(3137);
        ShowDetail(2853);
        if (!Checkpoint()) {
            return -1;
        }
        if (IsWet() || ModeIs({31})) {
            SetChamberTemperature(-1.0, 0);
        }
        PausePoint();
        if (!IsWet() && Machine().GetChamberID() == 2) {
            CStateMachineController1* controller = CStateMachineController1::GetInstance();
            const int otherId = controller->GetOtherRunningSMID(Id());
            const CStateMachine1* other = otherId != 0 ? controller->GetStateMachine(otherId) : nullptr;
            if (other != nullptr) {
                const TOCMethodStruct* own = Method();
                const TOCMethodStruct* theirs = other->GetActiveMethod();
                if (own != nullptr && theirs != nullptr && own->strName != theirs->strName) {
                    SetTCFurnaceTemperature();
                }
                if (!IsIn(other->GetAnalysisMode(), sm_mode::kCombustionTCOrTNb)) {
                    SetValveA(0, 1, 0);
                }
                PausePoint();
            }
        }
        SolidsValvesAtEnd();
        return 0;
    }

    int Run() override {
        if (!RunningCheckpoint(2625)) {
            return -1;
        }
        // The sample's counters and the re-run phases were settled by the
        // end-of-sample processing before this state; only the clean-up
        // flags are left.
        if (RunFlags::cleanUpRun.load()) {
            Machine().ResetRunTimes();
            CTOCStateUtil::ResetPassFailBookkeeping();
            Machine().SetCleanUp(false);
            return 0;
        }
        if (Machine().IsCleanUp()) {
            CTOCStateUtil::ResetPassFailBookkeeping();
            Machine().SetCleanUp(false);
        }
        if (SignalEndOnRelays(RELAY_END_OF_SAMPLE, kEndOfSampleMoment) < 0 || IsAbortRequested()) {
            return -1;
        }
        // With the sequence handed out the run ends in Wait Spl, which gives
        // the stages back. While the other machine still works the last rows
        // it needs them now: kept, it would wait for them in Wait Rep while
        // this machine waits in Wait Spl for its shared steps.
        if (CActiveSeqHandler::GetInstance()->IsLastSample() &&
            !CStateMachineController1::GetInstance()->IsOtherSMRunning(Id())) {
            return 0;
        }
        if (RunFlags::sharedStepOwners[RunFlags::kMultiplexing].load() != 0) {
            CStateMachineController1::ReleaseMultiplexingLock(Id());
            LogWithId("SM - %d : starts waiting for 2 sec, to keep safe distance between two SMs\n");
            WaitWithAbortCheck(kSafeDistanceMs);
            LogWithId("SM - %d : waiting for 2 sec to keep safe distance between two SMs is completed\n");
        }
        ReleaseOwnStageLocks();
        return 0;
    }

    int GoToNextState() override { return GoShapeC(); }

    CState1* GetNextState() override { return StateOfRow(kRowWaitToPrepSample); }
};

} // namespace

std::unique_ptr<CState1> MakeStateEndSample() {
    return std::make_unique<CStateEndSample>();
}
