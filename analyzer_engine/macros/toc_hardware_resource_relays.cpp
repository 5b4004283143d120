// The run's events on the output relays: a result or an end of a step maps to
// a relay purpose, the relay handler switches the relays of that purpose, and
// the action configured on the relays that switched (go on, hold the machine
// for the operator, abort the run) is carried out here.
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/output_relays_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/named_config.h"

namespace {

constexpr UINT kWaitingTitleText = 288;

// The at-line autosampler reports its QC rows on the purposes of its own.
bool AtLinePurpose(SmplType type, RelayPurpose& purpose) {
    switch (type) {
    case SMPL_TYPE_QC1:
        purpose = RELAY_ATLINE_1;
        return true;
    case SMPL_TYPE_QC2:
        purpose = RELAY_ATLINE_2;
        return true;
    case SMPL_TYPE_QC3:
        purpose = RELAY_ATLINE_3;
        return true;
    case SMPL_TYPE_QC4:
        purpose = RELAY_ATLINE_4;
        return true;
    default:
        return false;
    }
}

bool ConcentrationPurpose(int kind, RelayPurpose& purpose) {
    switch (kind) {
    case 1:
        purpose = RELAY_CONC_TIC;
        return true;
    case 2:
        purpose = RELAY_CONC_TOC;
        return true;
    case 4:
        purpose = RELAY_CONC_TC;
        return true;
    case 8:
        purpose = RELAY_CONC_POC;
        return true;
    case 16:
        purpose = RELAY_CONC_TNB;
        return true;
    default:
        return false;
    }
}

// End events go on by themselves and the pass/fail checks hold the run
// themselves: their relays switch but carry out no action here.
bool SwitchOnly(RelayPurpose purpose) {
    switch (purpose) {
    case RELAY_END_OF_SEQUENCE:
    case RELAY_END_OF_SAMPLE:
    case RELAY_END_OF_REPLICATE:
    case RELAY_FAIL_CK_STD:
    case RELAY_FAIL_QC:
    case RELAY_FAIL_CALIBRATION:
        return true;
    default:
        return false;
    }
}

} // namespace

int CTOCHardwareResource::HandleRelays(StateMachineID machine, CTOCActiveSequenceRow* row, int kind,
                                       float value, int frequency, CString text) {
    RelayPurpose purpose = RELAY_NOT_SELECTED;
    if (GetActiveSampleIntroDevice() == SI_ATLINE_AS) {
        if (row == nullptr || !AtLinePurpose(row->smplType, purpose)) {
            return -1;
        }
    } else if (!ConcentrationPurpose(kind, purpose)) {
        return -1;
    }
    const TOCConfigStruct* config = GetActiveConfig();
    if (config == nullptr || frequency != config->outputFrequencyOutput) {
        return 1;
    }
    return HandleRelayPurpose(machine, purpose, value, text);
}

int CTOCHardwareResource::HandleRelayPurposeWithMessage(StateMachineID machine, RelayPurpose purpose,
                                                        float value, int textId) {
    const CString message = textId == -1 ? CString() : Text(static_cast<UINT>(textId));
    return HandleRelayPurpose(machine, purpose, value, message);
}

int CTOCHardwareResource::HandleRelayPurpose(StateMachineID machine, RelayPurpose purpose, float value,
                                             CString message) {
    int action = ACTION_NOT_SELECTED;
    CString error;
    const int result = COutputRelaysHandler::HandlePurpose(purpose, value, action, error);
    if (result < 0) {
        CCoreInterface::AddLog(error, RUNLOG_ERROR, 0);
        return result;
    }
    if (GetActiveSampleIntroDevice() == SI_ATLINE_AS || SwitchOnly(purpose)) {
        return result;
    }
    return PerformRelayAction(machine, static_cast<RelayAction>(action), message);
}

int CTOCHardwareResource::PerformRelayAction(StateMachineID machine, RelayAction action, CString message) {
    CStateMachineController1* controller = CStateMachineController1::GetInstance();
    if (controller == nullptr) {
        return -1;
    }
    switch (action) {
    case ACTION_CONTINUE:
        return 0;
    case ACTION_PROMPT: {
        CHardware::GetInstance()->SetSpeakerState(SPEAKER_BLEEP_5SEC);
        const int paused = controller->InternalPause(machine, Text(kWaitingTitleText), message, 3, true);
        CHardware::GetInstance()->SetSpeakerState(SPEAKER_OFF);
        return paused;
    }
    case ACTION_ABORT: {
        CHardware::GetInstance()->SetSpeakerState(SPEAKER_BLEEP_5SEC);
        CString error;
        const int aborted = controller->AbortStateMachine(GetCoreUserID(), error, CString());
        if (aborted < 0) {
            CCoreInterface::AddLog(error, RUNLOG_ERROR, 0);
        }
        return aborted;
    }
    default:
        return 1;
    }
}

int CTOCHardwareResource::ResetAlarmRelays(int moment) {
    const TOCConfigStruct* config = GetActiveConfig();
    // "User acknowledgement only" (1) is never a moment: those relays stay
    // on until the operator resets the alarms.
    if (config == nullptr || moment == RESET_USER_ACK_ONLY) {
        return 0;
    }
    int result = 0;
    CString error;
    if (config->ResetBuiltInAlarmsAfter == moment) {
        result = COutputRelaysHandler::GetInstance()->ResetBuiltInOutputRelay(error);
    }
    if (config->ResetExpansionAlarmsAfter == moment) {
        result = COutputRelaysHandler::GetInstance()->ResetExpansionOutputRelay(error);
    }
    return result;
}
