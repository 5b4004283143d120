// The Wait for Common Resource state: takes the syringe for the cleanup after
// detection, deferring to the other chamber while that one will soon need
// the syringe and this drain would not be done by then.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/state_machine/state_settings.h"
#include "analyzer_engine/states/replicate_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "analyzer_engine/states/syringe_sharing.h"
#include "platform/os/clock.h"
#include "shared_types/records/method.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/records/named_config.h"

namespace {

// Pause between two looks at the other machine, and so roughly the longest delay before an abort
// is noticed.
constexpr DWORD kPollMs = 1000;
// Acid chase volume assumed when the drain settings cannot be read.
constexpr double kDefaultChaseVolume = 400.0;

// Obtains the syringe lock for the cleanup without getting in the way of the other chamber. Run
// asks first whether a cleanup needs the syringe at all; with two chambers working,
// WaitUntilSafeToRequest then polls the other machine and compares its announced free time with
// this drain's estimate. After that the lock is waited for and kept, as nothing here releases it.
// The Drain state follows in the modes that drain.
class CStateWaitForCommonResource final : public CReplicateState {
public:
    CStateWaitForCommonResource() : CReplicateState(kRowWaitForCommonResource, Furnace::kBase) {}

    int Prepare() override { return PreparingCheckpoint(2840) ? 0 : -1; }

    int Run() override {
        if (!RunningCheckpoint(1932)) {
            return -1;
        }
        // When no cleanup needs the syringe, the lock is neither awaited nor taken, and the state
        // ends at the last checkpoint.
        if (CStateMachineController1::IsSyringeNeededForPostDetectionCleanup(Id()) != 0) {
            CStateMachineController1* controller = CStateMachineController1::GetInstance();
            // Deferring is considered only in dual chamber mode with the other machine running;
            // otherwise the lock is requested directly.
            if (CTOCHardwareResource::IsDualChamberMode() && controller->IsOtherSMRunning(Id()) &&
                WaitUntilSafeToRequest() < 0) {
                return -1;
            }
            Mark(true);
            const int taken = CStateMachineController1::WaitAndAcquireLockForCommonResource(Id());
            Mark(false);
            if (taken < 0) {
                return -1;
            }
        }
        return Checkpoint() ? 0 : -1;
    }

    int GoToNextState() override { return GoShapeA(); }

    CState1* GetNextState() override {
        // The combustion difference modes drain here just on flow path 0. For a mode that does not
        // drain, no next state is named.
        const bool drains = ModeIs({4, 6, 7, 8, 19, 20, 25, 26, 27, 28, 31, 32, 46, 47, 48}) ||
                            (ModeIs(sm_mode::kCombustionDifference) && FlowPath() == 0);
        return drains ? StateOfRow(kRowDrain) : nullptr;
    }

private:
    // Collects what decides the drain's length: the method's drain time, pressurizing, an optional
    // acid chase and the syringe size. Pressurizing is passed in whole seconds, so 1500 ms counts
    // as 1. Without a method the drain time is 0.
    int OwnDrainEstimateMs() const {
        const TOCMethodStruct* method = Method();
        CTOCCnfgDrainSettings drain;
        const bool haveDrain = state_settings::ReadUnnamedBlock(UCT_CnfgDrainSettings, drain);
        // Mode 8 has a chase on flow path 1 alone; the other modes listed have one on any path.
        const bool chase = ModeIs({7, 25, 27, 28, 47, 48}) || (ModeIs({8}) && FlowPath() == 1);
        return syringe_sharing::DrainEstimateMs(method != nullptr ? method->ctspDrainTm.GetTotalSeconds() : 0,
                                                DrainPressurizeMs() / 1000, chase,
                                                haveDrain ? drain.DrainAcidChaseVolInUL : kDefaultChaseVolume,
                                                CTOCHardwareResource::GetActiveSyringeSize());
    }

    // Waits while the other machine will need the syringe before this
    // drain could be done: -1 on an abort.
    int WaitUntilSafeToRequest() {
        // Computed once, because this drain's length does not depend on what the other machine
        // does while it is polled.
        const int estimate = OwnDrainEstimateMs();
        LogWithId("SM %d will verify whether its safe to Request for the Common Lock (Syringe).\n");
        PausePoint();
        if (IsAbortRequested()) {
            return -1;
        }
        CStateMachineController1* controller = CStateMachineController1::GetInstance();
        // Keeps the deferral message to one per wait instead of one per poll.
        bool deferring = false;
        for (;;) {
            // Looked up again in every round, since the other machine may stop or change state
            // during the sleep. Without a running machine or a current state there is nobody to
            // defer to.
            const int otherId = controller->GetOtherRunningSMID(Id());
            const CStateMachine1* other = otherId != 0 ? controller->GetStateMachine(otherId) : nullptr;
            const CState1* current = other != nullptr ? other->GetCurrentState() : nullptr;
            if (current == nullptr) {
                LogWithId("SM %d will attempt to wait and acquire the Common Lock (Syringe) since the other "
                          "SM is not "
                          "RUNNING!!!!\n");
                return 0;
            }
            const int mode = other->GetAnalysisMode();
            const int state = current->GetStateID();
            // Two situations in which the other machine needs the syringe again within its present
            // state: detecting TIC before NPOC, and removing TIC in wet NPOC, where it lends the
            // syringe for a while.
            const bool crossState = (IsIn(mode, sm_mode::kWetTICThenNPOC) && state == state_id::kDetectTIC) ||
                                    (IsIn(mode, sm_mode::kWetNPOC) && state == state_id::kTICRemoval);
            // A value of -1 means that no free time is announced. The test on the state's id then
            // decides, and as neither of these two states is in its list, the lock is requested at
            // once.
            const int announced = crossState ? other->GetApproxFreeSyringeTime() : -1;
            if (crossState && announced != -1) {
                // The drain fits into the announced time, so the lock can be requested now.
                // Otherwise the loop goes on and compares with the figure read in the next round.
                if (!syringe_sharing::DefersToOtherMachine(estimate, announced)) {
                    Log(CString(
                        _T("[CStateWaitForCommonResource] Although there is cross-state syringe ")
                        _T("requirement, ")
                        _T("there is enough time to finish off drain. Hence requisition the syringe\n")));
                    return 0;
                }
                if (!deferring) {
                    Log(CString(_T("[CStateWaitForCommonResource] There is cross-state syringe requirement. ")
                                _T("The system ")
                                _T("will defer syringe acquisition request\n")));
                    deferring = true;
                }
            } else if (!IsIn(state, {state_id::kPrepareSample, state_id::kWaitToPrepRep, state_id::kDrain,
                                     state_id::kRinse}) ||
                       (IntroDevice() == SI_SIPPER && state == state_id::kPrepareSample &&
                        other->GetRunStatus() == SM_PAUSED)) {
                // Reached when the other machine is in none of the four named states, or is a
                // sipper paused in Prepare Sample. Waiting for a paused machine would last as long
                // as its pause.
                LogWithId("SM %d will attempt to wait and acquire the Common Lock (Syringe) since the other "
                          "SM is not "
                          "in \"Prepare Sample\" OR \"Wait to Prep Replicate\" OR \"Drain\" OR \"Rinse\" "
                          "states.\n");
                return 0;
            }
            // Reached while deferring, or while the other machine is in one of the four states;
            // both are judged afresh after the sleep.
            platform::Clock::Sleep(kPollMs);
            PausePoint();
            if (IsAbortRequested()) {
                return -1;
            }
        }
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateWaitForCommonResource() {
    return std::make_unique<CStateWaitForCommonResource>();
}
