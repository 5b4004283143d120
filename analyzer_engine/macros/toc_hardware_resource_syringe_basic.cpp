// The smallest syringe macros: emptying the syringe, drawing rinse water and
// drawing the air bubble that separates one liquid from the next.
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/peripherals/syringe_command.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"

namespace {

using HR = CTOCHardwareResource;

constexpr UINT kSpargeOnLogText = 2969;
constexpr UINT kSpargeOnStatusText = 1828;
constexpr UINT kSpargeOffLogText = 2965;
constexpr UINT kSpargeOffStatusText = 1827;

// Switches the sample sparge valve (first valve of bank B), the rest of the
// bank unchanged: 0, or -1 after raising the bank-B system error.
int SwitchSampleSparge(bool on, CString& error) {
    if (CHardware::GetInstance()->SetValveBStates(on ? 1 : 0, -1, -1, -1, -1, -1, -1, -1, error) != 0) {
        if (on) {
            HR::RaiseMacroSystemError(HR::Text(kSpargeOnLogText), HR::Text(kSpargeOnStatusText) + _T(" ") + error,
                                      HR::kValveBankBErrorBit);
        } else {
            HR::RaiseMacroSystemError(HR::Text(kSpargeOffLogText) + error, HR::Text(kSpargeOffStatusText) + error,
                                      HR::kValveBankBErrorBit);
        }
        return -1;
    }
    HR::ClearMacroSystemError(HR::kValveBankBErrorBit);
    return 0;
}

} // namespace

// Empties the syringe to waste in one command. With `abortable` set, the abort flag is tested once
// the command is built but not sent; returning then lets the command's destructor drop the steps
// and release the builder.
int CTOCHardwareResource::ReadySyringe(CString& error, int abortable) {
    WriteSyringeMacroBegins(_T("ReadySyringe"));
    if (!CSyringe::HasInstance()) {
        error = Text(kNoSyringeText);
        return -1;
    }
    const SyringeSettings settings = GetSyringeSettings();
    // The present port is needed to choose the valve's direction of rotation; without a pump
    // object it reads as the waste port.
    const int port = GetCurrentValvePort(error);
    SyringeCommand command;
    // The valve step must come before the emptying, or the contents would leave through whichever
    // port was selected last.
    command.ValveFrom(port, kPortWaste).Speed(settings.nWasteDispenseSpeedPct).Empty().Delay(settings.nSyringeDelayMs);
    if (abortable != 0 && IsSystemAbort()) {
        return 0;
    }
    bool aborted = false;
    const int result = SendAndWait(command, kTimedOutStatusText, false, aborted);
    if (result == 0) {
        ClearMacroSystemError(kSyringeErrorBit);
    }
    WriteSyringeMacroEnds(_T("ReadySyringe"));
    return result;
}

// ReadySyringe's result and error text are dropped here, so a failed send or wait shows only
// through the system error raised on the way.
int CTOCHardwareResource::ReadySyringeProc() {
    WriteDebugLine(_T("Parallel ReadySyringeProc -  STARTS\n"));
    if (IsSystemAbort()) {
        return 0;
    }
    // The instance is not used here; the abort flag is tested again after the call, before
    // anything goes to the pump.
    CStateMachineController1::GetInstance();
    if (IsSystemAbort()) {
        return 0;
    }
    CString error;
    ReadySyringe(error, 1);
    WriteDebugLine(_T("Parallel ReadySyringeProc -  ENDS\n"));
    return 0;
}

// Thread entry for ReadySyringeProc; it returns 0 whatever the emptying did.
int CTOCHardwareResource::ReadySyringeThreadProc(void* /*argument*/) {
    RunGuarded(_T("CTOCHardwareResource::ReadySyringeThreadProc"), _T("ReadySyringeThreadException"),
               [] { ReadySyringeProc(); });
    return 0;
}

// Adds rinse water to whatever the syringe already holds, as no step empties it first. A volume of
// 0 or less is ignored and counts as success.
int CTOCHardwareResource::AspirateRinse(int microlitres, CString& /*error*/) {
    WriteSyringeMacroBegins(_T("AspirateRinse"));
    if (microlitres <= 0) {
        WriteDebugLine(_T("[WARNING] - System is trying to aspirate 0 ml rinse water (ignored).\n"));
        return 0;
    }
    const SyringeSettings settings = GetSyringeSettings();
    UINT steps = 0;
    // The steps are cut to a whole number: at 20 steps per uL, 100 uL become 2000. A volume beyond
    // the full stroke is refused here, before any command is built.
    if (MicrolitresToSteps(microlitres, settings, steps) != 0) {
        return -1;
    }
    SyringeCommand command;
    command.Valve(kPortRinse, CSyringeCommand::kClockwise)
        .Speed(settings.nReagentRinseAspirateSpeedPct)
        .Aspirate(steps);
    if (IsSystemAbort()) {
        return 0;
    }
    bool aborted = false;
    // With the abort test after the send, an abort returns at once without waiting, so the pump
    // may still be moving when this macro ends.
    const int result = SendAndWait(command, kSendFailedStatusText, true, aborted);
    if (aborted) {
        return 0;
    }
    WriteSyringeMacroEnds(_T("AspirateRinse"));
    return result;
}

// Draws the bubble through the sample port and empties the syringe to waste, with pause points for
// the given machine around the work. An abort before the send returns 0, just like success.
int CTOCHardwareResource::SampleDrawAirBubble(StateMachineID machine, CString& error) {
    WriteSyringeMacroBegins(_T("SampleDrawAirBubble"));
    const SyringeSettings settings = GetSyringeSettings();
    const int port = GetCurrentValvePort(error);
    CStateMachineController1::WaitWhilePaused(machine);
    UINT bubble = 0;
    // The configured constant is scaled by syringe size: on a 2500 uL syringe a constant of 50
    // gives 25000 / 2500 * 50 = 500 steps. Without a known size there is no bubble and the macro
    // fails.
    if (GetAirBubbleSteps(bubble) != 0) {
        return -1;
    }
    SyringeCommand command;
    // No speed step before the emptying: it runs at the sample aspirate speed.
    command.ValveFrom(port, kPortSample)
        .Speed(settings.nSampleAspirateSpeedPct)
        .Aspirate(bubble)
        .Valve(kPortWaste, CSyringeCommand::kClockwise)
        .Empty();
    if (IsSystemAbort()) {
        return 0;
    }
    CStateMachineController1::WaitWhilePaused(machine);
    bool aborted = false;
    if (SendAndWait(command, kSendFailedStatusText, false, aborted) != 0) {
        return -1;
    }
    CStateMachineController1::WaitWhilePaused(machine);
    WriteSyringeMacroEnds(_T("SampleDrawAirBubble"));
    return 0;
}

// Draws the bubble through the sparge port while the sample sparge valve is open: valve on, one
// stroke, valve off. `abortable` decides whether the macro's own abort tests count; the wait for
// the pump watches the flag in either case.
int CTOCHardwareResource::AspirateBubble(int abortable, CString& error) {
    WriteSyringeMacroBegins(_T("AspirateBubble"));
    const bool testAbort = abortable != 0;
    if (testAbort && IsSystemAbort()) {
        return 0;
    }
    UINT bubble = 0;
    // Worked out before the valve is touched, so a missing syringe size fails with the valve as it
    // was.
    if (GetAirBubbleSteps(bubble) != 0) {
        return -1;
    }
    const SyringeSettings settings = GetSyringeSettings();
    const int port = GetCurrentValvePort(error);
    if (SwitchSampleSparge(true, error) != 0) {
        return -1;
    }
    SyringeCommand command;
    command.ValveFrom(port, kPortSparge).Speed(settings.nSampleAspirateSpeedPct).Aspirate(bubble);
    if (testAbort && IsSystemAbort()) {
        return 0;
    }
    // A failed stroke is reported by its system error; the valve still closes.
    bool aborted = false;
    const int stroke = SendAndWait(command, kSendFailedStatusText, false, aborted);
    // The wait also returns 0 when an abort cuts it short, so a `stroke` of 0 alone does not prove
    // that the plunger has finished.
    if (testAbort && IsSystemAbort()) {
        return 0;
    }
    // Reached after a failed stroke too; a failure to close takes precedence over the stroke's own
    // result.
    if (SwitchSampleSparge(false, error) != 0) {
        return -1;
    }
    WriteSyringeMacroEnds(_T("AspirateBubble"));
    // The mended result: a failed stroke is a failure, the valve being closed.
    return stroke;
}
