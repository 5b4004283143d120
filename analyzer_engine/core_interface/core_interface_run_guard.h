#pragma once

// The check of the commands that may not change what a run is using.
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "platform/core/cstring.h"

namespace core_run_guard {

enum class RunState { NoController, Idle, Active };

// Active while a state machine runs or aborts, or a run is paused with its
// thread alive. Without a controller the error text is emptied.
inline RunState Query(CString& error) {
    if (CStateMachineController1::GetInstance() == nullptr) {
        error.Empty();
        return RunState::NoController;
    }
    const int running = CStateMachineController1::IsStateMachineRunning();
    return running == 1 || running == 2 ? RunState::Active : RunState::Idle;
}

} // namespace core_run_guard
