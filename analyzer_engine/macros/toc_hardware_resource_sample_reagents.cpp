// One replicate's liquids: rinse water, acid, persulfate and sample drawn
// in one load behind an air bubble (a closed vial pressurised first), that
// load emptied into a chamber or the TC furnace, and the portion-wise
// alternative that moves sample and acid into chamber 1 stroke by stroke.
#include <algorithm>
#include <initializer_list>
#include <utility>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/peripherals/syringe_command.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

using HR = CTOCHardwareResource;

constexpr LPCTSTR kAspirateName = _T("AspirateSampleWithReagents");
constexpr LPCTSTR kInjectName = _T("InjectSampleWithReagents");
constexpr LPCTSTR kPortionsName = _T("AspirateAndInjectSampleWithReagents");
constexpr UINT kBadPortLogText = 2740;
constexpr UINT kBadPortStatusText = 1832;
constexpr DWORD kNotLatched = 0;
constexpr int kSettleMs = 1000;

// Carrier gas on a closed vial for the time its volume needs: 0 done (or
// the abort flag cut the wait short), -1 when the pressure or the sparge
// valve failed.
int PressuriseClosedVial(int sampleMicrolitres, int vialMicrolitres, CString& error) {
    float psi = 0.0f;
    if (HR::ReadClosedVialPressure(psi, error) < 0) {
        return -1;
    }
    // A vial volume of -1 means that the sample volume decides. With a sample of 500 uL and a vial
    // volume of 2000 uL, the gas time is worked out for 2000 uL and the difference is logged.
    const int volume = vialMicrolitres == -1 ? sampleMicrolitres : vialMicrolitres;
    if (volume != sampleMicrolitres) {
        CString line;
        line.Format(_T("Sample Vol Aspirated = %dUL but to pressurize closed vial %dUL is considered\n"),
                    sampleMicrolitres, volume);
        HR::WriteDebugLine(line);
    }
    DWORD wait = 0;
    // A return of 0 means no gas is needed, so the sparge valve is not touched.
    if (HR::GetClosedVialWaitMs(volume, psi, wait) == 0) {
        return 0;
    }
    if (HR::SetClosedVialSparge(1, error) < 0) {
        return -1;
    }
    if (wait > 0) {
        CString line;
        line.Format(_T("System is waiting for %d MS to pressurize closed vial\n"), static_cast<int>(wait));
        HR::WriteDebugLine(line);
        HR::SleepUnlessAborted(wait, 1000);
    }
    // Also reached when an abort cut the sleep short, so the gas does not stay on; a failure to
    // close becomes the result.
    return HR::SetClosedVialSparge(0, error);
}

} // namespace

// Builds one load in the syringe: bubble, rinse water, acid, persulfate, sample and, when split,
// the rest of the acid. What is drawn last lies nearest the valve and leaves first, which is the
// order InjectSampleWithReagents counts on for an unsplit load. An abort returns 0 without the
// ENDS marker.
int CTOCHardwareResource::AspirateSampleWithReagents(BYTE split, int sampleMicrolitres, int persulfateMicrolitres,
                                                     int acidMicrolitres, int rinseMicrolitres,
                                                     BYTE sampleFromRinsePort, BYTE acidFromPort4, CString& error,
                                                     int vialMicrolitres) {
    WriteSyringeMacroBegins(kAspirateName);
    if (GetSampleIntroDeviceConfig() == nullptr) {
        return -1;
    }
    const int closed = IsClosedVial();
    const SyringeSettings settings = GetSyringeSettings();
    const int firstAcid = split != 0 ? acidMicrolitres / 2 : acidMicrolitres;
    // The remainder goes to the second part, so no acid is lost to rounding: 101 uL split gives 50
    // and then 51.
    const int secondAcid = acidMicrolitres - firstAcid;
    UINT rinseSteps = 0;
    UINT firstAcidSteps = 0;
    UINT persulfateSteps = 0;
    UINT sampleSteps = 0;
    UINT secondAcidSteps = 0;
    const std::initializer_list<std::pair<int, UINT*>> volumes = {{rinseMicrolitres, &rinseSteps},
                                                                  {firstAcid, &firstAcidSteps},
                                                                  {persulfateMicrolitres, &persulfateSteps},
                                                                  {sampleMicrolitres, &sampleSteps},
                                                                  {secondAcid, &secondAcidSteps}};
    // All volumes are converted before anything moves, so one that is refused cannot leave a
    // half-drawn load in the syringe.
    for (const auto& [volume, steps] : volumes) {
        if (GetStrokeSteps(kAspirateName, volume, settings, *steps) < 0) {
            return -1;
        }
    }

    AspirateBubble(1, error);
    if (IsSystemAbort()) {
        return 0;
    }
    // The bubble leaves the valve at the sparge port. From here on this variable follows the
    // valve, because ValveFrom needs the port it starts from.
    int port = kPortSparge;
    int result = 0;
    bool aborted = false;
    // The choice holds for both parts of a split acid.
    const int acidPort = acidFromPort4 != 0 ? kPortPersulfate : kPortAcid;
    {
        // The block limits the life of this command, so it is gone before the wait for a closed
        // vial begins.
        SyringeCommand command;
        bool any = false;
        // Adds one draw to the command and records the new valve position. Nothing moves until the
        // collected draws are sent together below.
        auto draw = [&](int target, UINT steps) {
            command.ValveFrom(port, target)
                .Speed(settings.nReagentRinseAspirateSpeedPct)
                .Aspirate(steps)
                .Delay(settings.nSyringeDelayMs);
            port = target;
            any = true;
        };
        if (rinseMicrolitres >= 1) {
            draw(kPortRinse, rinseSteps);
        }
        // With a split of 1 uL the first part is 0 steps, but the valve
        // still goes to the acid.
        if (acidMicrolitres >= 1) {
            draw(acidPort, firstAcidSteps);
        }
        if (persulfateMicrolitres >= 1) {
            draw(kPortPersulfate, persulfateSteps);
        }
        // With no rinse water, acid or persulfate there is nothing to send, and the sample draw
        // starts from the sparge port.
        if (any) {
            // A failed send is remembered but does not stop the sample draw; only an abort returns
            // here.
            KeepFirstFailure(result, SendAndWait(command, kSendFailedStatusText, true, aborted));
            if (aborted) {
                return 0;
            }
        }
    }

    if (sampleMicrolitres > 0) {
        // Without the needed pressure the sample is not drawn, and the reagents already taken in
        // stay in the syringe.
        if (closed == 1 && PressuriseClosedVial(sampleMicrolitres, vialMicrolitres, error) < 0) {
            return -1;
        }
        if (IsSystemAbort()) {
            return 0;
        }
        // Water from the rinse port can stand in for the sample, drawn at the same sample speed.
        const int samplePort = sampleFromRinsePort != 0 ? kPortRinse : kPortSample;
        SyringeCommand command;
        command.ValveFrom(port, samplePort)
            .Speed(settings.nSampleAspirateSpeedPct)
            .Aspirate(sampleSteps)
            .Delay(settings.nSyringeDelayMs);
        port = samplePort;
        KeepFirstFailure(result, SendAndWait(command, kSendFailedStatusText, true, aborted));
        if (aborted) {
            return 0;
        }
        // The sparge valve is told to close once more after the draw, whether or not gas was
        // needed, and a failure here ends the macro with -1.
        if (closed == 1) {
            if (SetClosedVialSparge(0, error) < 0) {
                return -1;
            }
            if (IsSystemAbort()) {
                return 0;
            }
            KeepFirstFailure(result, 0);
        }
    }

    // Acid of 1 uL splits into 0 and 1, so it is drawn entirely here; with no acid at all the step
    // is skipped.
    if (split != 0 && secondAcid > 0) {
        SyringeCommand command;
        command.ValveFrom(port, acidPort)
            .Speed(settings.nReagentRinseAspirateSpeedPct)
            .Aspirate(secondAcidSteps)
            .Delay(settings.nSyringeDelayMs);
        KeepFirstFailure(result, SendAndWait(command, kSendFailedStatusText, true, aborted));
        if (aborted) {
            return 0;
        }
    }
    WriteSyringeMacroEnds(kAspirateName);
    return result;
}

// Empties the load in two dispenses with a settling delay between them, followed by the air. The
// caller must pass the volumes that were drawn, since nothing here checks what the syringe holds.
int CTOCHardwareResource::InjectSampleWithReagents(BYTE delayed, int port, int sampleMicrolitres,
                                                   int persulfateMicrolitres, int acidMicrolitres,
                                                   int chaseMicrolitres, StateMachineID machine, CString& /*error*/,
                                                   BYTE emptyAll) {
    WriteSyringeMacroBegins(kInjectName);
    CString line;
    line.Format(_T("CTOCHardwareResource::InjectSampleWithReagents - sample to inject %d uL\n"), sampleMicrolitres);
    WriteDebugLine(line);

    // Half the bubble that AspirateBubble drew: the other half stays in the
    // syringe unless the plunger goes to 0.
    const SyringeSettings settings = GetSyringeSettings();
    UINT bubbleSteps = 0;
    UINT firstSteps = 0;
    UINT secondSteps = 0;
    // Sample and persulfate were drawn last and so leave first; acid and rinse water follow as the
    // chase. With 500 sample, 100 persulfate, 50 acid and 200 chase the parts are 600 and 250 uL.
    // Adding as double keeps large volumes from overflowing int.
    const double first = static_cast<double>(sampleMicrolitres) + persulfateMicrolitres;
    const double second = static_cast<double>(acidMicrolitres) + chaseMicrolitres;
    // All three conversions come before the first movement, so a refused volume returns -1 with
    // the load still in the syringe.
    if (GetAirBubbleSteps(bubbleSteps) < 0 || GetStrokeSteps(kInjectName, first, settings, firstSteps) < 0 ||
        GetStrokeSteps(kInjectName, second, settings, secondSteps) < 0) {
        return -1;
    }
    const UINT halfBubbleSteps = bubbleSteps / 2;
    int speed = settings.nSampleDispenseSpeedPct;
    // Only oxidation mode 2 with chamber 2 takes its speed from the table, chosen by sample plus
    // chase; other injections keep the sample dispense speed.
    if (GetOxidationMode() == 2 && port == kPortChamber2) {
        speed = GetTCTNbSmplInjSpeed(static_cast<int>(static_cast<long long>(sampleMicrolitres) + chaseMicrolitres));
    }

    // The pause comes before the command exists, so a paused machine does not hold one.
    CStateMachineController1::WaitWhilePaused(machine);
    int result = 0;
    if (port != kPortChamber1 && port != kPortChamber2) {
        // Nothing moves, and the caller must not take it for an injection.
        RaiseMacroSystemError(Text(kBadPortLogText), Text(kBadPortStatusText), kNotLatched);
        result = -1;
    } else {
        SyringeCommand command;
        command.Valve(port, CSyringeCommand::kClockwise)
            .Speed(speed)
            .Dispense(firstSteps)
            .Delay(kSettleMs)
            .Dispense(secondSteps);
        // The delayed form takes precedence, so emptyAll has no effect when both are set. The air
        // was drawn first and lies next to the plunger, so it leaves last and pushes the liquid
        // ahead of it.
        if (delayed != 0) {
            command.Delay(kSettleMs).Dispense(halfBubbleSteps);
        } else if (emptyAll != 0) {
            command.Empty();
        } else {
            command.Dispense(halfBubbleSteps);
        }
        DWORD estimate = 0;
        // Sending and completing are separate so that the persulfate can be marked in between,
        // before an abort or a failed wait can leave this method.
        const int sent = command.Send(estimate);
        // Marked even when the send failed: a needless acid chase costs
        // less than persulfate left behind.
        if (persulfateMicrolitres > 0) {
            AddPersulfateChamber(port);
            line.Format(_T("InjectSampleWithReagents: Persulfate %d ul in Chamber%d\n"), persulfateMicrolitres,
                        port == kPortChamber1 ? 1 : 2);
            WriteDebugLine(line);
        }
        if (IsSystemAbort()) {
            return 0;
        }
        result = CompleteSyringeCommand(sent, estimate, kSendFailedStatusText, nullptr);
    }
    CStateMachineController1::WaitWhilePaused(machine);
    WriteSyringeMacroEnds(kInjectName);
    return result;
}

// Picks the injection speed by volume and syringe size. A sample of 400 uL with 100 uL chase makes
// 500, row 1, and a 2500 uL syringe is column 1, which gives the 250 to 500 uL setting for that
// size.
int CTOCHardwareResource::GetTCTNbSmplInjSpeed(int microlitres) {
    const CTOCQ750IniConfig& ini = *CTOCQ750IniConfig::GetInstance();
    // Sizes outside the range use the nearest end: 500 counts as 1000 and 8000 as 5000. A size in
    // between, such as 2000, matches no column and gets the fixed speed of 5.
    const int size = std::clamp(GetActiveSyringeSize(), 1000, 5000);
    const int column = size == 1000 ? 0 : size == 2500 ? 1 : size == 5000 ? 2 : -1;
    if (column < 0) {
        return 5;
    }
    // Upper limits belong to the lower row: 250 is row 0 and 251 is row 1, while 1001 and above
    // are row 3.
    const int row = microlitres <= 250 ? 0 : microlitres <= 500 ? 1 : microlitres <= 1000 ? 2 : 3;
    const int speeds[4][3] = {
        {ini.TCTNbSmplInjSpeedPctForVol_0_250ul_Syr_1000ul, ini.TCTNbSmplInjSpeedPctForVol_0_250ul_Syr_2500ul,
         ini.TCTNbSmplInjSpeedPctForVol_0_250ul_Syr_5000ul},
        {ini.TCTNbSmplInjSpeedPctForVol_250_500ul_Syr_1000ul, ini.TCTNbSmplInjSpeedPctForVol_250_500ul_Syr_2500ul,
         ini.TCTNbSmplInjSpeedPctForVol_250_500ul_Syr_5000ul},
        {ini.TCTNbSmplInjSpeedForVol_500_1000ul_Syr_1000ul, ini.TCTNbSmplInjSpeedForVol_500_1000ul_Syr_2500ul,
         ini.TCTNbSmplInjSpeedForVol_500_1000ul_Syr_5000ul},
        {ini.TCTNbSmplInjSpeedForVol_1000_above_ul_Syr_1000ul, ini.TCTNbSmplInjSpeedForVol_1000_above_ul_Syr_2500ul,
         ini.TCTNbSmplInjSpeedForVol_1000_above_ul_Syr_5000ul},
    };
    return speeds[row][column];
}

// Moves the sample completely before the acid, each in as many portions as the syringe needs, so
// the volumes do not have to fit into one load.
int CTOCHardwareResource::AspirateAndInjectSampleWithReagents(CStateMachine1* machine, BYTE fromRinsePort,
                                                              int sampleMicrolitres, int acidMicrolitres,
                                                              CString& error) {
    WriteSyringeMacroBegins(kPortionsName);
    // Tested before the settings are read or a stroke is built, so without a syringe the caller
    // gets an error text and -1.
    if (!CSyringe::HasInstance()) {
        error = Text(kNoSyringeText);
        return -1;
    }
    const SyringeSettings settings = GetSyringeSettings();
    const int furnace = GetOxidationMode() == 2 ? 1 : 6;
    auto picture = [&](int intro) {
        // The picture is optional: without a machine or a current state the liquids still move.
        if (CState1* state = machine != nullptr ? machine->GetCurrentState() : nullptr) {
            state->UpdateStateImage(intro, 5, 2, furnace, 1);
        }
    };
    // Each portion is emptied whole into chamber 1.
    auto portions = [&](int total, int source, int speed, int& result) {
        BubbleStrokes strokes;
        strokes.total = total;
        strokes.stopOnSendFailure = true;
        // Captured by reference, which holds because the strokes run before this lambda returns.
        strokes.build = [&](SyringeCommand& command, UINT steps) {
            // Each stroke starts at the sparge port, where its bubble left the valve, even though
            // the stroke before ended at chamber 1.
            command.ValveFrom(kPortSparge, source)
                .Speed(speed)
                .Aspirate(steps)
                .Delay(settings.nSyringeDelayMs)
                .Valve(kPortChamber1, CSyringeCommand::kClockwise)
                .Speed(settings.nSampleDispenseSpeedPct)
                .Empty();
        };
        return RunBubbleStrokes(strokes, error, result);
    };

    int result = 0;
    if (sampleMicrolitres > 0) {
        picture(fromRinsePort != 0 ? 5 : 3);
        const int source = fromRinsePort != 0 ? kPortRinse : kPortSample;
        const int speed =
            fromRinsePort != 0 ? settings.nReagentRinseAspirateSpeedPct : settings.nSampleAspirateSpeedPct;
        // Kept apart from the overall result, so the acid's outcome cannot overwrite a failure
        // noted for the sample.
        int moved = 0;
        if (!portions(sampleMicrolitres, source, speed, moved)) {
            return moved;
        }
        KeepFirstFailure(result, moved);
    }
    if (acidMicrolitres > 0) {
        picture(4);
        int moved = 0;
        if (!portions(acidMicrolitres, kPortAcid, settings.nReagentRinseAspirateSpeedPct, moved)) {
            return moved;
        }
        KeepFirstFailure(result, moved);
    }
    WriteSyringeMacroEnds(kPortionsName);
    return result;
}
