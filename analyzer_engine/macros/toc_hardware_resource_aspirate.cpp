// Macros that fill the syringe with one liquid and leave it there for a
// later injection: the sample (with rinse water behind it, and a closed vial
// pressurised first), the acid, and the persulfate between two acid plugs.
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/syringe_command.h"

namespace {

using HR = CTOCHardwareResource;

constexpr LPCTSTR kSampleName = _T("AspirateSample");
constexpr LPCTSTR kSampleWithChaseName = _T("AspirateSampleWithChase");
constexpr LPCTSTR kAcidName = _T("AspirateAcid");
constexpr LPCTSTR kPersulfateName = _T("AspiratePersulfate");
constexpr UINT kNoAcidLogText = 2045;
constexpr UINT kNoAcidStatusText = 1804;
constexpr UINT kNoPersulfateLogText = 2077;
// Stands where other macros pass an error bit such as kValveBankAErrorBit. The missing-acid error
// has no bit of its own, so this file has none to clear later.
constexpr DWORD kNotLatched = 0;
constexpr DWORD kClosedVialWaitMs = 5000;
constexpr int kSettleMs = 1000;
// The acid plugs around the persulfate, in uL.
constexpr double kLeadingAcidPlug = 100.0;
constexpr double kTrailingAcidPlug = 50.0;

// The sample, behind an air bubble; with `chase` rinse water drawn first.
int AspirateSampleProc(LPCTSTR name, bool withChase, int chaseMicrolitres, int sampleMicrolitres, CString& error) {
    HR::WriteSyringeMacroBegins(name);
    // Only the presence of the block matters here; its contents are not read. An unknown device
    // number also ends the macro at this point.
    if (HR::GetSampleIntroDeviceConfig() == nullptr) {
        return -1;
    }
    // Read once, so that the step that pressurises the vial and the one that takes the pressure
    // off again follow the same answer.
    const int closed = HR::IsClosedVial();
    const HR::SyringeSettings settings = HR::GetSyringeSettings();
    UINT chaseSteps = 0;
    UINT sampleSteps = 0;
    // Both volumes are converted before anything moves. The chase volume is looked at only with
    // withChase, so AspirateSample can pass 0 for it.
    if ((withChase && HR::GetStrokeSteps(name, chaseMicrolitres, settings, chaseSteps) < 0) ||
        HR::GetStrokeSteps(name, sampleMicrolitres, settings, sampleSteps) < 0) {
        return -1;
    }
    int result = 0;
    bool aborted = false;
    if (withChase) {
        if (HR::IsSystemAbort()) {
            return 0;
        }
        const int port = HR::GetCurrentValvePort(error);
        if (chaseMicrolitres > 0) {
            HR::SyringeCommand command;
            command.ValveFrom(port, HR::kPortRinse)
                .Speed(settings.nReagentRinseAspirateSpeedPct)
                .Aspirate(chaseSteps)
                .Delay(settings.nSyringeDelayMs);
            // The aborted flag is not read after this send; the IsSystemAbort test below covers
            // the chase, also when its volume is 0 and nothing was sent.
            HR::KeepFirstFailure(result, HR::SendAndWait(command, HR::kSendFailedStatusText, false, aborted));
        }
        if (HR::IsSystemAbort()) {
            return 0;
        }
    }
    // The bubble is drawn after the chase and before the sample, which keeps the rinse water and
    // the sample apart in the syringe.
    HR::AspirateBubble(1, error);
    if (HR::IsSystemAbort()) {
        return 0;
    }
    const int port = withChase ? HR::kPortSparge : HR::GetCurrentValvePort(error);
    HR::SyringeCommand command;
    command.ValveFrom(port, HR::kPortSample);
    if (closed == 1) {
        // The valve turns alone, then the vial takes pressure before the draw.
        HR::KeepFirstFailure(result, HR::SendAndWait(command, HR::kSendFailedStatusText, false, aborted, &error));
        if (HR::SetClosedVialSparge(1, error) < 0) {
            return -1;
        }
        if (HR::IsSystemAbort()) {
            return 0;
        }
        HR::SleepUnlessAborted(kClosedVialWaitMs, 1000);
        // The valve move has already been sent, so it is taken out and the next command holds the
        // draw alone. For an open vial the move stays in, and valve and plunger work go out as one
        // command.
        command.Clear();
    }
    command.Speed(settings.nSampleAspirateSpeedPct).Aspirate(sampleSteps).Delay(settings.nSyringeDelayMs);
    if (HR::IsSystemAbort()) {
        return 0;
    }
    HR::KeepFirstFailure(result, HR::SendAndWait(command, HR::kSendFailedStatusText, true, aborted));
    if (aborted) {
        return 0;
    }
    if (closed == 1) {
        // The pressure comes off only after the draw has been waited for, and before the valve
        // leaves the sample line. An abort before this point returns without reaching this call.
        if (HR::SetClosedVialSparge(0, error) < 0) {
            return -1;
        }
        // The valve leaves the sample line for waste; the plunger stays.
        command.Clear();
        command.ValveFrom(HR::kPortSample, HR::kPortWaste).Delay(kSettleMs);
        if (HR::IsSystemAbort()) {
            return 0;
        }
        HR::KeepFirstFailure(result, HR::SendAndWait(command, HR::kSendFailedStatusText, true, aborted));
        if (aborted) {
            return 0;
        }
    }
    HR::WriteSyringeMacroEnds(name);
    return result;
}

} // namespace

int CTOCHardwareResource::AspirateSample(int sampleMicrolitres, CString& error) {
    return AspirateSampleProc(kSampleName, false, 0, sampleMicrolitres, error);
}

int CTOCHardwareResource::AspirateSampleWithChase(int chaseMicrolitres, int sampleMicrolitres, CString& error) {
    return AspirateSampleProc(kSampleWithChaseName, true, chaseMicrolitres, sampleMicrolitres, error);
}

// Leaves the acid in the syringe behind an air bubble. A volume below 1 raises a system error but
// still returns 0, so the return value alone does not tell a caller that no acid was drawn.
int CTOCHardwareResource::AspirateAcid(int acidMicrolitres, CString& error) {
    WriteSyringeMacroBegins(kAcidName);
    const SyringeSettings settings = GetSyringeSettings();
    UINT steps = 0;
    if (acidMicrolitres < 1) {
        RaiseMacroSystemError(Text(kNoAcidLogText), Text(kNoAcidStatusText), kNotLatched);
        WriteSyringeMacroEnds(kAcidName);
        return 0;
    }
    if (GetStrokeSteps(kAcidName, acidMicrolitres, settings, steps) < 0) {
        return -1;
    }
    AspirateBubble(1, error);
    if (IsSystemAbort()) {
        return 0;
    }
    const int port = GetCurrentValvePort(error);
    SyringeCommand command;
    command.ValveFrom(port, kPortAcid)
        .Speed(settings.nReagentRinseAspirateSpeedPct)
        .Aspirate(steps)
        .Delay(settings.nSyringeDelayMs);
    if (IsSystemAbort()) {
        return 0;
    }
    bool aborted = false;
    const int result = SendAndWait(command, kSendFailedStatusText, true, aborted);
    if (aborted) {
        return 0;
    }
    WriteSyringeMacroEnds(kAcidName);
    return result;
}

int CTOCHardwareResource::AspiratePersulfate(int persulfateMicrolitres, CString& error) {
    WriteSyringeMacroBegins(kPersulfateName);
    const SyringeSettings settings = GetSyringeSettings();
    // A missing persulfate volume is only written to the run log, where AspirateAcid raises a
    // system error for its own. The return value is 0 in both cases.
    if (persulfateMicrolitres < 1) {
        CCoreInterface::AddLog(Text(kNoPersulfateLogText), RUNLOG_ERROR, 0);
        WriteSyringeMacroEnds(kPersulfateName);
        return 0;
    }
    UINT steps = 0;
    if (GetStrokeSteps(kPersulfateName, persulfateMicrolitres, settings, steps) < 0) {
        return -1;
    }
    // The plugs' steps: the step rate times their volume, in double
    // precision.
    const double rate = static_cast<double>(settings.fStepsPerMicroliter);
    // With a 5000 uL syringe the rate is 48000 / 5000 = 9.6 steps per uL, so the leading plug
    // takes 960 steps and the trailing one 480. The cast drops any fraction of a step.
    const UINT leadingSteps = static_cast<UINT>(rate * kLeadingAcidPlug);
    const UINT trailingSteps = static_cast<UINT>(rate * kTrailingAcidPlug);
    AspirateBubble(1, error);
    if (IsSystemAbort()) {
        return 0;
    }
    const int port = GetCurrentValvePort(error);
    SyringeCommand command;
    // One command draws acid, persulfate and acid in turn, so nothing else can come between the
    // plugs. The speed is set once, before the first draw. The plugs add 150 uL to the volume
    // asked for: 500 uL of persulfate means 650 uL drawn, besides the bubble.
    command.ValveFrom(port, kPortAcid)
        .Speed(settings.nReagentRinseAspirateSpeedPct)
        .Aspirate(leadingSteps)
        .Delay(settings.nSyringeDelayMs)
        .Valve(kPortPersulfate, CSyringeCommand::kCounterclockwise)
        .Aspirate(steps)
        .Delay(settings.nSyringeDelayMs)
        .Valve(kPortAcid, CSyringeCommand::kClockwise)
        .Aspirate(trailingSteps)
        .Delay(settings.nSyringeDelayMs);
    if (IsSystemAbort()) {
        return 0;
    }
    bool aborted = false;
    const int result = SendAndWait(command, kSendFailedStatusText, true, aborted);
    if (aborted) {
        return 0;
    }
    WriteSyringeMacroEnds(kPersulfateName);
    return result;
}
