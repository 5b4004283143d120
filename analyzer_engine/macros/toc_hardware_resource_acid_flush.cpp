// Acid pushed out through a line to clean it, stroke by stroke behind air
// bubbles that stay in the syringe: the autosampler needle sleeve (through
// the sparge port, then rinse water after it) and the sample line.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

using HR = CTOCHardwareResource;

constexpr LPCTSTR kNeedleSleeveName = _T("NeedleSleeveFlushWithAcid");
constexpr LPCTSTR kSampleLineName = _T("SampleFlushWithAcid");

// Strokes of acid out through `target`; false when the macro ends with
// `result` (see RunBubbleStrokes).
bool FlushAcid(int acidMicrolitres, int target, StateMachineID machine, bool pauseBeforeSend, CString& error,
              int& result) {
    // One copy of the settings serves the whole flush, so a reload of the syringe configuration
    // halfway through does not change the speeds between strokes.
    const HR::SyringeSettings settings = HR::GetSyringeSettings();
    HR::BubbleStrokes strokes;
    strokes.total = acidMicrolitres;
    strokes.machine = machine;
    strokes.pauseAfterBubble = true;
    strokes.pauseBeforeSend = pauseBeforeSend;
    // The lambda holds references to settings and target, both local to this function, so it may
    // be called only until RunBubbleStrokes returns.
    strokes.build = [&](HR::SyringeCommand& command, UINT steps) {
        // Only the acid goes out: the bubble stays behind the plunger.
        command.ValveFrom(HR::kPortSparge, HR::kPortAcid)
            .Speed(settings.nReagentRinseAspirateSpeedPct)
            .Aspirate(steps)
            .Delay(settings.nSyringeDelayMs)
            .ValveFrom(HR::kPortAcid, target)
            .Speed(settings.nWasteDispenseSpeedPct)
            .Dispense(steps)
            .Delay(settings.nSyringeDelayMs);
    };
    return HR::RunBubbleStrokes(strokes, error, result);
}

} // namespace

// Runs in two parts, each skipped when its ini volume is below 1: acid strokes through the sparge
// port, then one stroke of rinse water along the same way. An abort returns 0 and leaves the
// macro's end line unwritten.
int CTOCHardwareResource::NeedleSleeveFlushWithAcid(StateMachineID machine, CString& error) {
    WriteSyringeMacroBegins(kNeedleSleeveName);
    const CTOCQ750IniConfig& ini = *CTOCQ750IniConfig::GetInstance();
    const SyringeSettings settings = GetSyringeSettings();
    UINT rinseSteps = 0;
    // The rinse volume is converted before the acid moves, so a volume that GetStrokeSteps refuses
    // ends the macro with nothing yet sent to the syringe.
    if (GetStrokeSteps(kNeedleSleeveName, ini.FlushNeedleSleeveRinseVolUL, settings, rinseSteps) < 0) {
        return -1;
    }
    int result = 0;
    if (ini.AcidVolForNeedleSleeveFlushUL >= 1) {
        if (!FlushAcid(ini.AcidVolForNeedleSleeveFlushUL, kPortSparge, machine, false, error, result)) {
            return result;
        }
    }
    CStateMachineController1::WaitWhilePaused(machine);
    if (ini.FlushNeedleSleeveRinseVolUL > 0) {
        SyringeCommand command;
        command.ValveFrom(kPortSparge, kPortRinse)
            .Speed(settings.nReagentRinseAspirateSpeedPct)
            .Aspirate(rinseSteps)
            .Delay(settings.nSyringeDelayMs)
            .ValveFrom(kPortRinse, kPortSparge)
            .Speed(settings.nWasteDispenseSpeedPct)
            .Dispense(rinseSteps)
            .Delay(settings.nSyringeDelayMs);
        // Looked at after the pause and right before sending, because an abort may have come while
        // the macro was held.
        if (IsSystemAbort()) {
            return 0;
        }
        bool aborted = false;
        KeepFirstFailure(result, SendAndWait(command, kSendFailedStatusText, true, aborted));
        if (aborted) {
            return 0;
        }
    }
    CStateMachineController1::WaitWhilePaused(machine);
    WriteSyringeMacroEnds(kNeedleSleeveName);
    return result;
}

// Unlike the needle sleeve flush, the volume comes from the caller, the strokes pause before each
// send, and no rinse water follows the acid.
int CTOCHardwareResource::SampleFlushWithAcid(int acidMicrolitres, StateMachineID machine, CString& error) {
    WriteSyringeMacroBegins(kSampleLineName);
    CStateMachineController1::WaitWhilePaused(machine);
    int result = 0;
    if (!FlushAcid(acidMicrolitres, kPortSample, machine, true, error, result)) {
        return result;
    }
    CStateMachineController1::WaitWhilePaused(machine);
    WriteSyringeMacroEnds(kSampleLineName);
    return result;
}
