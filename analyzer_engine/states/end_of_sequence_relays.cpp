// The end-of-sequence relay signal.
#include "analyzer_engine/states/end_of_sequence_relays.h"

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/analysis_state.h"
#include "shared_types/records/named_config.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace end_of_sequence_relays {

namespace {

// Switches the end-of-sequence relays, holds them for the configured delay and resets them,
// blocking the calling state meanwhile. A pause holds up the reset and then the return.
constexpr int kEndOfSequenceMoment = 4;

bool IsEndOfSequenceRelay(BOOL enabled, RelayPurpose purpose) {
    return enabled && purpose == RELAY_END_OF_SEQUENCE;
}

} // namespace

int Signal(CAnalysisState& state, const char* logPrefix, bool held) {
    const CString prefix(logPrefix);
    const int result = CTOCHardwareResource::HandleRelayPurposeWithMessage(state.GetStateMachine()->GetStateMachineID(),
                                                                           RELAY_END_OF_SEQUENCE, 0.0f, -1);
    CAnalysisState::Log(prefix + _T(" - Alarms has been set\n"));
    if (!CAnalysisState::HasActiveConfig()) {
        return -1;
    }
    const TOCConfigStruct config = CAnalysisState::ActiveConfig();
    // Widened before the multiplication so that seconds to milliseconds cannot overflow an int: a
    // setting of 30 gives 30000.
    const long long delayMs = static_cast<long long>(CTOCQ750IniConfig::GetInstance()->DelayBetweenAlarmsSetAndReSet) *
                              1000;
    // The delay applies only if internal relay 1 or 2 is enabled for this purpose; otherwise the
    // reset follows without it.
    if ((IsEndOfSequenceRelay(config.bBuiltInOutputInternalRelay1, config.BuiltInOutputInternalRelay1Purpose) ||
         IsEndOfSequenceRelay(config.bBuiltInOutputInternalRelay2, config.BuiltInOutputInternalRelay2Purpose)) &&
        delayMs > 0) {
        if (held) {
            RunFlags::waitingSection[state.GetStateMachine()->GetStateMachineID()].store(true);
        }
        // The wait's result is not tested here, so that an abort still clears the held mark and
        // reaches the relay reset. The abort is reported only after that, by the check below the
        // reset.
        state.WaitWithAbortCheck(static_cast<DWORD>(delayMs));
        if (held) {
            RunFlags::waitingSection[state.GetStateMachine()->GetStateMachineID()].store(false);
        }
    }
    CStateMachineController1::WaitWhilePaused(state.GetStateMachine()->GetStateMachineID());
    CTOCHardwareResource::ResetAlarmRelays(kEndOfSequenceMoment);
    if (state.IsAbortRequested()) {
        return -1;
    }
    CStateMachineController1::WaitWhilePaused(state.GetStateMachine()->GetStateMachineID());
    CAnalysisState::Log(prefix + _T(" - Alarms has been re-set\n"));
    // The outcome of the first switching, kept until now so that a failure there does not skip the
    // delay or the reset.
    return result;
}

} // namespace end_of_sequence_relays
