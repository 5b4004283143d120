// The chamber rinses: rinse water drawn from the rinse port and dispensed
// into the chamber in strokes the syringe can take, then the chamber drained
// on a drain thread, as many times as asked.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/macros/toc_hardware_resource_drain_valves.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"

namespace {

using namespace drain_valves;

constexpr LPCTSTR kRinseFamily = _T("\n\tDRAIN AND RINSE MACRO");
constexpr int kCombustion = 2;
constexpr UINT kRinsesText = 2521;
constexpr UINT kRinsesOtherText = 2522;
constexpr UINT kRinsesStatusText = 1834;
constexpr UINT kVolumeText = 2527;
constexpr UINT kVolumeErrorText = 2526;
constexpr UINT kVolumeStatusText = 1833;
constexpr DWORD kSyringeWaitMs = 600000;
// The dispense into the chamber turns the valve in this direction.
constexpr int kToChamberRotation = 0;
// A drain inside a rinse is waited for up to this many drain times.
constexpr std::uint64_t kDrainWaitFactor = 4;

// The order of the three tests after a bank is set: 'A' the abort test
// (ends the rinse with 0), 'P' the pause point, 'C' the bank's result
// (ends it with -1 and the bank's error, or clears the bank's bit).
constexpr std::string_view kAbortPauseCheck = "APC";
constexpr std::string_view kCheckAbortPause = "CAP";
constexpr std::string_view kAbortCheckPause = "ACP";

// One rinse macro's run: its name for the log, the chamber whose texts its
// bank failures use, the calling machine's pause point and pausable window.
class RinseRun {
public:
    RinseRun(LPCTSTR name, int chamber, int machine) : m_name(name), m_chamber(chamber), m_machine(machine) {}

    static bool Aborted() { return CTOCHardwareResource::IsSystemAbort(); }
    void PausePoint() const { CStateMachineController1::WaitWhilePaused(m_machine); }
    // While it lives a pause of the machine may take effect; it closes on
    // every way out of the rinse.
    CTOCHardwareResource::PausableWait Pausable() const {
        return CTOCHardwareResource::PausableWait(static_cast<StateMachineID>(m_machine));
    }

    void Marker(LPCTSTR word) const { CTOCHardwareResource::WriteMacroMarker(kRinseFamily, m_name, word); }

    // The count and volume checks: a value when they refuse.
    std::optional<int> Refuse(int rinses, int microlitres, UINT rinsesText, CString& error) const {
        if (rinses <= 0) {
            CTOCHardwareResource::RaiseMacroSystemError(CTOCHardwareResource::Text(rinsesText),
                                                        CTOCHardwareResource::Text(kRinsesStatusText), 0);
            error = CTOCHardwareResource::Text(kRinsesText);
            return -1;
        }
        if (microlitres <= 0) {
            CTOCHardwareResource::RaiseMacroSystemError(CTOCHardwareResource::Text(kVolumeText),
                                                        CTOCHardwareResource::Text(kVolumeStatusText), 0);
            error = CTOCHardwareResource::Text(kVolumeErrorText);
            return -2;
        }
        return std::nullopt;
    }

    // Sets a bank and runs its tests in `order`: a value when the rinse
    // ends here.
    std::optional<int> Set(Bank bank, const States& states, std::string_view order) const {
        const int result = SetBank(bank, states);
        for (const char test : order) {
            if (test == 'A' && Aborted()) {
                return 0;
            }
            if (test == 'P') {
                PausePoint();
            }
            if (test == 'C' && CheckBank(bank, result, RinseTexts(bank, m_chamber)) != 0) {
                return -1;
            }
        }
        return std::nullopt;
    }

    // Fills the chamber at `port` with `microlitres` of rinse water: a value
    // when the rinse ends here.
    std::optional<int> Fill(int port, int microlitres, bool logs, bool pauseAfterPort) const;

    // Schedules the chamber's drain inside the pausable window.
    static void ScheduleDrain(int chamber, UINT extraDrainMs) {
        CTOCHardwareResource::ScheduleChamberDrain(chamber, false, extraDrainMs, false, true);
    }

private:
    template <class... Values> void LogLine(LPCTSTR format, Values... values) const {
        CString line;
        line.Format(format, CString(m_name), values...);
        CTOCHardwareResource::WriteDebugLine(line);
    }

    LPCTSTR m_name;
    const int m_chamber;
    const int m_machine;
};

std::optional<int> RinseRun::Fill(int port, int microlitres, bool logs, bool pauseAfterPort) const {
    CString ignored;
    int current = CTOCHardwareResource::GetCurrentValvePort(ignored);
    if (Aborted()) {
        return 0;
    }
    if (pauseAfterPort) {
        PausePoint();
    }
    if (logs) {
        LogLine(_T("\tDRAIN AND RINSE MACRO - %s : Total Rinse Volume = %d ul\n"), microlitres);
    }
    int rinsed = 0;
    do {
        int stroke = 0;
        UINT steps = 0;
        if (CTOCHardwareResource::NextStrokeVolume(microlitres, rinsed, false, stroke) != 0) {
            return -1;
        }
        if (CTOCHardwareResource::MicrolitresToSteps(stroke, steps) != 0) {
            CTOCHardwareResource::RaiseMacroSystemError(
                CTOCHardwareResource::Text(CTOCHardwareResource::kSendFailedLogText),
                CTOCHardwareResource::Text(CTOCHardwareResource::kSendFailedStatusText),
                CTOCHardwareResource::kSyringeErrorBit);
            return -1;
        }
        if (logs) {
            LogLine(_T("\tDRAIN AND RINSE MACRO - %s : Start to Rinse %d ul\n"), stroke);
        }
        rinsed += stroke;
        const CTOCHardwareResource::SyringeSettings settings = CTOCHardwareResource::GetSyringeSettings();
        CTOCHardwareResource::SyringeCommand command;
        command.ValveFrom(current, CTOCHardwareResource::kPortRinse)
            .Speed(settings.nReagentRinseAspirateSpeedPct)
            .Aspirate(steps)
            .Valve(port, kToChamberRotation)
            .Speed(settings.nWasteDispenseSpeedPct)
            .Dispense(steps);
        if (Aborted()) {
            return 0;
        }
        current = port;
        DWORD estimate = 0;
        const int sent = command.Send(estimate);
        if (Aborted()) {
            return 0;
        }
        // A pump that stayed busy is raised and the rinse goes on; a command
        // the pump did not take ends it.
        CTOCHardwareResource::CompleteSyringeCommand(sent, estimate, CTOCHardwareResource::kSendFailedStatusText,
                                                     nullptr);
        if (sent < 0) {
            return -1;
        }
        if (logs) {
            LogLine(_T("\tDRAIN AND RINSE MACRO - %s : End Rinse %d ul [ total Rinsed = %d ul]\n"), stroke, rinsed);
        }
    } while (microlitres - rinsed > 0);
    if (logs) {
        LogLine(_T("\tDRAIN AND RINSE MACRO - %s : Rinse complete [ Total volume Rised = %d ul]\n"), rinsed);
    }
    return std::nullopt;
}

// The drain time of the drain settings plus the extra time, four times over.
DWORD DrainWaitMs(UINT extraDrainMs) {
    // Bounded below the platform's endless wait.
    return static_cast<DWORD>(std::min<std::uint64_t>(kDrainWaitFactor * (DrainTimeMs() + extraDrainMs), 0xFFFFFFFEu));
}

// A negative extra time from a method counts as none.
UINT ExtraMs(int extraDrainMs) {
    return static_cast<UINT>(std::max(extraDrainMs, 0));
}

} // namespace

int CTOCHardwareResource::C1Rinse(int rinses, int rinseMicrolitres, int extraDrainMs, int machine, CString& error) {
    const RinseRun run(_T("C1Rinse"), 1, machine);
    run.Marker(_T("BEGINS"));
    if (const auto end = run.Refuse(rinses, rinseMicrolitres, kRinsesText, error)) {
        return *end;
    }
    const UINT extra = ExtraMs(extraDrainMs);
    const int carrier = GetOxidationMode() == kCombustion ? C2_Carrier : C1_Carrier;
    for (int rinse = 0; rinse < rinses; ++rinse) {
        if (const auto end = run.Set(Bank::A, With({{C1_Drain, 0}, {C1_Flow, 1}, {C1_Select, 0}}), kAbortPauseCheck)) {
            return *end;
        }
        if (const auto end = run.Set(Bank::B, With({{carrier, 1}}), kAbortPauseCheck)) {
            return *end;
        }
        if (const auto end = run.Fill(kPortChamber1, rinseMicrolitres, true, false)) {
            return *end;
        }
        run.PausePoint();
        {
            const PausableWait pausable = run.Pausable();
            RinseRun::ScheduleDrain(1, extra);
            if (RinseRun::Aborted()) {
                return 0;
            }
            WaitTillChamberDrained(1, DrainWaitMs(extra));
            if (RinseRun::Aborted()) {
                return 0;
            }
        }
        run.PausePoint();
    }
    if (const auto end =
            run.Set(Bank::A, With({{C1_Drain, 0}, {C1_Flow, 1}, {C1_Select, SolidsIntro()}}), kAbortPauseCheck)) {
        return *end;
    }
    if (const auto end = run.Set(Bank::B, With({{carrier, 1}}), kCheckAbortPause)) {
        return *end;
    }
    run.Marker(_T("ENDS"));
    return 0;
}

int CTOCHardwareResource::C2Rinse(int rinses, int rinseMicrolitres, int extraDrainMs, int machine, CString& error) {
    const RinseRun run(_T("C2Rinse"), 2, machine);
    run.Marker(_T("BEGINS"));
    if (const auto end = run.Refuse(rinses, rinseMicrolitres, kRinsesOtherText, error)) {
        return *end;
    }
    const UINT extra = ExtraMs(extraDrainMs);
    const States bankA = With({{C2_Drain, 0}, {C2_Flow, 1}, {C2_Select, 0}});
    const States bankB = With({{C2_Carrier, 1}});
    for (int rinse = 0; rinse < rinses; ++rinse) {
        if (const auto end = run.Set(Bank::A, bankA, kCheckAbortPause)) {
            return *end;
        }
        if (const auto end = run.Set(Bank::B, bankB, kCheckAbortPause)) {
            return *end;
        }
        if (const auto end = run.Fill(kPortChamber2, rinseMicrolitres, true, true)) {
            return *end;
        }
        run.PausePoint();
        {
            const PausableWait pausable = run.Pausable();
            RinseRun::ScheduleDrain(2, extra);
            WaitTillChamberDrained(2, DrainWaitMs(extra));
        }
        run.PausePoint();
        if (RinseRun::Aborted()) {
            return 0;
        }
    }
    if (const auto end = run.Set(Bank::A, bankA, kAbortCheckPause)) {
        return *end;
    }
    if (const auto end = run.Set(Bank::B, bankB, kAbortPauseCheck)) {
        return *end;
    }
    run.Marker(_T("ENDS"));
    return 0;
}

int CTOCHardwareResource::C1C2Rinse(int rinses, int rinseMicrolitres, int extraDrainMs, int machine,
                                    CString& error) {
    const RinseRun run(_T("C1C2Rinse"), kBothChambers, machine);
    run.Marker(_T("BEGINS"));
    if (const auto end = run.Refuse(rinses, rinseMicrolitres, kRinsesOtherText, error)) {
        return *end;
    }
    const UINT extra = ExtraMs(extraDrainMs);
    const bool combustion = GetOxidationMode() == kCombustion;
    // Fills one chamber and schedules its drain inside the pausable window;
    // only chamber 1's fill offers a pause point once the port is known.
    const auto fillAndDrain = [&](int chamber, int port) -> std::optional<int> {
        if (const auto end = run.Fill(port, rinseMicrolitres, false, chamber == 1)) {
            return end;
        }
        run.PausePoint();
        {
            const PausableWait pausable = run.Pausable();
            RinseRun::ScheduleDrain(chamber, extra);
            if (RinseRun::Aborted()) {
                return 0;
            }
        }
        run.PausePoint();
        return std::nullopt;
    };
    for (int rinse = 0; rinse < rinses; ++rinse) {
        if (const auto end = run.Set(Bank::A, With({{C1_Drain, 0}, {C1_Flow, 1}, {C1_Select, 0}}), kAbortPauseCheck)) {
            return *end;
        }
        if (const auto end =
                run.Set(Bank::B, With({{combustion ? C2_Carrier : C1_Carrier, 1}}), kAbortPauseCheck)) {
            return *end;
        }
        if (const auto end = fillAndDrain(1, kPortChamber1)) {
            return *end;
        }
        if (const auto end = run.Set(Bank::A, With({{C2_Drain, 0}, {C2_Flow, 1}, {C2_Select, 0}}), kCheckAbortPause)) {
            return *end;
        }
        if (const auto end = run.Set(Bank::B, With({{C2_Carrier, 1}}), kCheckAbortPause)) {
            return *end;
        }
        WaitTillSyringeReady(kSyringeWaitMs, CString());
        if (const auto end = fillAndDrain(2, kPortChamber2)) {
            return *end;
        }
        WaitTillChamberDrained(1, DrainWaitMs(extra));
        if (RinseRun::Aborted()) {
            return 0;
        }
        WaitTillChamberDrained(2, DrainWaitMs(extra));
    }
    run.PausePoint();
    if (const auto end = run.Set(Bank::A,
                                 With({{C1_Drain, 0},
                                       {C1_Flow, 1},
                                       {C1_Select, SolidsIntro()},
                                       {C2_Drain, 0},
                                       {C2_Flow, 1},
                                       {C2_Select, 0}}),
                                 kAbortPauseCheck)) {
        return *end;
    }
    const States bankB = combustion ? With({{C1_Carrier, 0}, {C2_Carrier, 1}}) : With({{C1_Carrier, 1}, {C2_Carrier, 1}});
    if (const auto end = run.Set(Bank::B, bankB, kAbortPauseCheck)) {
        return *end;
    }
    run.Marker(_T("ENDS"));
    return 0;
}
