/*
 * Common ground of the pass/fail checks: window tests, failure counting, notes per analysis kind,
 * and the steps that pause, abort or signal a relay. Those three steps go through one replaceable
 * set of functions, which by default calls the hardware resource and the state machine controller.
 * The numeric helpers hold no state, whereas RecordKindFailure updates the run-wide notes in
 * CTOCStateUtil. A check typically looks up the active method, tests a value with InWindow,
 * records the failure and then acts on it.
 */
#include <cmath>
#include <limits>
#include <utility>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/signal/pass_fail.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "shared_types/records/method.h"
#include "shared_types/status/status_struct.h"

namespace pass_fail {

namespace {

RunActions EngineActions() {
    RunActions actions;
    actions.pause = [](StateMachineID machine, UINT textId) {
        return CTOCHardwareResource::PauseRunWithMessage(machine, textId);
    };
    actions.abort = [](CString user, CString& error, CString reason) {
        return CStateMachineController1::GetInstance()->AbortStateMachine(user, error, reason);
    };
    actions.relay = [](StateMachineID machine, RelayPurpose purpose, UINT textId) {
        return CTOCHardwareResource::HandleRelayPurposeWithMessage(machine, purpose, 0.0F,
                                                                   static_cast<int>(textId));
    };
    return actions;
}

// Built on first use and shared by the whole process. Only that construction is synchronised, so
// actions should not be replaced while a check is running.
RunActions& Actions() {
    static RunActions actions = EngineActions();
    return actions;
}

} // namespace

// An empty member falls back to the engine's own action, so passing a default RunActions restores
// all three. Nothing is kept from an earlier replacement.
void SetRunActionsForTesting(RunActions actions) {
    RunActions engine = EngineActions();
    Actions().pause = actions.pause ? std::move(actions.pause) : std::move(engine.pause);
    Actions().abort = actions.abort ? std::move(actions.abort) : std::move(engine.abort);
    Actions().relay = actions.relay ? std::move(actions.relay) : std::move(engine.relay);
}

int Pause(int stateMachineID, UINT textId) {
    return Actions().pause(static_cast<StateMachineID>(stateMachineID), textId);
}

int SignalFailureRelay(int stateMachineID, RelayPurpose purpose, UINT textId) {
    return Actions().relay(static_cast<StateMachineID>(stateMachineID), purpose, textId);
}

void AbortWithTexts(const CString& status, const CString& reason) {
    CTOCStatusStruct* record = CTOCHardwareResource::GetStatusStruct();
    // The record gets its text and its change counter before the abort is called, so the status is
    // already in place when the abort takes effect.
    record->SetLastSysErrMsg(status);
    record->UpdateSysErrChangeCtr(0);
    // Needed only because the abort takes a reference; its content is not passed on to the caller.
    CString error;
    Actions().abort(CTOCHardwareResource::GetCoreUserID(), error, reason);
}

void ReleaseMultiplexingIfHeld(int stateMachineID) {
    if (RunFlags::sharedStepOwners[RunFlags::kMultiplexing].load() != 0) {
        CStateMachineController1::ReleaseMultiplexingLock(stateMachineID);
    }
}

TOCMethodStruct* ActiveMethod(int stateMachineID) {
    CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
    return params != nullptr ? params->GetActiveMethodForStateMC(static_cast<StateMachineID>(stateMachineID))
                             : nullptr;
}

TOCMthCalibAnaStruct* PrimaryCalibration(const TOCMethodStruct& method) {
    return method.GetMthCalibAnaStruct(method.pamAnaMode);
}

bool IsCalibrated(const TOCMthCalibAnaStruct& calib) {
    return calib.bEnableCalibPassFail == 1;
}

// Both limits are inclusive. A value or limit that is not finite fails, so an open-ended window
// needs a large finite bound.
bool InWindow(double value, double low, double high) {
    return std::isfinite(value) && std::isfinite(low) && std::isfinite(high) && value >= low && value <= high;
}

double AsFloat(double value) {
    // Beyond the float range (or not a number) the value keeps failing
    // every window rather than being converted.
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
        // Infinity keeps its sign and NaN stays NaN. A tolerance of 1e39, for example, becomes
        // infinity, and InWindow then rejects any window built from it.
        return std::isnan(value) ? value : std::copysign(HUGE_VAL, value);
    }
    return static_cast<double>(static_cast<float>(value));
}

// Traced: -1 gives 1; 1 gives 2 when the re-run state is 2 and otherwise stays 1; 2 stays 2.
int NextFailureCount(int count, int rerunState) {
    if (count == -1) {
        return 1;
    }
    return count == 1 && rerunState == 2 ? 2 : count;
}

// Keeps one note per kind. If NOTES_FAIL_RF comes first it is kept and returned; a following
// NOTES_FAIL_R2 turns the note into NOTES_FAIL, which later failures leave as it is. A kind
// without an index gets its note back and nothing is stored.
int RecordKindFailure(int kind, int note) {
    const int index = CTOCStateUtil::KindIndex(kind);
    if (index < 0) {
        return note;
    }
    int& kept = CTOCStateUtil::ms_anCalibStatusNotes[static_cast<std::size_t>(index)];
    kept = kept == NOTES_PASS ? note : NOTES_FAIL;
    return kept;
}

} // namespace pass_fail
