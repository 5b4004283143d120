// The internal pause (a prompt, a watcher) and the user-scheduled pause taken
// at the end of a replicate. Both run a pause thread while the machine's own
// thread waits in a waiting section, so that the pause thread finds the
// machine stopped at once.
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/state_machine/controller_support.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_machine1.h"

using controller_support::Log;
using controller_support::OnExit;
using controller_support::Text;

namespace {

constexpr UINT kPausedInternallyText = 469;
constexpr UINT kInternalPauseNoThreadText = 2791;
constexpr UINT kScheduledPauseNoThreadText = 2770;

// Runs a pause thread's body; an exception ends the thread with its file.
template <class Body> DWORD GuardedPauseBody(LPCTSTR threadName, LPCTSTR fileBaseName, Body body) {
    // The body's own result is dropped, so the thread ends with 0 whether the body finished or
    // threw.
    try {
        body();
    } catch (...) {
        CCoreInterface::LogExceptionFileGenerate(threadName, fileBaseName, 0, 0, 0);
    }
    return 0;
}

// Waits for the pause thread with the machine's waiting-section flag set.
bool WaitInWaitingSection(int id, const platform::Thread& thread) {
    RunFlags::waitingSection[id].store(true);
    // The guard clears the flag after Wait has given its result, so the flag covers the whole wait
    // and needs no reset on each way out.
    const OnExit leave([id] { RunFlags::waitingSection[id].store(false); });
    return thread.Wait(INFINITE);
}

} // namespace

// Runs on the pause thread while InternalPause waits for it, which keeps the parameter record on
// that caller's stack valid. The controller lock is held from the pause request until the new
// message is in place. Only a null record gives -1; a machine that did not stop still gets the
// message and the result is 0.
int CStateMachineController1::InternalPauseProc(CInternalPauseParams* params) {
    if (params == nullptr) {
        return -1;
    }
    CStateMachineController1* controller = GetInstance();
    CSingleLock lock(&controller->m_lock, TRUE);
    const int id = params->machine;
    CStateMachine1* machine = controller->GetStateMachine(id);
    // Without a live thread there is nothing to stop, so the request and the status change are
    // skipped and just the message is set.
    if (machine != nullptr && controller->IsSlotThreadAlive(id)) {
        RunFlags::internalPauseRequest[id].store(true);
        CString error;
        // The status becomes paused only after the wait reports 0, so a machine that failed to
        // stop is not marked as paused here.
        if (controller->WaitForMachineToStop(id, true, error) == 0) {
            controller->SetStateMachineRunStatus(id, SM_PAUSED);
        }
    }
    Log(_T("CStateMachineController1::InternalPauseProc - SUSPENDING succeeded. Set state message ...\n"));
    if (CState1* state = machine != nullptr ? machine->GetCurrentState() : nullptr) {
        state->SetStateMessage(params->stateMessage, static_cast<MessageType>(params->messageType));
        state->SetDetailedStateMessage(params->detailedMessage);
    }
    CCoreInterface::AddLog(Text(kPausedInternallyText), RUNLOG_INFO, 0);
    lock.Unlock();
    Log(_T("CStateMachineController1::InternalPauseProc - Unlocked ...\n"));
    return 0;
}

// Uses the machine without a null test, since UserScheduledPause has already turned a null pointer
// away. The controller lock stays held through the one-second sleep and the check after it.
int CStateMachineController1::UserScheduledPauseProc(CStateMachine1* machine) {
    CStateMachineController1* controller = GetInstance();
    CSingleLock lock(&controller->m_lock, TRUE);
    CString error;
    controller->PauseStateMachineByID(machine->GetStateMachineID(), error);
    platform::Clock::Sleep(1000);
    // A machine without an active thread counts as stopped, so a run on one machine can be marked
    // paused too. With machine 1 paused and machine 2 inactive the run is marked; with machine 2
    // active and not paused it is not.
    const auto stopped = [controller](int id) {
        return !RunFlags::machineThreadActive[id].load() ||
               controller->GetStateMachine(id)->GetRunStatus() == SM_PAUSED;
    };
    if (stopped(1) && stopped(2)) {
        controller->MarkRunPaused(GetScheduledPauseUser());
    }
    return 0;
}

// Returns 0 once the pause thread has ended, and -1 for an unknown machine, a thread that did not
// start or a failed wait. The pause procedure's own outcome is not reported.
int CStateMachineController1::InternalPause(int id, CString stateMessage, CString detailedMessage,
                                            int messageType, bool restore) {
    CStateMachine1* machine = GetStateMachine(id);
    if (machine == nullptr) {
        return -1;
    }
    CInternalPauseParams params{id, stateMessage, messageType, detailedMessage};
    CState1* state = machine->GetCurrentState();
    // Read before the thread starts, because the thread overwrites these same texts. With no
    // current state, empty texts and the plain text type stand in.
    const CString savedMessage = state != nullptr ? state->GetStateMessage() : CString();
    const MessageType savedType = state != nullptr ? state->GetStateMessageType() : MSG_TYPE_TEXT;
    const CString savedDetail = state != nullptr ? state->GetDetailedStateMessage() : CString();

    // The record is captured by reference, so this function must not return before the thread has
    // ended; the wait below sees to that.
    platform::Thread thread("InternalPauseProc", [&params] {
        return GuardedPauseBody(_T("CStateMachineController1::InternalPauseProc"),
                                _T("InternalPauseThreadException"),
                                [&params] { InternalPauseProc(&params); });
    });
    if (!thread.IsValid()) {
        CCoreInterface::AddLog(Text(kInternalPauseNoThreadText), RUNLOG_ERROR, 0);
        return -1;
    }
    {
        // The lock covers just the storing of the thread object. The member lets Release wait for
        // this thread later, while the wait below uses the local object.
        std::lock_guard threads(m_threadsLock);
        m_pInternalPauseThread = std::make_unique<platform::Thread>(thread);
    }
    const bool ended = WaitInWaitingSection(id, thread);
    // The old message goes back after WaitWhilePaused returns, so the pause text stays up until
    // then. The state is fetched again because the current one may differ from the one read at the
    // start. Without restore the new text is left in place.
    if (restore) {
        WaitWhilePaused(id);
        if (CState1* current = machine->GetCurrentState()) {
            current->SetStateMessage(savedMessage, savedType);
            current->SetDetailedStateMessage(savedDetail);
        }
    }
    return ended ? 0 : -1;
}

// Works like InternalPause, but changes no message and goes through WaitWhilePaused in each case
// where the thread started. The result tells whether the thread ended, not whether the pause took
// hold.
int CStateMachineController1::UserScheduledPause(CStateMachine1* machine) {
    if (machine == nullptr) {
        return -1;
    }
    platform::Thread thread("UserScheduledPauseProc", [machine] {
        return GuardedPauseBody(_T("CStateMachineController1::UserScheduledPauseProc"),
                                _T("UserScheduledPauseThreadException"),
                                [machine] { UserScheduledPauseProc(machine); });
    });
    if (!thread.IsValid()) {
        CCoreInterface::AddLog(Text(kScheduledPauseNoThreadText), RUNLOG_ERROR, 0);
        return -1;
    }
    const bool ended = WaitInWaitingSection(machine->GetStateMachineID(), thread);
    WaitWhilePaused(machine->GetStateMachineID());
    return ended ? 0 : -1;
}
