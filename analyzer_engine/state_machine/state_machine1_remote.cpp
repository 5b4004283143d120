// The remote-start wait: the machine pauses itself internally and a checker
// thread watches the relay input until the input, the operator's Run or
// Abort, or the end of the run releases it.
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "local_records/credentials/builtin_ids.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"
#include "shared_types/records/enums.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// CheckForRemoteStartProc gets the relay number back as bit minus 2, so these two values and that
// subtraction must change together.
constexpr int kRelay1InputBit = 3;
constexpr int kRelay2InputBit = 4;
constexpr UINT kRemoteStartFailedText = 2058;

void Log(const CString& text) {
    CStateMachineController1::WriteToDebugFile(text);
}

// The format must hold exactly one %d, which receives the relay number.
void LogRelay(const char16_t* format, int relay) {
    CString line;
    line.Format(format, relay);
    Log(line);
}

// Signals the remote-start event when the checker leaves, whichever way.
class SignalOnExit {
public:
    // Only a reference is kept, so the event must outlive this object.
    explicit SignalOnExit(platform::Event& event) : m_event(event) {}
    ~SignalOnExit() { m_event.Set(); }
    SignalOnExit(const SignalOnExit&) = delete;
    SignalOnExit& operator=(const SignalOnExit&) = delete;

private:
    platform::Event& m_event;
};

} // namespace

// Returns 1 when no wait is needed, 0 once the checker has signalled, and -1 for an unknown relay,
// a thread that cannot be created or a failed wait. The 0 does not tell what ended the wait; the
// cause is only logged by the checker.
int CStateMachine1::WaitForRemoteStart(bool inputEnabled, int inputFrequency, int point, int inputPurpose,
                                       int relay) {
    LogRelay(
        u"CStateMachine1::WaitForRemoteStart - Checking whether waiting is necessary for Relay %d ... \n",
        relay);
    // All three conditions must hold for a wait. They are tested before the relay number, so an
    // unknown relay on a disabled input gives 1, not -1.
    if (!inputEnabled || inputPurpose != RELAY_REMOTE_START || inputFrequency != point) {
        LogRelay(u"CStateMachine1::WaitForRemoteStart - Do NOT wait for Relay %d\n", relay);
        return 1;
    }
    LogRelay(u"CStateMachine1::WaitForRemoteStart - Need to wait for Relay %d\n", relay);
    if (relay != 1 && relay != 2) {
        return -1;
    }
    // Stored before the checker is resumed, because the checker loads the bit as it starts. Relay
    // 1 gives bit 3 and relay 2 gives bit 4.
    m_nRemoteStartInput.store(relay == 1 ? kRelay1InputBit : kRelay2InputBit);
    platform::Thread checker(
        "CStateMachine1::CheckForRemoteStartProc", [this] { return CheckForRemoteStartProc(); },
        platform::ThreadStart::Suspended);
    if (!checker.IsValid()) {
        // Without the checker nobody would watch the input: the run does not
        // go on as if the start had come.
        LogRelay(u"CStateMachine1::WaitForRemoteStart - FAILED to schedule thread for Relay %d ...\n", relay);
        CCoreInterface::AddLog(TOCGenUtil::LoadStringW(kRemoteStartFailedText), RUNLOG_ERROR, 0);
        return -1;
    }
    LogRelay(
        u"CStateMachine1::WaitForRemoteStart - Thread successfully scheduled. Waiting for Relay %d ...\n",
        relay);
    // The checker was created suspended so that this reset comes first. If it already ran, it
    // could signal before the reset, the signal would be lost and the endless wait below would not
    // return.
    m_remoteStartEvent.Reset();
    checker.Resume();
    const bool signalled = m_remoteStartEvent.Wait(INFINITE);
    LogRelay(u"CStateMachine1::WaitForRemoteStart - Wait ENDS for Relay %d ...\n", relay);
    // The signal is sent from a destructor while the checker is still on its way out. Joining it
    // here lets the thread finish before the local thread object goes out of scope.
    checker.Wait(INFINITE);
    return signalled ? 0 : -1;
}

// Runs on the checker thread: it pauses the machine, shows the waiting texts, polls for a reason
// to stop and puts the old texts back. It returns 0 after a completed wait, 1 on a failed pause or
// an exception; WaitForRemoteStart does not read this value.
DWORD CStateMachine1::CheckForRemoteStartProc() {
    // Declared outside the try block so that it lives until the function returns. After an
    // exception the waiting thread is therefore released only when the report has been written.
    SignalOnExit signal(m_remoteStartEvent);
    try {
        const int inputBit = m_nRemoteStartInput.load();
        const int relay = inputBit - 2;
        CString line;
        line.Format(_T("[THREAD] CStateMachine1::CheckForRemoteStartProc\t{ThreadID - [%08x]}\n"),
                    platform::CurrentThreadId());
        Log(line);
        CState1* state = GetCurrentState();
        // The texts are saved before the pause, since both the pause and the lines after it can
        // change what the state shows.
        const CString savedMessage = state->GetStateMessage();
        const CString savedDetail = state->GetDetailedStateMessage();
        CStateMachineController1* controller = CStateMachineController1::GetInstance();
        if (controller->InternalPause(m_nStateMachineID, CString(), CString(), MSG_TYPE_FLASH_WARNING,
                                      false) < 0) {
            CCoreInterface::AddLog(TOCGenUtil::LoadStringW(kRemoteStartFailedText), RUNLOG_ERROR, 0);
            return 1;
        }
        // The state is fetched again after the pause call, and this same pointer gets the saved
        // texts back at the end, even if the current state changes during the polling.
        state = GetCurrentState();
        state->SetStateMessage(TOCGenUtil::LoadStringW(288), MSG_TYPE_FLASH_WARNING);
        state->SetDetailedStateMessage(TOCGenUtil::LoadStringW(1928));
        CHardware* board = CHardware::GetInstance();
        // A failed read counts as "not triggered": only a read 0 starts.
        BOOL input = TRUE;
        board->GetIORegisterBit(0, inputBit, input);
        for (;;) {
            const int status = GetRunStatus();
            // The run status is tested before the input, so when the operator has already resumed
            // or aborted, a relay that triggers at the same time causes no second resume.
            if (status == SM_RUNNING || status == SM_ABORTING || status == SM_IDLE) {
                LogRelay(u"CStateMachine1::CheckForRemoteStartProc - Wait ends for Relay %d; Cause: User "
                         u"Intervention "
                         u"(RUN/ABORT)\n",
                         relay);
                break;
            }
            if (!input) {
                LogRelay(
                    u"CStateMachine1::CheckForRemoteStartProc - Wait ends for Relay %d; Cause: Relay got "
                    u"triggered....\n",
                    relay);
                CString error;
                // The relay does not change the run status by itself, so this exit has to lift the
                // pause. It acts under the engine's built-in id, and the returned error text is
                // not used.
                controller->ResumeStateMachine(builtin_ids::EngineId(), error, CString());
                break;
            }
            // Covers an abort request that the state already carries while the run status does not
            // yet read aborting. The current state is asked afresh on each pass.
            if (GetCurrentState()->IsAbortRequested()) {
                LogRelay(u"CStateMachine1::CheckForRemoteStartProc - Wait ends for Relay %d; Cause: ABORT "
                         u"pressed....\n",
                         relay);
                break;
            }
            // The input is sampled about twice a second, not latched. A contact that closes 100 ms
            // after one read and opens 300 ms later is not seen, so the signal must last longer
            // than one period.
            platform::Clock::Sleep(500);
            input = TRUE;
            board->GetIORegisterBit(0, inputBit, input);
        }
        LogRelay(u"CStateMachine1::CheckForRemoteStartProc - Proc Ends for Relay %d\n", relay);
        // Reached from each exit of the loop. The message type is not saved, so the old text comes
        // back as plain text and the flashing ends.
        state->SetStateMessage(savedMessage, MSG_TYPE_TEXT);
        state->SetDetailedStateMessage(savedDetail);
        return 0;
    } catch (...) {
        // Reported below; the event is signalled all the same.
    }
    CCoreInterface::LogExceptionFileGenerate(CString(_T("CStateMachine1::CheckForRemoteStartProc")),
                                             CString(_T("CheckForRemoteStartThreadException")), 0, 0, 0);
    return 1;
}
