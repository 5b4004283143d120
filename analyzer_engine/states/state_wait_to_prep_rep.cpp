// The Wait Rep state before a replicate's preparation: hands the syringe
// back while it waits for the replicate-preparation lock, then takes the
// syringe again and chooses the aspiration path.
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/scheduling_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// Moves a machine into replicate preparation by taking locks in a fixed order. Prepare gives back
// the common resource; Run then takes the replicate-preparation lock, in three modes the
// replicate-processing lock as well, and the common resource last. GetNextState maps the analysis
// mode to aspiration, to waiting for the replicate start, or to Standby when the mode has no path
// from here. Mark(true) and Mark(false) bracket the calls on locks that may block.
constexpr DWORD kLockWaitMs = 3600000;

// Modes 33 and 34 are left out on purpose of this list, because GetNextState decides them by the
// method. A mode in a gap, such as 22 or 38, counts as not aspirating.
bool IsAspirateMode(int mode) {
    return mode == 4 || IsInRange(mode, 6, 8) || mode == 17 || IsInRange(mode, 19, 21) ||
           IsInRange(mode, 23, 32) || IsInRange(mode, 35, 37) || IsInRange(mode, 46, 48);
}

class CStateWaitToPrepRep final : public CSchedulingState {
public:
    CStateWaitToPrepRep() : CSchedulingState(kRowWaitToPrepRep) {}

    int Prepare() override {
        ShowReplicateImage(7, 7);
        ShowPreparing();
        ShowDetail(2845);
        PausePoint();
        // The gas result is held back until the lock is released, so a failed check does not leave
        // the other machine shut out of the common resource.
        const int result = CheckCarrierGas("[CStateWaitToPrepRep]");
        PausePoint();
        Mark(true);
        CStateMachineController1::ReleaseLockForCommonResource(Id());
        Mark(false);
        PausePoint();
        return result;
    }

    int Run() override {
        if (!Checkpoint()) {
            return -1;
        }
        ShowRunning();
        ShowDetail(2596);
        if (ActiveConfig().siActvIntroDevice == SI_SOLIDS) {
            CString error;
            CHardware::GetInstance()->SetValveAStates(-1, -1, 1, -1, -1, -1, -1, -1, error);
        }
        Mark(true);
        // The wait is limited to 3600000 ms, one hour.
        const int waited = CStateMachineController1::WaitForLockForReplicatePreparation(Id(), kLockWaitMs);
        Mark(false);
        // A result of -2 only raises the error: Run still tries to take the lock, and that attempt
        // decides. Other negative results end the visit at once.
        if (waited == -2) {
            CSystemErrorHandler::RaiseSystemError(Text(1939), Text(1866), RUNLOG_ERROR, 1, 0);
        } else if (waited < 0) {
            return -1;
        }
        if (CStateMachineController1::AcquireLockForReplicatePreparation(Id()) < 0) {
            return -1;
        }
        const int mode = AnalysisMode();
        if (mode == 26 || mode == 31 || mode == 46) {
            Mark(true);
            CStateMachineController1::WaitForLockForReplicateProcessing(Id());
            Mark(false);
            CStateMachineController1::AcquireLockForReplicateProcessing(Id());
        }
        Mark(true);
        // Taken last, so that the syringe is not held during the waits above, when the other
        // machine may need it.
        const int common = CStateMachineController1::WaitAndAcquireLockForCommonResource(Id());
        Mark(false);
        if (common < 0) {
            return -1;
        }
        return Checkpoint() ? 0 : -1;
    }

    int GoToNextState() override {
        if (!Checkpoint()) {
            return -1;
        }
        CState1* next = GetNextState();
        // Standby as the next state means that the mode has no path from here, so a warning is
        // logged before leaving.
        if (next == Machine().GetStandbyState()) {
            CCoreInterface::AddLog(Text(2324), RUNLOG_WARNING, 0);
            return GoToStandbyByRule();
        }
        return next == nullptr ? -1 : ChangeState(next);
    }

    CState1* GetNextState() override {
        const int mode = AnalysisMode();
        if (IsAspirateMode(mode)) {
            return StateOfRow(kRowAspirateSampleAndReagents);
        }
        if (mode == 33 || mode == 34) {
            const TOCMethodStruct* method = Method();
            // Only a method with spgType 0 skips aspiration in these two modes; a missing method
            // takes the aspiration path.
            return method != nullptr && method->spgType == 0 ? StateOfRow(kRowWaitToStartRep)
                                                             : StateOfRow(kRowAspirateSampleAndReagents);
        }
        // A solids mode counts only when the ini settings report the module as present; otherwise
        // it falls through to Standby.
        if (IsIn(mode, sm_mode::kSolids) && CTOCQ750IniConfig::GetInstance()->SolidsModulePresent) {
            return StateOfRow(kRowWaitToStartRep);
        }
        return Machine().GetStandbyState();
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateWaitToPrepRep() {
    return std::make_unique<CStateWaitToPrepRep>();
}
