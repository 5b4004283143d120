// The solids-module standby and the autosampler homing of the states.
#include "analyzer_engine/states/module_standby.h"

#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/peripherals/xy_sampler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/analysis_state.h"
#include "platform/os/clock.h"
#include "shared_types/records/named_config.h"

namespace module_standby {

namespace {

// Puts the solids module into standby and homes the autosampler for the states that share these
// steps. SolidsToStandby raises the state's door flag around each of its two module commands and
// passes one error string through the hardware calls; HomeAutosampler picks the sampler from the
// configuration. A step that fails does not stop the steps after it.
constexpr DWORD kDoorSettleMs = 3000;
constexpr int kStandbyMacro = 1;

// Marks the state as moving the solids module and lets the door watcher
// look again before the module moves.
void WatchDoor(CAnalysisState& state) {
    state.SetDoorClosedRequired(true);
    CStateMachineController1::EnsureSolidDoorStatusIsChecked();
    // Blocks the calling thread for 3000 ms, so the two calls in SolidsToStandby cost at least 6
    // s.
    platform::Clock::Sleep(kDoorSettleMs);
}

} // namespace

int SolidsToStandby(CAnalysisState& state) {
    CString error;
    WatchDoor(state);
    const int result = CTOCHardwareResource::SOLIDSGoToStandBy(error, false);
    state.SetDoorClosedRequired(false);
    DWORD flushMs = 0;
    CTOCHardwareResource::GetSolidsFlushBagTime(flushMs, error);
    // A result of -2 is the timeout; any other result clears the bit that an earlier timeout may
    // have left raised.
    if (CTOCHardwareResource::WaitTillSolidsModuleReady(flushMs, error, false) == -2) {
        CSystemErrorHandler::RaiseExtendedSystemError(
            CString(_T("Solids running Macro command timed-out.")),
            CString(_T("[System Error] The Solids running Macro command timed-out.\nThe current \"Run\" has been "
                       "\"Aborted\".")),
            RUNLOG_ERROR, 1, CTOCHardwareResource::kSolidsMacroTimeoutBit);
    } else {
        CSystemErrorHandler::ClearExtendedSystemError(CTOCHardwareResource::kSolidsMacroTimeoutBit);
    }
    // The flag was dropped after the first command, so the door has to be watched afresh before
    // macro 1 runs.
    WatchDoor(state);
    if (CSolidsModule* module = CSolidsModule::GetInstance(); module != nullptr) {
        module->RunMacroCommands(kStandbyMacro, error);
    }
    state.SetDoorClosedRequired(false);
    // The first command decides the result; neither the wait nor macro 1 changes it.
    return result;
}

void HomeAutosampler(CAnalysisState& state, const TOCConfigStruct& config) {
    CString error;
    state.SetDetailedStateMessage(CAnalysisState::Text(2938));
    if (config.siActvIntroDevice == SI_XYZ_AS) {
        CXYSampler::GetInstance()->Home(error);
    } else if (config.siActvIntroDevice == SI_ROTARY_AS) {
        // The flag goes up before the status check and the homing, and the shared last line takes
        // it down again.
        state.SetAutosamplerInUse(true);
        CStateMachineController1::EnsureRotaryASStatusIsChecked();
        CRotarySampler::GetInstance()->HomeAll(error);
    }
    state.SetAutosamplerInUse(false);
}

} // namespace module_standby
