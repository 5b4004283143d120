// The complete solids-module macros: standby, gas saver, cup conditioning
// and the combustion of a solids sample, built from the module's waits,
// loader moves and bag flushes.
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/macros/toc_hardware_resource_prepare_pause.h"
#include "analyzer_engine/macros/toc_hardware_resource_solids_steps.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "platform/os/clock.h"
#include "shared_types/records/sample_intro_settings.h"

namespace {

using HR = CTOCHardwareResource;
using namespace solids_steps;

constexpr DWORD kStepMs = 1000;
constexpr DWORD kDoorSettleMs = 3000;
constexpr DWORD kNoBlockConditioningMs = 30000;
constexpr UINT kStartPromptText = 4091;
constexpr UINT kCombustText = 4096;
constexpr UINT kFurnaceWaitText = 4098;
// The same two ids TextsOf gives the furnace timeout, so a change to these texts shows up for both
// errors.
constexpr UINT kFurnaceSetFailedLogText = 4104;
constexpr UINT kFurnaceSetFailedMessageText = 4105;

int SetFurnace(int celsius, CString& error) {
    CSolidsModule* module = CSolidsModule::GetInstance();
    return module != nullptr ? module->SetTCFurnaceTemp(celsius, error) : -1;
}

// Null for a machine outside the two real ones, and when no state is current; callers then skip
// the door guard or the message.
CState1* CurrentState(StateMachineID machine) {
    if (machine != SM_FIRST && machine != SM_SECOND) {
        return nullptr;
    }
    CStateMachine1* stateMachine = CStateMachineController1::GetInstance()->GetStateMachine(machine);
    return stateMachine != nullptr ? stateMachine->GetCurrentState() : nullptr;
}

// A loader move guarded by the sample door: while it runs, the door
// watcher pauses the machine when the door opens.
int DoorGuardedMove(StateMachineID machine, int command, CString& error) {
    // No guard when solids is not the active intro device or no state is found; the loader then
    // moves just the same.
    CState1* state = HR::GetActiveSampleIntroDevice() == SI_SOLIDS ? CurrentState(machine) : nullptr;
    if (state != nullptr) {
        // The requirement is set before the check is started, and the loader waits three seconds
        // more, so the guard is in place when the move begins.
        state->SetDoorClosedRequired(true);
        CStateMachineController1::EnsureSolidDoorStatusIsChecked();
        platform::Clock::Sleep(kDoorSettleMs);
    }
    const int result = HR::SOLIDSMoveLoader(command, error);
    // SOLIDSMoveLoader also returns here after an abort, so the requirement does not outlive the
    // move.
    if (state != nullptr) {
        state->SetDoorClosedRequired(false);
    }
    return result;
}

// The operator starts the sample processing; meanwhile the syringe is left
// to the other machine.
void OperatorPause(StateMachineID machine) {
    const CString prompt = HR::Text(kStartPromptText);
    CString releasing;
    releasing.Format(_T("[CTOCHardwareResource::SolidsPrepSample] - Solids Pause necessary [%s] .SM %d will ")
                         _T("release the LockForCommonResource\n"),
                     prompt.GetString(), static_cast<int>(machine));
    CString resuming;
    resuming.Format(_T("[CTOCHardwareResource::SolidsPrepSample] - User Confirmed to continue... [%s] .SM %d ")
                        _T("will attempt to acquire the LockForCommonResource\n"),
                    prompt.GetString(), static_cast<int>(machine));
    prepare_steps::OperatorPause(machine, prompt, releasing, resuming);
}

void ShowDetail(StateMachineID machine, UINT text) {
    if (CState1* state = CurrentState(machine)) {
        state->SetDetailedStateMessage(HR::Text(text));
    }
}

// The steps of SolidsPrepSample after the operator's start; false when the
// abort flag ended them (the macro returns 0), `result` the outcome.
bool HeatLoadAndCombust(int furnaceC, DWORD combustMs, DWORD flushMs, StateMachineID machine, CString& error,
                        int& result) {
    // Each stage runs only if the one before gave 0. True with a non-zero result means a stage
    // failed and `result` holds its outcome; the caller then still writes its closing marker.
    result = SetFurnace(furnaceC, error);
    // Raised here rather than through ReportSolidsStep, which would use the default texts for this
    // bit.
    if (result < 0) {
        error = HR::Text(kFurnaceSetFailedLogText);
        CSystemErrorHandler::RaiseExtendedSystemError(error, HR::Text(kFurnaceSetFailedMessageText), RUNLOG_ERROR,
                                                      0, HR::kSolidsFurnaceSetBit);
    } else {
        CSystemErrorHandler::ClearExtendedSystemError(HR::kSolidsFurnaceSetBit);
    }
    if (HR::IsSystemAbort()) {
        return false;
    }
    if (result != 0) {
        return true;
    }
    ShowDetail(machine, kFurnaceWaitText);
    result = HR::WaitTillSolidsFurnaceTemp(furnaceC, error);
    HR::ReportSolidsStep(result == -2, HR::kSolidsFurnaceTimeoutBit, error);
    if (HR::IsSystemAbort()) {
        return false;
    }
    if (result != 0) {
        return true;
    }
    // The bag flush started before the pause must be over.
    result = HR::WaitTillSolidsModuleReady(flushMs, error, true);
    HR::ReportSolidsStep(result == -2, HR::kSolidsMacroTimeoutBit, error);
    if (HR::IsSystemAbort()) {
        return false;
    }
    // Output 1 goes on before the loader moves to the reactor, and goes off only after the
    // combustion time.
    if (result == 0) {
        result = SetOutputs(error, 1, 0, 0, 0, 1, 0);
    }
    HR::ReportSolidsStep(result < 0, HR::kSolidsOutputsBit, error);
    if (HR::IsSystemAbort()) {
        return false;
    }
    if (result != 0) {
        return true;
    }
    // Returns once the loader has stopped, so the combustion time below does not include the
    // travel.
    result = DoorGuardedMove(machine, kLoaderReactor, error);
    if (HR::IsSystemAbort()) {
        return false;
    }
    if (result != 0) {
        return true;
    }
    ShowDetail(machine, kCombustText);
    HR::SleepUnlessAborted(combustMs, kStepMs);
    // There is no abort check between the hold and this write, so an abort during combustion still
    // sends the outputs back to the resting pattern.
    result = SetOutputs(error, 0, 0, 0, 0, 1, 0);
    HR::ReportSolidsStep(result < 0, HR::kSolidsOutputsBit, error);
    HR::SleepUnlessAborted(kStepMs, kStepMs);
    return true;
}

} // namespace

// A failing step raises its error and the sequence goes on, so the loader, furnace and outputs are
// each tried. Only an abort stops it early, and only when abortable is set. The result is that of
// the last wait alone.
int CTOCHardwareResource::SOLIDSGoToStandBy(CString& error, bool abortable) {
    Marker(_T("SOLIDSGoToStandBy"), _T("BEGINS"));
    const int standbyC = ReadSolidsTimes().nStandbyTemp;
    auto aborted = [abortable] { return abortable && IsSystemAbort(); };
    if (aborted()) {
        return 0;
    }
    const DWORD timeoutMs = LoaderTimeoutMs();
    int result = WaitTillSolidsLoaderStopped(timeoutMs, error, abortable);
    ReportSolidsStep(result == -2, kSolidsLoaderTimeoutBit, error);
    if (aborted()) {
        return 0;
    }
    CSolidsModule* module = CSolidsModule::GetInstance();
    // Sent directly because SOLIDSMoveLoader would react to an abort even when abortable is false.
    // The move is not waited for here but at the end, while furnace and outputs are set.
    ReportSolidsStep((module != nullptr ? module->SetLoaderCommand(kLoaderHome, error) : -1) < 0,
                     kSolidsLoaderCommandBit, error);
    if (aborted()) {
        return 0;
    }
    ReportSolidsStep(SetFurnace(standbyC, error) < 0, kSolidsFurnaceSetBit, error);
    if (aborted()) {
        return 0;
    }
    ReportSolidsStep(SetOutputs(error, 0, 0, 0, 0, 1, 0) < 0, kSolidsOutputsBit, error);
    if (aborted()) {
        return 0;
    }
    if (abortable) {
        SleepUnlessAborted(kStepMs, kStepMs);
    } else {
        // Not to be cut short: the start-up activity runs it to its end.
        platform::Clock::Sleep(kStepMs);
    }
    if (aborted()) {
        return 0;
    }
    result = WaitTillSolidsLoaderStopped(timeoutMs, error, abortable);
    ReportSolidsStep(result == -2, kSolidsLoaderTimeoutBit, error);
    if (aborted()) {
        return 0;
    }
    Marker(_T("SOLIDSGoToStandBy"), _T("ENDS"));
    return result;
}

// Unlike standby, this waits out a module macro as well, brings the loader home before anything is
// switched off, and can be aborted at each step.
int CTOCHardwareResource::SOLIDSGoToGasSaver(CString& error) {
    Marker(_T("SOLIDSGoToGasSaver"), _T("BEGINS"));
    if (IsSystemAbort()) {
        return 0;
    }
    const DWORD timeoutMs = LoaderTimeoutMs();
    // State 2 counts as busy here, so a bag flush still running in the module is given until the
    // loader timeout to end.
    int result = WaitTillSolidsModuleIdle(timeoutMs, error);
    ReportSolidsStep(result == -2, kSolidsLoaderTimeoutBit, error);
    if (IsSystemAbort()) {
        return 0;
    }
    SOLIDSMoveLoader(kLoaderHome, error);
    if (IsSystemAbort()) {
        return 0;
    }
    ReportSolidsStep(SetFurnace(0, error) < 0, kSolidsFurnaceSetBit, error);
    if (IsSystemAbort()) {
        return 0;
    }
    // Output 5 goes off too, which standby keeps on.
    ReportSolidsStep(SetOutputs(error, 0, 0, 0, 0, 0, 0) < 0, kSolidsOutputsBit, error);
    if (IsSystemAbort()) {
        return 0;
    }
    SleepUnlessAborted(kStepMs, kStepMs);
    if (IsSystemAbort()) {
        return 0;
    }
    result = WaitTillSolidsLoaderStopped(timeoutMs, error, true);
    ReportSolidsStep(result == -2, kSolidsLoaderTimeoutBit, error);
    Marker(_T("SOLIDSGoToGasSaver"), _T("ENDS"));
    return result;
}

int CTOCHardwareResource::SolidsConditionCup(CString& error) {
    Marker(_T("SolidsConditionCup"), _T("BEGINS"));
    // The standby temperature may come from an earlier read; the conditioning time is not among
    // the kept copies and falls back to a fixed 30 seconds.
    const SolidsTimes times = ReadSolidsTimes();
    CString ignored;
    const auto* block = dynamic_cast<const CTOCCnfgSolids*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgSolids, ignored));
    const LONGLONG seconds = block != nullptr ? block->ctsCupConditioningTime.GetTotalSeconds() : 0;
    // The bound keeps the product within 32 bits: 90 s gives 90000 ms, 4294966 s gives 4294966000.
    // Zero, negative or longer times give no hold, unlike a missing block.
    const DWORD conditioningMs = block == nullptr ? kNoBlockConditioningMs
                                 : seconds > 0 && seconds < 4294967 ? static_cast<DWORD>(seconds * 1000)
                                                                    : 0;
    if (IsSystemAbort()) {
        return 0;
    }
    int result = -1;
    if (CSolidsModule::GetInstance() != nullptr) {
        ReportSolidsStep(SetFurnace(times.nStandbyTemp, error) < 0, kSolidsFurnaceSetBit, error);
        if (IsSystemAbort()) {
            return 0;
        }
        result = WaitTillSolidsFurnaceTemp(times.nStandbyTemp, error);
        ReportSolidsStep(result == -2, kSolidsFurnaceTimeoutBit, error);
    }
    if (IsSystemAbort()) {
        return 0;
    }
    // Only a furnace inside its window gets the outputs set; otherwise they stay as they were.
    if (result == 0) {
        ReportSolidsStep(SetOutputs(error, 0, 0, 0, 0, 1, 0) < 0, kSolidsOutputsBit, error);
        if (IsSystemAbort()) {
            return 0;
        }
        SleepUnlessAborted(kStepMs, kStepMs);
    }
    if (IsSystemAbort()) {
        return 0;
    }
    // The cup is conditioned even when the furnace fell short of its set point.
    SOLIDSMoveLoader(kLoaderReactor, error);
    if (IsSystemAbort()) {
        return 0;
    }
    SleepUnlessAborted(conditioningMs, kStepMs);
    if (IsSystemAbort()) {
        return 0;
    }
    // From here the result tells only whether the loader came home; earlier failures show through
    // their error bits.
    result = SOLIDSMoveLoader(kLoaderHome, error);
    if (result < 0) {
        WriteDebugLine(_T("\n\tSOLIDS MODULE MACRO - SolidsConditionCup - Error\n\t") + error);
    }
    Marker(_T("SolidsConditionCup"), _T("ENDS"));
    return result;
}

// Returns 0 both for a finished sample and for an abort, so callers must check the abort flag. Any
// machine other than the two real ones becomes SM_NONE, which means no door guard and no messages.
int CTOCHardwareResource::SolidsPrepSample(int furnaceC, DWORD combustMs, StateMachineID machine, int pause,
                                           CString& error) {
    const bool hasMachine = machine == SM_FIRST || machine == SM_SECOND;
    if (pause != 0 && !hasMachine) {
        // The operator's pause holds a state machine; without one nobody
        // could answer it.
        WriteDebugLine(_T("\n\tSOLIDS MODULE MACRO - SOLIDSPrepSample - ERROR\n\tA pause needs a state machine\n"));
        return -1;
    }
    Marker(_T("SOLIDSPrepSample"), _T("BEGINS"));
    DWORD flushMs = 0;
    // One limit serves two waits: the first for a flush left from before, the second, in
    // HeatLoadAndCombust, for the flush started here.
    GetSolidsFlushBagTime(flushMs, error);
    int result = WaitTillSolidsModuleReady(flushMs, error, true);
    ReportSolidsStep(result == -2, kSolidsMacroTimeoutBit, error);
    if (IsSystemAbort()) {
        return 0;
    }
    // The flush runs on in the module while the loader goes home.
    result = SolidsFlushBagFW(error);
    if (IsSystemAbort()) {
        return 0;
    }
    // Done even when the flush did not start; with a pause, the loader move comes before the
    // operator is asked to go on.
    DoorGuardedMove(hasMachine ? machine : SM_NONE, kLoaderHome, error);
    if (IsSystemAbort()) {
        return 0;
    }
    if (result == 0) {
        if (pause != 0) {
            OperatorPause(machine);
        }
        // False means an abort, which leaves without the ENDS marker; a failed stage comes back as
        // true with a negative result and is logged below.
        if (!HeatLoadAndCombust(furnaceC, combustMs, flushMs, hasMachine ? machine : SM_NONE, error, result)) {
            return 0;
        }
    }
    if (result < 0) {
        WriteDebugLine(_T("\n\tSOLIDS MODULE MACRO - SOLIDSPrepSample - ERROR\n\t") + error + _T("\n"));
    }
    Marker(_T("SOLIDSPrepSample"), _T("ENDS"));
    return result;
}
