// Liquid into a reaction chamber: the acid and persulfate that the syringe
// holds, and the additional rinse, sample and acid volumes.
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/peripherals/syringe_command.h"

namespace {

constexpr UINT kPersulfateChamberStatusText = 1830;
constexpr UINT kPersulfateChamberText = 2822;
constexpr UINT kChaseValveLogText = 2740;
constexpr UINT kChaseValveStatusText = 1832;
// The acid plugs drawn before (100 uL) and after (50 uL) the persulfate.
constexpr int kPersulfatePlugsMicrolitres = 150;

bool IsChamberPort(int port) {
    return port == CTOCHardwareResource::kPortChamber1 || port == CTOCHardwareResource::kPortChamber2;
}

// The error a macro refuses a volume with that no stroke can take.
int RefuseVolume(CString& error) {
    error = CTOCHardwareResource::Text(CTOCHardwareResource::kSendFailedLogText);
    return -1;
}

} // namespace

// Dispenses from what the syringe already holds, so the acid must have been drawn before the call.
// Whatever remains after the stroke is emptied to waste. A return of 0 covers a completed
// injection, but also an invalid port, nothing to inject and an abort.
int CTOCHardwareResource::InjectAcid(int port, int microlitres, CString& error) {
    WriteSyringeMacroBegins(_T("InjectAcid"));
    if (!IsChamberPort(port)) {
        CString entry;
        entry.Format(_T("InjectAcid: invalid chamber port %d; no acid injected."), port);
        CCoreInterface::AddLog(entry, RUNLOG_ERROR, 0);
        WriteSyringeMacroEnds(_T("InjectAcid"));
        return 0;
    }
    // No command is built for zero or a negative volume, so the valve and the plunger stay where
    // they are and the syringe keeps its contents.
    if (microlitres <= 0) {
        WriteSyringeMacroEnds(_T("InjectAcid"));
        return 0;
    }
    const SyringeSettings settings = GetSyringeSettings();
    UINT steps = 0;
    // Converted before the pump is addressed, so a refused volume moves nothing.
    if (MicrolitresToSteps(microlitres, settings, steps) != 0) {
        return RefuseVolume(error);
    }
    // The valve's present port is needed because ValveFrom chooses the turn to the chamber from
    // where the valve starts.
    const int current = GetCurrentValvePort(error);
    SyringeCommand command;
    command.ValveFrom(current, port)
        .Speed(settings.nSampleDispenseSpeedPct)
        .Dispense(steps)
        .Delay(settings.nSyringeDelayMs)
        .Valve(kPortWaste, CSyringeCommand::kCounterclockwise)
        .Speed(settings.nWasteDispenseSpeedPct)
        .Empty()
        .Delay(settings.nSyringeDelayMs);
    // Last point at which an abort keeps the whole command from the pump.
    if (IsSystemAbort()) {
        return 0;
    }
    // Tells an abort during the wait apart from a pump result: when it is set, the result is
    // dropped and the macro returns 0.
    bool aborted = false;
    const int result = SendAndWait(command, kSendFailedStatusText, true, aborted);
    if (aborted) {
        return 0;
    }
    WriteSyringeMacroEnds(_T("InjectAcid"));
    return result;
}

// The syringe holds the persulfate between two acid plugs, and all three go into the chamber in
// one stroke. It sends and completes the command in two separate calls, unlike InjectAcid, so that
// the chamber can be marked between them.
int CTOCHardwareResource::InjectPersulfate(int port, int microlitres, CString& error) {
    WriteSyringeMacroBegins(_T("InjectPersulfate"));
    if (!IsChamberPort(port)) {
        RaiseMacroSystemError(Text(kPersulfateChamberStatusText), Text(kPersulfateChamberStatusText), 0);
        error = Text(kPersulfateChamberText);
        WriteSyringeMacroEnds(_T("InjectPersulfate"));
        return 0;
    }
    const SyringeSettings settings = GetSyringeSettings();
    UINT steps = 0;
    // The stroke is the persulfate plus both plugs: 1000 uL asked for dispenses 1150 uL. Negative
    // volumes are refused first because the plugs would hide them: -50 would become a plausible
    // 100 uL stroke. Zero is accepted and dispenses 150 uL.
    if (microlitres < 0 || MicrolitresToSteps(microlitres + kPersulfatePlugsMicrolitres, settings, steps) != 0) {
        return RefuseVolume(error);
    }
    const int current = GetCurrentValvePort(error);
    SyringeCommand command;
    command.ValveFrom(current, port)
        .Speed(settings.nSampleDispenseSpeedPct)
        .Dispense(steps)
        .Delay(settings.nSyringeDelayMs)
        .Valve(kPortWaste, CSyringeCommand::kCounterclockwise)
        .Speed(settings.nWasteDispenseSpeedPct)
        .Empty()
        .Delay(1000);
    if (IsSystemAbort()) {
        return 0;
    }
    DWORD estimate = 0;
    const int sent = command.Send(estimate);
    // Marked whatever the send gave: a chamber that may hold persulfate must
    // be chased with acid when it is drained.
    if (microlitres > 0) {
        // Skipped for a volume of 0, where the stroke is counted as acid plugs only and the
        // chamber needs no mark.
        AddPersulfateChamber(port);
        CString line;
        line.Format(_T("InjectPersulfate: Persulfate %d ul in Chamber%d\n"), microlitres,
                    port == kPortChamber1 ? 1 : 2);
        WriteDebugLine(line);
    }
    // Must stay behind the marking: an abort seen here ends the macro without waiting for the
    // pump, yet the chamber is already recorded for its acid chase.
    if (IsSystemAbort()) {
        return 0;
    }
    // Every nonzero outcome is reduced to -1, so callers cannot tell a refused send from a pump
    // that failed to finish.
    if (CompleteSyringeCommand(sent, estimate, kSendFailedStatusText, nullptr) != 0) {
        return -1;
    }
    WriteSyringeMacroEnds(_T("InjectPersulfate"));
    return 0;
}

// Draws and dispenses the rinse in a single command and a single stroke, so a volume that
// MicrolitresToSteps refuses is not split up. There is no waste step: the command ends with the
// valve at the chamber.
int CTOCHardwareResource::AddAdditionalRinseVolToChamber(int chamber, int microlitres, CString& error) {
    WriteSyringeMacroBegins(_T("AddAdditionalRinseVolToChamber"));
    const int current = GetCurrentValvePort(error);
    // Any value other than 2 selects chamber 1.
    const int target = chamber == 2 ? kPortChamber2 : kPortChamber1;
    if (microlitres <= 0) {
        WriteSyringeMacroEnds(_T("AddAdditionalRinseVolToChamber"));
        return 0;
    }
    const SyringeSettings settings = GetSyringeSettings();
    UINT steps = 0;
    if (MicrolitresToSteps(microlitres, settings, steps) != 0) {
        return RefuseVolume(error);
    }
    SyringeCommand command;
    // The second turn starts from the rinse port, not from current, because the command itself has
    // moved the valve there by then. The same step count is drawn and dispensed.
    command.ValveFrom(current, kPortRinse)
        .Speed(settings.nReagentRinseAspirateSpeedPct)
        .Aspirate(steps)
        .Delay(settings.nSyringeDelayMs)
        .ValveFrom(kPortRinse, target)
        .Speed(settings.nSampleDispenseSpeedPct)
        .Dispense(steps);
    if (IsSystemAbort()) {
        return 0;
    }
    bool aborted = false;
    const int result = SendAndWait(command, kSendFailedStatusText, true, aborted);
    if (aborted) {
        return 0;
    }
    WriteSyringeMacroEnds(_T("AddAdditionalRinseVolToChamber"));
    return result;
}

// Works in two commands, the draw and then the dispense, each waited for. A nonzero fromLoopPort
// takes the sample through kPortRinse instead of kPortSample. A rinse volume of zero or less means
// no dilution.
int CTOCHardwareResource::AspirateInjectAddlSmplVol(int sampleMicrolitres, int fromLoopPort, int port,
                                                    CString& error, int rinseMicrolitres) {
    WriteSyringeMacroBegins(_T("AspirateInjectAddlSmplVol"));
    CString line;
    line.Format(_T("CTOCHardwareResource::AspirateInjectAddlSmplVol - Sample Volume to Aspirate %d uL\n"),
                sampleMicrolitres);
    WriteDebugLine(line);
    if (sampleMicrolitres <= 0) {
        return 0;
    }
    const int source = fromLoopPort != 0 ? kPortRinse : kPortSample;
    if (GetSampleIntroDeviceConfig() == nullptr) {
        return -1;
    }
    if (!CSyringe::HasInstance()) {
        error = Text(kNoSyringeText);
        return -1;
    }
    const bool withRinse = rinseMicrolitres > 0;
    const SyringeSettings settings = GetSyringeSettings();
    UINT sampleSteps = 0;
    UINT rinseSteps = 0;
    UINT totalSteps = 0;
    // The sum is checked as well as the parts, since both volumes sit in the syringe at once and
    // two that fit alone may not fit together. The dispense uses the converted sum: 400 uL of
    // sample and 100 uL of rinse are converted as 500 uL. Adding as double keeps large volumes
    // from overflowing an int.
    if (MicrolitresToSteps(sampleMicrolitres, settings, sampleSteps) != 0 ||
        (withRinse && MicrolitresToSteps(rinseMicrolitres, settings, rinseSteps) != 0) ||
        MicrolitresToSteps(static_cast<double>(sampleMicrolitres) + (withRinse ? rinseMicrolitres : 0), settings,
                           totalSteps) != 0) {
        return RefuseVolume(error);
    }
    const int current = GetCurrentValvePort(error);
    if (IsSystemAbort()) {
        return 0;
    }
    SyringeCommand command;
    command.ValveFrom(current, source)
        .Speed(settings.nSampleAspirateSpeedPct)
        .Aspirate(sampleSteps)
        .Delay(settings.nSyringeDelayMs);
    // Added to the same command, so the rinse is drawn on top of the sample before anything is
    // dispensed.
    if (withRinse) {
        WriteDebugLine(_T("System is aspirating add'l rinse to dilute sample in chamber. [ADIL feature]\n"));
        command.Delay(settings.nSyringeDelayMs)
            .ValveFrom(source, kPortRinse)
            .Speed(settings.nSampleAspirateSpeedPct)
            .Aspirate(rinseSteps);
    }
    bool aborted = false;
    // Kept until the end because a failed draw does not stop the dispense from being sent: with -1
    // here and 0 from the dispense, the macro returns -1.
    const int drawn = SendAndWait(command, kSendFailedStatusText, true, aborted);
    if (aborted) {
        return 0;
    }
    command.Clear();
    if (!IsChamberPort(port)) {
        RaiseMacroSystemError(Text(kChaseValveLogText), Text(kChaseValveStatusText), 0);
        WriteSyringeMacroEnds(_T("AspirateInjectAddlSmplVol"));
        return drawn;
    }
    // The drawn sample (and its dilution rinse) go into the chamber together;
    // the direction is counted from where the first command left the valve.
    command.ValveFrom(withRinse ? kPortRinse : source, port)
        .Speed(settings.nSampleDispenseSpeedPct)
        .Dispense(totalSteps);
    const int result = SendAndWait(command, kSendFailedStatusText, true, aborted);
    if (aborted) {
        return 0;
    }
    WriteSyringeMacroEnds(_T("AspirateInjectAddlSmplVol"));
    // A sample that was never drawn is not in the chamber, whatever the
    // dispense gave.
    return drawn < 0 ? drawn : result;
}

// Draws the acid itself, unlike InjectAcid, and empties the syringe to waste after the dispense.
// The port is used as given, so the caller has to pass a chamber port.
int CTOCHardwareResource::AspirateInjectAddlAcidVol(int microlitres, int port, CString& error) {
    WriteSyringeMacroBegins(_T("AspirateInjectAddlAcidVol"));
    if (microlitres <= 0) {
        return 0;
    }
    // Tested before any pump access, so a system without a syringe object gets a text of its own
    // instead of a failed send.
    if (!CSyringe::HasInstance()) {
        error = Text(kNoSyringeText);
        return -1;
    }
    const SyringeSettings settings = GetSyringeSettings();
    UINT steps = 0;
    if (MicrolitresToSteps(microlitres, settings, steps) != 0) {
        return RefuseVolume(error);
    }
    const int current = GetCurrentValvePort(error);
    if (IsSystemAbort()) {
        return 0;
    }
    SyringeCommand command;
    command.ValveFrom(current, kPortAcid)
        .Speed(settings.nReagentRinseAspirateSpeedPct)
        .Aspirate(steps)
        .Delay(settings.nSyringeDelayMs);
    bool aborted = false;
    const int drawn = SendAndWait(command, kSendFailedStatusText, true, aborted);
    if (aborted) {
        return 0;
    }
    command.ValveFrom(kPortAcid, port)
        .Speed(settings.nSampleDispenseSpeedPct)
        .Dispense(steps)
        .Delay(settings.nSyringeDelayMs)
        .Valve(kPortWaste, CSyringeCommand::kCounterclockwise)
        .Speed(settings.nWasteDispenseSpeedPct)
        .Empty()
        .Delay(settings.nSyringeDelayMs);
    // An abort between the two commands leaves the drawn acid in the syringe and returns 0.
    if (IsSystemAbort()) {
        return 0;
    }
    const int result = SendAndWait(command, kSendFailedStatusText, true, aborted);
    if (aborted) {
        return 0;
    }
    WriteSyringeMacroEnds(_T("AspirateInjectAddlAcidVol"));
    // Acid that was never drawn is not in the chamber, whatever the dispense gave.
    return drawn < 0 ? drawn : result;
}
