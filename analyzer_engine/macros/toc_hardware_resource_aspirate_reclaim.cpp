// The prepared sample of chamber 1 taken back for the TC furnace in
// combustion: chamber 1 shut and put under carrier pressure, the reclaim
// line flushed to waste with the chamber's own liquid, then the sample drawn
// behind rinse water and an air bubble, and the carriers set back.
#include <algorithm>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

using HR = CTOCHardwareResource;

constexpr LPCTSTR kName = _T("TCReclaimSampleWithChase");
constexpr UINT kBankALogText = 2926;
constexpr UINT kBankAStatusText = 1816;
constexpr UINT kValvesText = 2954;
constexpr UINT kBankBLogText = 2953;
constexpr UINT kBankBStatusText = 1825;
constexpr DWORD kValveBankAErrorBit = 0x1;
// Lets a caller tell a valve bank that could not be set from the -1 used for a refused volume or a
// missing syringe.
constexpr int kValveFailed = -2;

// Chamber 1 shut, chamber 2 flowing, chamber 2's select as given.
int SetReclaimBankA(int chamber2Select, CString& error) {
    // The text from the hardware call stays local; the caller gets the fixed message in error
    // instead. A later success clears the same bit that a failure raises.
    CString text;
    if (CHardware::GetInstance()->SetValveAStates(0, 0, 0, -1, 1, chamber2Select, -1, -1, text) < 0) {
        error = HR::Text(kValvesText);
        HR::RaiseMacroSystemError(HR::Text(kBankALogText), HR::Text(kBankAStatusText), kValveBankAErrorBit);
        return kValveFailed;
    }
    HR::ClearMacroSystemError(kValveBankAErrorBit);
    return 0;
}

// Carrier through chamber 2 only; the sample sparge as it is.
int SetReclaimBankB(CString& error) {
    CString text;
    if (CHardware::GetInstance()->SetValveBStates(-1, 0, 1, -1, -1, -1, -1, -1, text) < 0) {
        HR::RaiseMacroSystemError(HR::Text(kBankBLogText), HR::Text(kBankBStatusText), HR::kValveBankBErrorBit);
        error = HR::Text(kBankBLogText);
        return kValveFailed;
    }
    HR::ClearMacroSystemError(HR::kValveBankBErrorBit);
    return 0;
}

// The speed is kept per syringe size in the ini settings. Sizes other than 2500 and 5000 take the
// 1000 uL value.
int ReclaimSpeed(const CTOCQ750IniConfig& ini) {
    switch (HR::GetActiveSyringeSize()) {
    case 2500:
        return ini.CmbNPOCSmplReclaimSpeedForSyr_2500ul;
    case 5000:
        return ini.CmbNPOCSmplReclaimSpeedForSyr_5000ul;
    default:
        return ini.CmbNPOCSmplReclaimSpeedForSyr_1000ul;
    }
}

} // namespace

// Returns 0 on an abort, -1 for a refused volume or a missing syringe, and kValveFailed when a
// valve bank cannot be set. These early ends do not write the macro's end line.
int CTOCHardwareResource::TCReclaimSampleWithChase(int sampleMicrolitres, int chaseMicrolitres,
                                                   int primeMicrolitres, StateMachineID machine, CString& error) {
    WriteSyringeMacroBegins(kName);
    const SyringeSettings settings = GetSyringeSettings();
    const CTOCQ750IniConfig& ini = *CTOCQ750IniConfig::GetInstance();
    UINT sampleSteps = 0;
    UINT chaseSteps = 0;
    UINT primeSteps = 0;
    // All three volumes are checked first, so a bad one is found before chamber 1 is shut and
    // pressurised.
    if (GetStrokeSteps(kName, sampleMicrolitres, settings, sampleSteps) < 0 ||
        GetStrokeSteps(kName, chaseMicrolitres, settings, chaseSteps) < 0 ||
        GetStrokeSteps(kName, primeMicrolitres, settings, primeSteps) < 0) {
        return -1;
    }
    auto pause = [machine] { CStateMachineController1::WaitWhilePaused(machine); };

    // Chamber 2's select is 0 while chamber 1 is being pressurised and goes to 1 just before the
    // line is primed.
    if (SetReclaimBankA(0, error) < 0) {
        return kValveFailed;
    }
    if (IsSystemAbort()) {
        return 0;
    }
    pause();
    if (SetReclaimBankB(error) < 0) {
        return kValveFailed;
    }
    {
        // The inner block ties the PausableWait to the sleep, so it is gone before the next valve
        // or syringe step.
        const PausableWait pausable(machine);
        // The upper limit keeps the product within a DWORD: 4000000 s gives 4000000000 ms, below
        // the maximum of 4294967295. A negative setting counts as no wait, and 10 s gives 10000
        // ms.
        const DWORD seconds = static_cast<DWORD>(std::clamp(ini.TCReclaimPressurizeTime, 0, 4000000));
        SleepUnlessAborted(seconds * 1000, 1000);
    }
    pause();
    if (!CSyringe::HasInstance()) {
        error = Text(kNoSyringeText);
        return -1;
    }
    const int port = GetCurrentValvePort(error);
    if (SetReclaimBankA(1, error) < 0) {
        return kValveFailed;
    }

    // The line holds the chamber's liquid of the last reclaim: drawn and
    // sent to waste before the sample.
    const int speed = ReclaimSpeed(ini);
    int result = 0;
    {
        // The order inside the command matters: the prime volume is drawn and emptied to waste
        // first, and only then is the rinse water drawn, so that it stays in the syringe as the
        // chase. A chase of 0 leaves the last part out.
        SyringeCommand command;
        command.ValveFrom(port, kPortChamber1)
            .Speed(speed)
            .Aspirate(primeSteps)
            .Delay(settings.nSyringeDelayMs)
            .ValveFrom(kPortChamber1, kPortWaste)
            .Speed(settings.nWasteDispenseSpeedPct)
            .Empty()
            .Delay(settings.nSyringeDelayMs);
        if (chaseMicrolitres > 0) {
            command.ValveFrom(kPortWaste, kPortRinse)
                .Speed(settings.nReagentRinseAspirateSpeedPct)
                .Aspirate(chaseSteps)
                .Delay(settings.nSyringeDelayMs);
        }
        DWORD estimate = 0;
        // Sending and waiting are split here, unlike in SendAndWait, so that the abort and pause
        // checks fall between them. The command is already on its way when the macro pauses;
        // CompleteSyringeCommand then takes the send result and the time estimate.
        const int sent = command.Send(estimate);
        if (IsSystemAbort()) {
            return 0;
        }
        pause();
        KeepFirstFailure(result, CompleteSyringeCommand(sent, estimate, kSendFailedStatusText, nullptr));
    }

    AspirateBubble(1, error);
    if (IsSystemAbort()) {
        return 0;
    }
    pause();
    if (IsSystemAbort()) {
        return 0;
    }
    pause();
    {
        // The sample goes in last, behind the chase and the bubble, and no dispense follows: it is
        // left in the syringe for the caller's next step.
        SyringeCommand command;
        command.ValveFrom(kPortSparge, kPortChamber1)
            .Speed(speed)
            .Aspirate(sampleSteps)
            .Delay(settings.nSyringeDelayMs);
        bool aborted = false;
        KeepFirstFailure(result, SendAndWait(command, kSendFailedStatusText, true, aborted));
        if (aborted) {
            return 0;
        }
    }

    if (IsSystemAbort()) {
        return 0;
    }
    pause();
    if (SetReclaimBankA(1, error) < 0) {
        return kValveFailed;
    }
    if (IsSystemAbort()) {
        return 0;
    }
    pause();
    if (SetReclaimBankB(error) < 0) {
        return kValveFailed;
    }
    if (IsSystemAbort()) {
        return 0;
    }
    pause();
    WriteSyringeMacroEnds(kName);
    KeepFirstFailure(result, 0);
    return result;
}
