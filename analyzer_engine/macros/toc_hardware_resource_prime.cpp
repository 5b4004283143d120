// Priming: rinse water, acid or persulfate pushed through the syringe to
// waste until the lines are filled with it, and the manual prime dispatch.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/macros/toc_hardware_resource_stroke_loop.h"
#include "analyzer_engine/peripherals/syringe_command.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

using HR = CTOCHardwareResource;
using stroke_loop::Step;

// Rinse water through the syringe to waste; the first stroke begins by
// emptying the syringe.
stroke_loop::Strokes BackfillStrokes(int total, const HR::SyringeSettings& settings, int currentPort) {
    stroke_loop::Strokes strokes;
    strokes.total = total;
    strokes.settings = settings;
    strokes.emptiesFirst = true;
    // Captured by value, because the function is called from the stroke loop after BackfillStrokes
    // has returned.
    strokes.build = [settings, currentPort](HR::SyringeCommand& command, int, UINT steps, bool first) {
        if (first) {
            // Only the first stroke starts from a port that has to be passed in. Each stroke ends
            // at the waste port, so the later ones can use fixed turning directions.
            command.ValveFrom(currentPort, HR::kPortWaste)
                .Speed(settings.nWasteDispenseSpeedPct)
                .Empty()
                .Delay(settings.nSyringeDelayMs);
        }
        command.Valve(HR::kPortRinse, CSyringeCommand::kClockwise)
            .Speed(settings.nReagentRinseAspirateSpeedPct)
            .Aspirate(steps)
            .Delay(settings.nSyringeDelayMs)
            .Valve(HR::kPortWaste, CSyringeCommand::kCounterclockwise)
            .Speed(settings.nWasteDispenseSpeedPct)
            .Empty()
            .Delay(settings.nSyringeDelayMs);
        return stroke_loop::kGoOn;
    };
    return strokes;
}

// A reagent drawn from its bottle's port to waste, each stroke behind an air
// bubble, then the syringe readied and backfilled.
int ReagentPrime(LPCTSTR name, int reagentPort, int total, CString& error) {
    HR::WriteSyringeMacroBegins(name);
    const HR::SyringeSettings settings = HR::GetSyringeSettings();
    stroke_loop::Strokes strokes;
    strokes.total = total;
    strokes.settings = settings;
    strokes.errorCopy = &error;
    // The bubble's own result is not looked at; only the abort flag stops the loop here. Capturing
    // `error` by reference is sound because the strokes are run before this function returns.
    strokes.beforeStroke = [&error] {
        HR::AspirateBubble(1, error);
        return HR::IsSystemAbort() ? stroke_loop::kAborted : stroke_loop::kGoOn;
    };
    strokes.build = [settings, reagentPort](HR::SyringeCommand& command, int, UINT steps, bool) {
        // The bubble left the valve at the sparge port.
        command.ValveFrom(HR::kPortSparge, reagentPort)
            .Speed(settings.nReagentRinseAspirateSpeedPct)
            .Aspirate(steps)
            .Delay(settings.nSyringeDelayMs)
            .ValveFrom(reagentPort, HR::kPortWaste)
            .Speed(settings.nWasteDispenseSpeedPct)
            .Empty()
            .Delay(settings.nSyringeDelayMs);
        return stroke_loop::kGoOn;
    };
    int result = 0;
    const stroke_loop::End end = stroke_loop::Run(strokes, result);
    // Tested before the failure, so an aborted prime returns 0 even if a stroke failed as well,
    // and the syringe is not backfilled.
    if (end == stroke_loop::kStoppedByAbort || HR::IsSystemAbort()) {
        return 0;
    }
    if (end == stroke_loop::kEndedByFailure) {
        return result;
    }
    if (result >= 0) {
        // A separate text, so that the backfill cannot overwrite what the strokes left in `error`.
        // Its result, however, does replace theirs.
        CString backfillError;
        result = HR::ReadyAndBackfillSyringe(1, backfillError);
    }
    HR::WriteSyringeMacroEnds(name);
    return result;
}

} // namespace

int CTOCHardwareResource::ReadyAndBackfillSyringe(int abortable, CString& error) {
    WriteSyringeMacroBegins(_T("ReadyAndBackfillSyringe"));
    // With `abortable` 0 the flag is not tested here, and the stroke loop is told not to test it
    // either, so the backfill can also run after an abort.
    const bool testAbort = abortable != 0;
    if (testAbort && IsSystemAbort()) {
        return 0;
    }
    const SyringeSettings settings = GetSyringeSettings();
    // Read just before the strokes are built, as the first command turns the valve from this port.
    const int port = GetCurrentValvePort(error);
    stroke_loop::Strokes strokes = BackfillStrokes(settings.nSyringeFlushVolume, settings, port);
    strokes.testAbort = testAbort;
    strokes.sendStatusText = kTimedOutStatusText;
    strokes.errorCopy = &error;
    int result = 0;
    // An unfinished run returns without the closing line, so a begin without an end in the log
    // marks a macro that was aborted or failed.
    if (stroke_loop::Run(strokes, result) != stroke_loop::kDone) {
        return result;
    }
    WriteSyringeMacroEnds(_T("ReadyAndBackfillSyringe"));
    return result;
}

int CTOCHardwareResource::SyringePrime(int /*unused*/, CString& error) {
    WriteSyringeMacroBegins(_T("SyringePrime"));
    if (IsSystemAbort()) {
        return 0;
    }
    CString lookupError;
    const auto* pump = dynamic_cast<const CTOCCnfgSyringePump*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgSyringePump, lookupError));
    if (pump == nullptr) {
        // The lookup's text reaches the caller only when no pump settings were found; otherwise
        // `error` is left alone.
        error = lookupError;
        return -1;
    }
    // The loop volume is a setting: a value no stroke count can hold is refused.
    const double loop = pump->dSyringeLoopVol;
    // Written as a negation so that NaN, which fails every comparison, is refused too. The cast
    // below would be undefined for NaN or a value beyond the range of int.
    if (!(loop > -1.0e9 && loop < 1.0e9)) {
        error = Text(kSendFailedLogText);
        return -1;
    }
    // The fraction is cut off before 1000 is added: a loop of 250.7 gives 1250. A loop of -1000 or
    // less leaves nothing to prime, which returns 0 without moving the pump.
    const int total = static_cast<int>(loop) + 1000;
    if (total <= 0) {
        WriteSyringeMacroEnds(_T("SyringePrime"));
        return 0;
    }
    const SyringeSettings settings = GetSyringeSettings();
    const int port = GetCurrentValvePort(error);
    stroke_loop::Strokes strokes = BackfillStrokes(total, settings, port);
    strokes.errorCopy = &error;
    int result = 0;
    if (stroke_loop::Run(strokes, result) != stroke_loop::kDone) {
        return result;
    }
    WriteSyringeMacroEnds(_T("SyringePrime"));
    return result;
}

int CTOCHardwareResource::AcidPrimeSyringe(CString& error) {
    return ReagentPrime(_T("AcidPrimeSyringe"), kPortAcid, GetSyringeSettings().nAcidPrimeVolume, error);
}

int CTOCHardwareResource::PersulfatePrimeSyringe(CString& error) {
    return ReagentPrime(_T("PersulfatePrimeSyringe"), kPortPersulfate, GetSyringeSettings().nPersulfatePrimeVolume,
                        error);
}

int CTOCHardwareResource::MiniPrime(CString& error) {
    WriteSyringeMacroBegins(_T("MiniPrime"));
    const int volume = CTOCQ750IniConfig::GetInstance()->MiniPrimeVolume;
    if (volume <= 0) {
        WriteDebugLine(_T("[WARNING] MiniPrime skipped since the prive volume specified in the INI file is sero or ")
                       _T("less.\n"));
        WriteSyringeMacroEnds(_T("MiniPrime"));
        return 0;
    }
    const SyringeSettings settings = GetSyringeSettings();
    UINT steps = 0;
    // Converted before the pump is used, so a volume that cannot be turned into steps is refused
    // with the syringe untouched.
    if (MicrolitresToSteps(volume, settings, steps) != 0) {
        error = Text(kSendFailedLogText);
        return -1;
    }
    AspirateBubble(1, error);
    if (IsSystemAbort()) {
        return 0;
    }
    // Must follow the bubble, which moves the valve; a port read earlier would be out of date for
    // the command below.
    const int port = GetCurrentValvePort(error);
    if (IsSystemAbort()) {
        return 0;
    }
    SyringeCommand command;
    // The emptying runs at the sample aspirate speed.
    command.ValveFrom(port, kPortSample)
        .Speed(settings.nSampleAspirateSpeedPct)
        .Aspirate(steps)
        .Delay(1000)
        .Valve(kPortWaste, CSyringeCommand::kClockwise)
        .Empty();
    // So far the command has only been put together; this is the last test before it is sent.
    if (IsSystemAbort()) {
        return 0;
    }
    bool aborted = false;
    const int result = SendAndWait(command, kSendFailedStatusText, false, aborted, &error);
    if (IsSystemAbort()) {
        return 0;
    }
    // Runs whether or not the command succeeded. Its result is dropped: the caller gets that of
    // the sample stroke.
    ReadyAndBackfillSyringe(1, error);
    if (IsSystemAbort()) {
        return 0;
    }
    WriteSyringeMacroEnds(_T("MiniPrime"));
    return result;
}

// Type 2 has no case and gives -1 like any unknown type, with `error` untouched. SM_NONE is passed
// to the sample prime because this method is given no machine.
int CTOCHardwareResource::PerformManualPrime(int type, CString& error) {
    switch (type) {
    case 0:
        return AcidPrimeSyringe(error);
    case 1:
        return PersulfatePrimeSyringe(error);
    case 3:
        return SyringePrime(0, error);
    case 4:
        return SamplePrimeSyringe(SM_NONE, error);
    default:
        return -1;
    }
}
