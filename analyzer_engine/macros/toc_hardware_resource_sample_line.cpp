// The sample line: flushed backwards with rinse water, cleared to waste, and
// primed with sample (pressurising a closed vial first).
#include <cmath>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/macros/toc_hardware_resource_stroke_loop.h"
#include "analyzer_engine/peripherals/syringe_command.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/status/status_struct.h"

namespace {

using HR = CTOCHardwareResource;

constexpr UINT kInvalidIntroDeviceText = 1829;

// Holds the calling thread while the machine is paused. The abort flag is not tested here, so
// callers that must react to it test it themselves.
void PausePoint(StateMachineID machine) {
    CStateMachineController1::WaitWhilePaused(machine);
}

// The sample inlet volume of the device's settings in whole uL: 0 for the
// manual syringe and unknown devices; -1 for a value no stroke count holds.
int InletMicrolitres(const CObject* config, bool withSolids, StateMachineID machine) {
    // Stays 0 when no cast matches, which covers a null pointer too, since dynamic_cast of null
    // gives null.
    double volume = 0.0;
    if (const auto* rotary = dynamic_cast<const CTOCCnfgRotaryAS*>(config)) {
        volume = rotary->dSmplInletVol;
    } else if (const auto* xyz = dynamic_cast<const CTOCCnfgXyzAS*>(config)) {
        volume = xyz->dSmplInletVol;
    } else if (const auto* sipper = dynamic_cast<const CTOCCnfgSipper*>(config)) {
        volume = sipper->dSmplInletVol;
    } else if (const auto* atLine = dynamic_cast<const CTOCCnfgAtLineAS*>(config)) {
        volume = atLine->dSmplInletVol;
    } else if (const auto* solids = dynamic_cast<const CTOCCnfgSolids*>(config); solids != nullptr && withSolids) {
        // Solids prime with the full inlet volume on the first replicate and with the
        // smaller-purpose replicate setting afterwards; without withSolids they count as 0.
        const bool firstReplicate = HR::GetStatusStruct()->GetCurRepl(machine) == 1;
        volume = firstReplicate ? solids->dSmplInletVol : solids->dReplPrimeVol;
    }
    // The limit of 1.0e9 lies below the int maximum of 2147483647, so the cast that follows cannot
    // overflow. Infinities of either sign and NaN are refused here as well.
    if (!std::isfinite(volume) || volume >= 1.0e9) {
        return -1;
    }
    // Fractions are cut off: 250.9 gives 250 and 0.5 gives 0. Negative settings also give 0.
    return volume > 0.0 ? static_cast<int>(volume) : 0;
}

// The common start of ClearSampleLine and SamplePrimeSyringe: the inlet
// volume, or a stop (aborted: 0, refused: -1 with `result` set).
bool TakeInletVolume(LPCTSTR name, StateMachineID machine, bool withSolids, CString& error, int& total,
                     int& result) {
    // Cleared first, so that both abort exits below return false with 0 and the caller passes that
    // on as its own result.
    result = 0;
    if (HR::IsSystemAbort()) {
        return false;
    }
    PausePoint(machine);
    const CObject* config = HR::GetSampleIntroDeviceConfig();
    if (config == nullptr) {
        error = HR::Text(kInvalidIntroDeviceText);
        // A missing device is raised as a system error, whereas an unusable volume below only
        // fills the caller's error text.
        HR::RaiseMacroSystemError(error, error, 0);
        result = -1;
        return false;
    }
    total = InletMicrolitres(config, withSolids, machine);
    if (total < 0) {
        error = HR::Text(HR::kSendFailedLogText);
        result = -1;
        return false;
    }
    // The pause above can last long, so an abort raised meanwhile is caught before any stroke
    // starts.
    if (HR::IsSystemAbort()) {
        return false;
    }
    PausePoint(machine);
    CString line;
    line.Format(_T("SYRINGE MACRO - %s - Sample Inlet volume in ul = %d, Syringe Size in ul = %d\n\n"), CString(name),
                total, HR::GetActiveSyringeSize());
    HR::WriteDebugLine(line);
    return true;
}

void LogStroke(LPCTSTR name, int volume, int total) {
    CString line;
    line.Format(_T("SYRINGE MACRO - %s - Using %d ul of total %d ul\n\n"), CString(name), volume, total);
    HR::WriteDebugLine(line);
}

// The loop's air bubble before each stroke, then its abort test and pause.
stroke_loop::Step BubbleThenPause(StateMachineID machine, CString& error) {
    // The bubble's result is not looked at; a failure shows only in the error text. The bubble
    // leaves the valve at the sparge port, which is where the strokes' ValveFrom calls start.
    HR::AspirateBubble(1, error);
    if (HR::IsSystemAbort()) {
        return stroke_loop::kAborted;
    }
    PausePoint(machine);
    return stroke_loop::kGoOn;
}

// After the strokes of ClearSampleLine and SamplePrimeSyringe: ready and
// backfill the syringe unless the last stroke failed.
int FinishSampleLine(LPCTSTR name, StateMachineID machine, int result) {
    // An abort ends the macro with 0 and without the ENDS marker, even if the last stroke had
    // failed.
    if (HR::IsSystemAbort()) {
        return 0;
    }
    PausePoint(machine);
    if (result >= 0) {
        // A separate text keeps the backfill from overwriting the error the caller gets from the
        // strokes. The number returned is still the backfill's.
        CString backfillError;
        result = HR::ReadyAndBackfillSyringe(1, backfillError);
    }
    PausePoint(machine);
    HR::WriteSyringeMacroEnds(name);
    return result;
}

// Pressurises a closed vial before its stroke: the valve step alone, the
// pressure read and, above the minimum volume, the sparge valve open for
// the vial's time. The valve stands at the sample port afterwards.
stroke_loop::Step PressuriseClosedVial(HR::SyringeCommand& command, int total, StateMachineID machine,
                                       CString& error) {
    if (HR::IsSystemAbort()) {
        return stroke_loop::kAborted;
    }
    PausePoint(machine);
    // The valve step goes out on its own so that the valve is at the sample port before the
    // pressure is read. This local flag is not evaluated; the shared abort flag is tested again
    // further down.
    bool aborted = false;
    HR::SendAndWait(command, HR::kSendFailedStatusText, false, aborted, &error);
    float psi = 0.0f;
    if (HR::ReadClosedVialPressure(psi, error) != 0) {
        return stroke_loop::kFailed;
    }
    DWORD waitMs = 0;
    // The time follows from the whole inlet volume, not from the single stroke, and is worked out
    // again from a fresh pressure reading before each stroke. A return of 0 means no gas is needed
    // and the sparge valve stays shut.
    if (HR::GetClosedVialWaitMs(total, psi, waitMs) == 0) {
        return stroke_loop::kGoOn;
    }
    CString valveError;
    if (HR::SetClosedVialSparge(1, valveError) != 0) {
        return stroke_loop::kFailed;
    }
    if (HR::IsSystemAbort()) {
        return stroke_loop::kAborted;
    }
    PausePoint(machine);
    {
        // The inner block ends the pausable wait as soon as the sleep is over, before the valve is
        // closed again.
        const HR::PausableWait pausable(machine);
        if (waitMs > 0) {
            HR::SleepUnlessAborted(waitMs, 1000);
        }
    }
    PausePoint(machine);
    return HR::SetClosedVialSparge(0, valveError) != 0 ? stroke_loop::kFailed : stroke_loop::kGoOn;
}

} // namespace

// Draws rinse water stroke by stroke and pushes each stroke out through the sample port. A volume
// of 0 or less moves nothing but still writes both markers and returns 0.
int CTOCHardwareResource::SampleFlushWithWater(int microlitres, StateMachineID machine, CString& error) {
    WriteSyringeMacroBegins(_T("SampleFlushWithWater"));
    if (microlitres <= 0) {
        PausePoint(machine);
        WriteSyringeMacroEnds(_T("SampleFlushWithWater"));
        return 0;
    }
    const SyringeSettings settings = GetSyringeSettings();
    // Read once before the loop, because no bubble is drawn here that would put the valve at a
    // known port.
    const int port = GetCurrentValvePort(error);
    stroke_loop::Strokes strokes;
    strokes.total = microlitres;
    strokes.settings = settings;
    strokes.testAbortAfterSend = true;
    strokes.stopOnFailedSend = true;
    // Settings, port and machine are captured by value, so the builder does not depend on the
    // locals of this function.
    strokes.build = [settings, port, machine](SyringeCommand& command, int, UINT steps, bool first) {
        // Only the first stroke starts from the port read above. Each stroke ends at the sample
        // port, so later ones can turn clockwise to the rinse port without asking again.
        if (first) {
            command.ValveFrom(port, kPortRinse);
        } else {
            command.Valve(kPortRinse, CSyringeCommand::kClockwise);
        }
        // Pushed out backwards through the sample port.
        command.Speed(settings.nReagentRinseAspirateSpeedPct)
            .Aspirate(steps)
            .Delay(settings.nSyringeDelayMs)
            .Valve(kPortSample, CSyringeCommand::kCounterclockwise)
            .Speed(settings.nWasteDispenseSpeedPct)
            .Dispense(steps)
            .Delay(settings.nSyringeDelayMs);
        if (IsSystemAbort()) {
            return stroke_loop::kAborted;
        }
        PausePoint(machine);
        return stroke_loop::kGoOn;
    };
    int result = 0;
    // A loop that did not finish has already set the result to hand back, and the ENDS marker is
    // left out.
    if (stroke_loop::Run(strokes, result) != stroke_loop::kDone) {
        return result;
    }
    PausePoint(machine);
    WriteSyringeMacroEnds(_T("SampleFlushWithWater"));
    return result;
}

// Draws the inlet volume in strokes through the sample port and empties each to waste. Solids are
// excluded here, so for them the total is 0, unlike in SamplePrimeSyringe.
int CTOCHardwareResource::ClearSampleLine(StateMachineID machine, CString& error) {
    WriteSyringeMacroBegins(_T("ClearSampleLine"));
    int total = 0;
    int result = 0;
    if (!TakeInletVolume(_T("ClearSampleLine"), machine, false, error, total, result)) {
        return result;
    }
    const SyringeSettings settings = GetSyringeSettings();
    stroke_loop::Strokes strokes;
    strokes.total = total;
    strokes.settings = settings;
    strokes.errorCopy = &error;
    // The error text is captured by reference, which holds because the loop runs to its end inside
    // this call.
    strokes.beforeStroke = [machine, &error] { return BubbleThenPause(machine, error); };
    strokes.build = [settings, total](SyringeCommand& command, int volume, UINT steps, bool) {
        LogStroke(_T("ClearSampleLine"), volume, total);
        command.ValveFrom(kPortSparge, kPortSample)
            .Speed(settings.nSampleAspirateSpeedPct)
            .Aspirate(steps)
            .Delay(settings.nSyringeDelayMs)
            .Valve(kPortWaste, CSyringeCommand::kClockwise)
            .Speed(settings.nSampleDispenseSpeedPct)
            .Empty()
            .Delay(settings.nSyringeDelayMs);
        return stroke_loop::kGoOn;
    };
    if (stroke_loop::Run(strokes, result) != stroke_loop::kDone) {
        return result;
    }
    return FinishSampleLine(_T("ClearSampleLine"), machine, result);
}

// Works like ClearSampleLine, but counts the solids device, pressurises a closed vial before every
// stroke and empties at the waste speed rather than the sample speed.
int CTOCHardwareResource::SamplePrimeSyringe(StateMachineID machine, CString& error) {
    WriteSyringeMacroBegins(_T("SamplePrimeSyringe"));
    int total = 0;
    int result = 0;
    if (!TakeInletVolume(_T("SamplePrimeSyringe"), machine, true, error, total, result)) {
        return result;
    }
    const SyringeSettings settings = GetSyringeSettings();
    // Asked once, so all strokes of one prime treat the vial the same way.
    const bool closedVial = IsClosedVial() == 1;
    stroke_loop::Strokes strokes;
    strokes.total = total;
    strokes.settings = settings;
    strokes.errorCopy = &error;
    strokes.beforeStroke = [machine, &error] { return BubbleThenPause(machine, error); };
    strokes.build = [settings, total, closedVial, machine, &error](SyringeCommand& command, int volume, UINT steps,
                                                                   bool) {
        LogStroke(_T("SamplePrimeSyringe"), volume, total);
        if (closedVial) {
            // This valve step is sent alone by PressuriseClosedVial; the aspiration added further
            // down then starts at the sample port.
            command.ValveFrom(kPortSparge, kPortSample);
            const stroke_loop::Step pressurised = PressuriseClosedVial(command, total, machine, error);
            // An abort or failure is passed to the stroke loop before any aspiration is added for
            // this stroke.
            if (pressurised != stroke_loop::kGoOn) {
                return pressurised;
            }
            PausePoint(machine);
        } else {
            // The pause comes before the command is built, so that a paused
            // machine never holds the command builder.
            PausePoint(machine);
            command.ValveFrom(kPortSparge, kPortSample);
        }
        command.Speed(settings.nSampleAspirateSpeedPct)
            .Aspirate(steps)
            .Delay(settings.nSyringeDelayMs)
            .ValveFrom(kPortSample, kPortWaste)
            .Speed(settings.nWasteDispenseSpeedPct)
            .Empty()
            .Delay(settings.nSyringeDelayMs);
        return stroke_loop::kGoOn;
    };
    if (stroke_loop::Run(strokes, result) != stroke_loop::kDone) {
        return result;
    }
    PausePoint(machine);
    return FinishSampleLine(_T("SamplePrimeSyringe"), machine, result);
}
