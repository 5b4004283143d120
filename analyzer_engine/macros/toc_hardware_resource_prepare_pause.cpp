/*
 * Hands the shared syringe over while the operator works. The current state's messages are saved
 * first, then the common-resource lock is released and the machine is paused with the speaker
 * bleeping. Once the operator has resumed it, the lock is taken again and the saved messages are
 * put back. The caller is expected to hold the lock on entry, and holds it again on return.
 */
#include "analyzer_engine/macros/toc_hardware_resource_prepare_pause.h"

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"

namespace {

constexpr UINT kWaitingText = 288;
constexpr int kPromptMessageType = 3;

CState1* CurrentState(StateMachineID machine) {
    CStateMachine1* stateMachine = CStateMachineController1::GetInstance()->GetStateMachine(machine);
    return stateMachine != nullptr ? stateMachine->GetCurrentState() : nullptr;
}

} // namespace

namespace prepare_steps {

void OperatorPause(StateMachineID machine, const CString& prompt, const CString& releasing,
                   const CString& resuming) {
    using HR = CTOCHardwareResource;
    CStateMachineController1* controller = CStateMachineController1::GetInstance();
    // With no current state, empty texts and MSG_TYPE_TEXT are saved instead.
    const CState1* before = CurrentState(machine);
    const CString message = before != nullptr ? before->GetStateMessage() : CString();
    const MessageType type = before != nullptr ? before->GetStateMessageType() : MSG_TYPE_TEXT;
    const CString detail = before != nullptr ? before->GetDetailedStateMessage() : CString();
    HR::WriteDebugLine(releasing);
    CStateMachineController1::ReleaseLockForCommonResource(machine);
    CHardware::GetInstance()->SetSpeakerState(SPEAKER_BLEEP_BLEEP_5SEC);
    controller->InternalPause(machine, HR::Text(kWaitingText), prompt, kPromptMessageType, true);
    CHardware::GetInstance()->SetSpeakerState(SPEAKER_OFF);
    CStateMachineController1::WaitWhilePaused(machine);
    HR::WriteDebugLine(resuming);
    {
        const HR::PausableWait waiting(machine);
        CStateMachineController1::WaitAndAcquireLockForCommonResource(machine);
        // Looked up anew, because `before` may no longer be the current state after so long a
        // wait.
        if (CState1* state = CurrentState(machine)) {
            state->SetStateMessage(message, type);
            state->SetDetailedStateMessage(detail);
        }
    }
    // Holds the machine here if a pause began during the wait for the lock.
    CStateMachineController1::WaitWhilePaused(machine);
}

} // namespace prepare_steps
