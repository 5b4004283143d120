// What the needle wash, the dilution and the standard generation share: the
// progress text on the machine's state and the system error of an
// autosampler step, raised while it fails and cleared when it succeeds.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"

namespace {

CState1* CurrentState(StateMachineID machine) {
    CStateMachine1* stateMachine = CStateMachineController1::GetInstance()->GetStateMachine(machine);
    return stateMachine != nullptr ? stateMachine->GetCurrentState() : nullptr;
}

} // namespace

void CTOCHardwareResource::ShowDetailedMessage(StateMachineID machine, UINT textId) {
    SetDetailedMessage(machine, Text(textId));
}

void CTOCHardwareResource::SetDetailedMessage(StateMachineID machine, const CString& text) {
    if (CState1* state = CurrentState(machine)) {
        state->SetDetailedStateMessage(text);
    }
}

CString CTOCHardwareResource::GetDetailedMessage(StateMachineID machine) {
    const CState1* state = CurrentState(machine);
    return state != nullptr ? state->GetDetailedStateMessage() : CString();
}

int CTOCHardwareResource::ReportSamplerStep(int result, DWORD bit, UINT logText, UINT statusText,
                                            const CString& detail) {
    if (result < 0) {
        CString status;
        status.Format(Text(statusText), detail.GetString());
        RaiseMacroSystemError(Text(logText), status, bit);
    } else {
        ClearMacroSystemError(bit);
    }
    return result;
}
