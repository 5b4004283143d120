// The pause point at which a machine's thread stops, and the pause and
// resume of one machine built on it. A pause is a request the machine's own
// thread honours at its next pause point; the requester waits until the
// machine is held there or sits in a waiting section.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/state_machine/controller_support.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "platform/os/hosting_settings.h"

using controller_support::Log;
using controller_support::Text;

namespace {

constexpr DWORD kPollMs = 500;
constexpr DWORD kPeripheralsWaitMs = 60000;
constexpr UINT kInvalidMachineText = 2804;
constexpr UINT kNonPausableText = 2323;
constexpr UINT kNotRunningText = 2158;
constexpr UINT kAbortingText = 2245;
constexpr UINT kIdleText = 2246;
constexpr UINT kNotRespondingText = 2225;

bool IsPauseRequested(int id) {
    return RunFlags::userPauseRequest[id].load() || RunFlags::internalPauseRequest[id].load();
}

} // namespace

void CStateMachineController1::WaitWhilePaused(int id) {
    if (!RunFlags::IsMachineId(id) || !IsPauseRequested(id)) {
        return;
    }
    RunFlags::held[id].store(true);
    while (IsPauseRequested(id) && !RunFlags::systemAbort.load()) {
        platform::Clock::Sleep(kPollMs);
    }
    RunFlags::held[id].store(false);
}

DWORD CStateMachineController1::PausePointWaitLimit() {
    return platform::ReadHostingDword(kPausePointWaitLimitSetting, kDefaultPausePointWaitLimitMs);
}

int CStateMachineController1::WaitForMachineToStop(int id, bool internal, CString& error) {
    const DWORD start = platform::Clock::GetTickCount();
    const DWORD limit = PausePointWaitLimit();
    for (;;) {
        if (RunFlags::held[id].load() || RunFlags::waitingSection[id].load()) {
            return 0;
        }
        // A machine that is aborting, has ended, or does not answer will
        // never reach its pause point: give up rather than hold run control.
        UINT reason = 0;
        if (RunFlags::systemAbort.load()) {
            reason = kAbortingText;
        } else if (!RunFlags::machineThreadActive[id].load() ||
                   GetStateMachine(id)->GetRunStatus() == SM_IDLE) {
            reason = kIdleText;
        } else if (platform::Clock::GetTickCount() - start >= limit) {
            reason = kNotRespondingText;
        }
        if (reason != 0) {
            (internal ? RunFlags::internalPauseRequest : RunFlags::userPauseRequest)[id].store(false);
            error = Text(reason);
            Log(_T("[PauseStateMachineByID] SM %d did not reach a pause point: %s\n"), id, error);
            return -1;
        }
        platform::Clock::Sleep(kPollMs);
    }
}

int CStateMachineController1::PauseStateMachineByID(int id, CString& error) {
    if (id == 0 || id == 3) {
        return -1;
    }
    if (!RunFlags::IsMachineId(id)) {
        error = Text(kInvalidMachineText);
        return -1;
    }
    if (!RunFlags::machineThreadActive[id].load()) {
        return 0;
    }
    CState1* state = GetStateMachine(id)->GetCurrentState();
    if (state == nullptr) {
        return 0;
    }
    Log(_T("[PauseStateMachineByID] SM %d being attempted to be paused. State [%s] - Dtld Msg [%s]\n"), id,
        state->GetStateMessage(), state->GetDetailedStateMessage());
    if (!state->IsPausable()) {
        Log(_T("[PauseStateMachineByID] SM %d cannot be pauses since in NON-PAUSABLE state. State [%s] - ")
            _T("Dtld Msg ")
            _T("[%s]\n"),
            id, state->GetStateMessage(), state->GetDetailedStateMessage());
        error = Text(kNonPausableText);
        return 9999;
    }
    if (CTOCHardwareResource::ReadyAllPeripherals(kPeripheralsWaitMs, error) < 0) {
        return -1;
    }
    if (!IsSlotThreadAlive(id)) {
        error = Text(kNotRunningText);
        return -2;
    }
    state = GetStateMachine(id)->GetCurrentState();
    Log(_T("[PauseStateMachineByID] SM %d acquring the Hardware Lock. State [%s] - Dtld Msg [%s]\n"), id,
        state->GetStateMessage(), state->GetDetailedStateMessage());
    RunFlags::userPauseRequest[id].store(true);
    if (WaitForMachineToStop(id, false, error) != 0) {
        return -1;
    }
    SetStateMachineRunStatus(id, SM_PAUSED);
    return 0;
}

int CStateMachineController1::ResumeStateMachineByID(int id, CString& error) {
    Log(_T("[CStateMachineController1::ResumeStateMachineByID] - Resuming SM_%d ...\n"), id);
    if (id == 0 || id == 3) {
        return -1;
    }
    if (!RunFlags::IsMachineId(id)) {
        error = Text(kInvalidMachineText);
        return -1;
    }
    if (!RunFlags::machineThreadActive[id].load()) {
        return 0;
    }
    if (GetStateMachine(id)->GetRunStatus() != SM_PAUSED) {
        error.Empty();
        return 0;
    }
    // One call clears one request: the user's first.
    if (!RunFlags::userPauseRequest[id].exchange(false)) {
        RunFlags::internalPauseRequest[id].store(false);
    }
    platform::Clock::Sleep(1000);
    // Only a machine still paused runs on: one that left its run during the
    // second (a machine shown paused while it waited for the other) stays
    // idle, where "running" would count a run as going on after its end.
    if (!RunFlags::held[id].load()) {
        GetStateMachine(id)->ResumeRunStatus();
    }
    return 0;
}

int CStateMachineController1::ResumeAllStateMachinesUnconditionally(CString& /*error*/) {
    for (int id = 1; id <= 2; ++id) {
        if (id == 2) {
            Log(_T("[CStateMachineController1::ResumeAllStateMachinesUnconditionally] - FOR SM2....\n"));
        }
        if (!RunFlags::machineThreadActive[id].load()) {
            continue;
        }
        RunFlags::internalPauseRequest[id].store(false);
        RunFlags::userPauseRequest[id].store(false);
        Log(_T("[CStateMachineController1::ResumeAllStateMachinesUnconditionally] - Resumed ")
            _T("SM%d....ResumeStatus = %d\n"),
            id, 0);
        GetStateMachine(id)->ResumeRunStatus();
    }
    Log(_T("[CStateMachineController1::ResumeAllStateMachinesUnconditionally] - Ends....\n"));
    return 0;
}
