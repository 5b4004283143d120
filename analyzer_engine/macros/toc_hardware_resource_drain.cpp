// The chamber drain: pressurise the closed chamber with carrier gas, open its
// drain for the drain time (optionally chasing acid through it with the
// syringe) and put its valves back for the next injection.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/macros/toc_hardware_resource_drain_valves.h"
#include "analyzer_engine/peripherals/syringe_command.h"
#include "platform/os/clock.h"

namespace {

using namespace drain_valves;

constexpr int kCombustion = 2;
constexpr int kWetChemistry = 1;
// The chamber is held under gas for 5 seconds before its drain opens. The wait is cut into steps
// of 500 ms, and the drain wait below into steps of 1000 ms.
constexpr DWORD kPressurizeMs = 5000;
constexpr DWORD kPressurizeStepMs = 500;
constexpr DWORD kDrainStepMs = 1000;
// How long a drain left open stays open past its drain time.
constexpr DWORD kAutoCloseMarginMs = 30000;
// The acid valve is reached in this direction whatever port the valve holds.
constexpr int kToAcidRotation = 1;

// Gives the valve step that closes the chamber's drain, flow and select valves and turns its
// carrier gas on, so that pressure builds up. The first part of a ValveStep is for bank A and the
// second for bank B. A chamber other than 1, 2 or 3 has no step.
std::optional<ValveStep> PressurizeStep(int chamber, int mode) {
    switch (chamber) {
    case 1:
        // In combustion mode, pressurising chamber 1 also sets the flow and select valves of
        // chamber 2 to 1, the same positions RestoreStep gives chamber 2 in that mode.
        if (mode == kCombustion) {
            return ValveStep{With({{C1_Drain, 0}, {C1_Flow, 0}, {C1_Select, 0}, {C2_Flow, 1}, {C2_Select, 1}}),
                             With({{C1_Carrier, 1}})};
        }
        return ValveStep{With({{C1_Drain, 0}, {C1_Flow, 0}, {C1_Select, 0}}), With({{C1_Carrier, 1}})};
    case 2:
        return ValveStep{With({{C2_Drain, 0}, {C2_Flow, 0}, {C2_Select, 0}}), With({{C2_Carrier, 1}})};
    case 3:
        return ValveStep{
            With({{C1_Drain, 0}, {C1_Flow, 0}, {C1_Select, 0}, {C2_Drain, 0}, {C2_Flow, 0}, {C2_Select, 0}}),
            With({{C1_Carrier, 1}, {C2_Carrier, 1}})};
    default:
        return std::nullopt;
    }
}

// Differs from PressurizeStep only in the drain valve: flow and select stay 0 and the carrier
// stays 1, so the gas pushes the liquid out through the open drain.
std::optional<ValveStep> OpenDrainStep(int chamber) {
    switch (chamber) {
    case 1:
        return ValveStep{With({{C1_Drain, 1}, {C1_Flow, 0}, {C1_Select, 0}}), With({{C1_Carrier, 1}})};
    case 2:
        return ValveStep{With({{C2_Drain, 1}, {C2_Flow, 0}, {C2_Select, 0}}), With({{C2_Carrier, 1}})};
    case 3:
        return ValveStep{
            With({{C1_Drain, 1}, {C1_Flow, 0}, {C1_Select, 0}, {C2_Drain, 1}, {C2_Flow, 0}, {C2_Select, 0}}),
            With({{C1_Carrier, 1}, {C2_Carrier, 1}})};
    default:
        return std::nullopt;
    }
}

// Closes the drain and turns the flow back on, with the select and carrier valves depending on the
// mode. For chamber 1 with solids 1 in combustion mode this gives C1_Drain 0, C1_Flow 1, C1_Select
// 1 and C1_Carrier 0; in the other modes only the carrier differs, at 1.
std::optional<ValveStep> RestoreStep(int chamber, int mode, int solids) {
    const bool combustion = mode == kCombustion;
    const bool wet = mode == kWetChemistry;
    switch (chamber) {
    case 1:
        return ValveStep{With({{C1_Drain, 0}, {C1_Flow, 1}, {C1_Select, solids}}),
                         With({{C1_Carrier, combustion ? 0 : 1}})};
    case 2:
        // Chamber 2 always gets select 1 in combustion mode, while in wet chemistry it follows the
        // solids setting.
        if (wet || combustion) {
            return ValveStep{With({{C2_Drain, 0}, {C2_Flow, 1}, {C2_Select, combustion ? 1 : solids}}),
                             With({{C2_Carrier, 1}})};
        }
        // Without an oxidation mode the drain is at least closed again.
        return ValveStep{With({{C2_Drain, 0}}), std::nullopt};
    case 3:
        if (wet) {
            return ValveStep{With({{C1_Drain, 0},
                                   {C1_Flow, 1},
                                   {C1_Select, solids},
                                   {C2_Drain, 0},
                                   {C2_Flow, 1},
                                   {C2_Select, 0}}),
                             With({{C1_Carrier, 1}, {C2_Carrier, 1}})};
        }
        // Unlike the single-chamber steps, this one also sets the sample sparge valve to 0 and the
        // fan to 1 in bank B.
        if (combustion) {
            return ValveStep{With({{C1_Drain, 0},
                                   {C1_Flow, 1},
                                   {C1_Select, solids},
                                   {C2_Drain, 0},
                                   {C2_Flow, 1},
                                   {C2_Select, 1}}),
                             With({{Smpl_Sprg, 0}, {C1_Carrier, 0}, {C2_Carrier, 1}, {Fan, 1}})};
        }
        // With neither mode set, both drains are closed and bank B gets no step.
        return ValveStep{With({{C1_Drain, 0}, {C2_Drain, 0}}), std::nullopt};
    default:
        return std::nullopt;
    }
}

// The steps of acid per chamber of a chase, with the syringe error raised
// when the configured volume cannot be drawn: -1 then.
int ChaseSteps(double volume, int chambers, UINT& steps) {
    steps = 0;
    // Fractions of a microlitre are dropped, so 250.7 is converted as 250. A volume that is not
    // finite is passed on unchanged for MicrolitresToSteps to judge.
    const double whole = std::isfinite(volume) ? std::trunc(volume) : volume;
    // The acid for all the chambers is drawn in one stroke, so the total has to fit the syringe:
    // 1500 steps per chamber count as 3000 when both are drained. On failure steps is set back to
    // 0.
    if (CTOCHardwareResource::MicrolitresToSteps(whole, steps) != 0 ||
        steps * static_cast<UINT>(chambers) > static_cast<UINT>(CTOCHardwareResource::kFullStrokeSteps)) {
        steps = 0;
        CTOCHardwareResource::RaiseMacroSystemError(
            CTOCHardwareResource::Text(CTOCHardwareResource::kSendFailedLogText),
            CTOCHardwareResource::Text(CTOCHardwareResource::kSendFailedStatusText),
            CTOCHardwareResource::kSyringeErrorBit);
        return -1;
    }
    return 0;
}

// Sends one chase command after the abort test: nothing when aborted (the
// command is dropped), else the send-and-wait result.
std::optional<int> RunChaseCommand(CTOCHardwareResource::SyringeCommand& command, const DrainSteps& run) {
    if (run.Aborted()) {
        return std::nullopt;
    }
    DWORD estimate = 0;
    const int sent = command.Send(estimate);
    return CTOCHardwareResource::CompleteSyringeCommand(sent, estimate, CTOCHardwareResource::kSendFailedStatusText,
                                                        nullptr);
}

// Takes the drained chamber out of the marker of chambers holding persulfate. With both marked, a
// drain of chamber 1 leaves 2; with only 1 marked, a drain of chamber 2 leaves 1; a drain of both
// leaves 0.
void UpdatePersulfateMarker(int chamber) {
    int marker = CTOCHardwareResource::ms_nPersulfateInjectedChambers.load();
    if (marker == chamber || chamber == CTOCHardwareResource::kBothChambers) {
        marker = 0;
    } else if (marker == CTOCHardwareResource::kBothChambers) {
        marker = chamber == 1 ? 2 : chamber == 2 ? 1 : marker;
    }
    CTOCHardwareResource::ms_nPersulfateInjectedChambers.store(marker);
    CString line;
    line.Format(_T("ChamberDrainProc:Acid used during drain chamber (ID=%d)\n"), chamber);
    CTOCHardwareResource::WriteDebugLine(line);
}

} // namespace

// Runs the whole drain on the calling thread. It returns -1 for chamber 0, and 0 when an abort
// ends it early, in which case RestoreStep is not reached. With noWait it returns as soon as the
// drain is open and leaves the closing to the armed closer, so neither the chase nor RestoreStep
// runs.
int CTOCHardwareResource::ChamberDrainProc(int chamber, bool chase, UINT extraDrainMs, bool noWait, bool abortable) {
    if (chamber == 0) {
        return -1;
    }
    // A drain of the chamber takes over from one left open before.
    DisarmAutoClose(chamber);
    Log(chamber == 1   ? _T("Chamber1 Drain Starts ...\n")
        : chamber == 2 ? _T("Chamber2 Drain Starts ...\n")
                       : _T("Chamber1 and Chamber2 Drain Starts ...\n"));
    if (chase) {
        Log(_T("\t\t Drain with CHASE...\n"));
    }
    // The mode is read once, so the pressurise and restore steps of one drain agree even if the
    // setting changes in between.
    const int mode = GetOxidationMode();
    DrainSteps run(chamber, abortable);

    // A value from Set means that the drain has to end with that value; an empty one means go on.
    // The other valve steps below follow the same rule.
    if (const auto end = run.Set(PressurizeStep(chamber, mode))) {
        return *end;
    }
    const std::uint64_t drainTime = DrainTimeMs() + extraDrainMs;
    const DWORD pressurizeStart = platform::Clock::GetTickCount();
    Log(_T("Waiting in Drain with the valves set to Pressurize the Chamber\n"));
    if (!run.WaitSince(pressurizeStart, kPressurizeMs, kPressurizeStepMs) || run.Aborted()) {
        return 0;
    }

    // The opening is wrapped in a function so that OpenAndArmAutoClose can run it under its lock.
    // A stop then cannot slip in between the opening and the arming. The waiting path calls it
    // directly.
    const auto open = [&] { return run.Set(OpenDrainStep(chamber)); };
    // The closer gets the drain time plus a margin of 30 seconds: a drain time of 60000 ms closes
    // after 90000 ms.
    if (noWait) {
        // Bounded below the platform's endless wait.
        const auto closeAfter =
            static_cast<DWORD>(std::min<std::uint64_t>(drainTime + kAutoCloseMarginMs, 0xFFFFFFFEu));
        const auto end = OpenAndArmAutoClose(chamber, closeAfter, open);
        return end ? *end : 0;
    }
    if (const auto end = open()) {
        return *end;
    }

    // The clock starts before the acid is drawn, so the draw runs inside the drain time. If it
    // takes 8 of 60 seconds, the wait further down lasts only the other 52.
    const DWORD drainStart = platform::Clock::GetTickCount();
    Log(_T("Waiting to Drain the Chamber(s)\n"));
    int result = 0;
    UINT steps = 0;
    const int chambers = chamber == kBothChambers ? 2 : 1;
    // When the steps cannot be worked out, ChaseSteps has already raised the error, and the drain
    // carries on without acid.
    const bool chaseSteps = chase && ChaseSteps(DrainSettings().DrainAcidChaseVolInUL, chambers, steps) == 0;
    if (chaseSteps) {
        CString scratch;
        // The bubble has to be taken in before the acid, while the syringe still has its stroke
        // ahead of it.
        AspirateBubble(abortable ? 1 : 0, scratch);
        if (run.Aborted()) {
            return 0;
        }
        const SyringeSettings settings = GetSyringeSettings();
        SyringeCommand draw;
        draw.Valve(kPortAcid, kToAcidRotation)
            .Speed(settings.nReagentRinseAspirateSpeedPct)
            .Aspirate(steps * static_cast<UINT>(chambers));
        const auto drawn = RunChaseCommand(draw, run);
        if (!drawn) {
            return 0;
        }
        // The drain goes on whatever the draw returned, so that the valves still reach the restore
        // step.
        result = *drawn;
    }
    if (!run.WaitSince(drainStart, drainTime, kDrainStepMs)) {
        return 0;
    }

    if (chaseSteps) {
        const SyringeSettings settings = GetSyringeSettings();
        SyringeCommand push;
        // For both chambers, one command dispenses twice: first half of the drawn acid to chamber
        // 1, then the other half to chamber 2. With 500 steps per chamber, the draw took 1000 and
        // each dispense gives 500.
        push.ValveFrom(kPortAcid, chamber == 2 ? kPortChamber2 : kPortChamber1)
            .Speed(settings.nWasteDispenseSpeedPct)
            .Dispense(steps);
        if (chamber == kBothChambers) {
            push.ValveFrom(kPortAcid, kPortChamber2).Dispense(steps);
        }
        const auto pushed = RunChaseCommand(push, run);
        if (!pushed) {
            return 0;
        }
        result = *pushed;
        CString scratch;
        // The syringe is made ready again before the valves are restored, because the chase has
        // used its stroke.
        ReadyAndBackfillSyringe(abortable ? 1 : 0, scratch);
        if (run.Aborted()) {
            return 0;
        }
    }

    if (run.Aborted()) {
        return 0;
    }
    const int solids = SolidsIntro();
    // This only writes a log line; the valves are restored all the same.
    if (mode == kWetChemistry && solids == 1 && (chamber == 2 || chamber == kBothChambers)) {
        Log(_T("Solids sample intro should not use chamber two.\n"));
    }
    if (const auto end = run.Set(RestoreStep(chamber, mode, solids), &result)) {
        return *end;
    }
    // The marker changes only after a chase that got as far as restored valves. A plain drain
    // leaves it as it was.
    if (chaseSteps) {
        UpdatePersulfateMarker(chamber);
    }
    Log(_T("Drain Complete\n"));
    return result;
}
