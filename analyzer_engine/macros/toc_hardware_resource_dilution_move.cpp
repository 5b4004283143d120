// The autosampler to a vial for the machine's sample: the rotary one homes
// its needle, turns to the vial, lowers the needle and starts the stirrer
// when the settings ask for it; the XYZ one raises its needle and moves down
// into the vial. The dilution and the standard generation move between
// vials with it too.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/peripherals/xy_sampler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "shared_types/records/sample_intro_settings.h"

namespace {

using HR = CTOCHardwareResource;

constexpr UINT kNoMethodLogText = 9650;
constexpr UINT kNoMethodStatusText = 9651;
constexpr UINT kNoSettingsLogText = 9652;
constexpr UINT kNoSettingsStatusText = 9653;
constexpr UINT kMoveFailedLogText = 9654;
constexpr UINT kMoveFailedStatusText = 9655;
constexpr UINT kHomingText = 2682;
constexpr UINT kToVialText = 9656;
constexpr UINT kLoweringText = 9623;
constexpr UINT kStirrerText = 2420;
constexpr UINT kRaisingText = 2557;
constexpr UINT kToSampleText = 9657;
constexpr UINT kRotaryLogText = 2786;
constexpr UINT kXyzLogText = 2787;
constexpr UINT kRotaryStatusText = 2788;
constexpr UINT kXyzStatusText = 2789;

// Ends a move: false when the abort flag is set, else the pause point.
bool GoOn(StateMachineID machine) {
    if (HR::IsSystemAbort()) {
        return false;
    }
    CStateMachineController1::WaitWhilePaused(machine);
    return true;
}

// A negative depth becomes 0 before the cast: -5 cast straight to WORD would ask for a depth of
// 65531.
WORD Depth(short percent) {
    return static_cast<WORD>(percent < 0 ? 0 : percent);
}

// The rotary moves; false when an abort stopped them.
bool RotaryMoves(int vial, StateMachineID machine, const CTOCCnfgRotaryAS& config, CString& error,
                 int& result) {
    CRotarySampler* sampler = CRotarySampler::GetInstance();
    // Each sampler call goes through this wrapper, which hands its outcome to ReportSamplerStep
    // with the rotary sampler's error bit and texts. The value it returns counts for the caller
    // only where it is stored in result.
    auto step = [&](int outcome) {
        return HR::ReportSamplerStep(outcome, HR::kRotarySamplerErrorBit, kRotaryLogText, kRotaryStatusText,
                                     error);
    };
    // The stirrer is switched off first, so it does not run while the needle is homed and the
    // sampler turns. The outcomes of this step, the homing and the turn are reported but not
    // stored in result.
    step(sampler->SetStirrerStatus(FALSE, error));
    if (!GoOn(machine)) {
        return false;
    }
    HR::ShowDetailedMessage(machine, kHomingText);
    // The needle has to be homed before GoToVialPos and lowered only after it, or the sampler
    // would turn with the needle still down in a vial.
    step(sampler->HomeNeedle(error));
    if (!GoOn(machine)) {
        return false;
    }
    HR::ShowDetailedMessage(machine, kToVialText);
    CString line;
    line.Format(_T("CTOCHardwareResource - MoveToSample - Moving to Sample position %d"), vial);
    HR::WriteDebugLine(line);
    step(sampler->GoToVialPos(static_cast<WORD>(vial), error));
    if (!GoOn(machine)) {
        return false;
    }
    HR::ShowDetailedMessage(machine, kLoweringText);
    // From here on the outcome goes into result, which MoveToSample tests for a negative value.
    // When stirring is asked for, result ends up holding the outcome of the stirrer step.
    result = step(sampler->NeedleDown(Depth(config.sSmplNeedleDpthpct), error));
    if (!GoOn(machine)) {
        return false;
    }
    if (config.SampleStirringInAS == 1) {
        HR::ShowDetailedMessage(machine, kStirrerText);
        result = step(sampler->SetStirrerStatus(TRUE, error));
        return GoOn(machine);
    }
    return true;
}

// Works like RotaryMoves, with false meaning that an abort ended the moves. One MoveToVial call
// covers both the travel and the descent, so the depth goes along with the vial number and only
// that call sets result.
bool XyzMoves(int vial, StateMachineID machine, const CTOCCnfgXyzAS& config, CString& error, int& result) {
    CXYSampler* sampler = CXYSampler::GetInstance();
    auto step = [&](int outcome) {
        return HR::ReportSamplerStep(outcome, HR::kXyzSamplerErrorBit, kXyzLogText, kXyzStatusText, error);
    };
    HR::ShowDetailedMessage(machine, kRaisingText);
    step(sampler->NeedleUp(error));
    if (!GoOn(machine)) {
        return false;
    }
    HR::ShowDetailedMessage(machine, kToSampleText);
    result = step(sampler->MoveToVial(vial, config.sSmplNeedleDpthpct, error));
    return GoOn(machine);
}

} // namespace

// Returns 0 when aborted, -1 when the device settings are missing, and otherwise the result of the
// moves. A missing method raises its error first, and the abort test that follows decides whether
// the move still goes on.
int CTOCHardwareResource::MoveToSample(int vial, CString& error, StateMachineID machine) {
    if (CTOCActiveRunParamsHandler::GetInstance()->GetActiveMethodForStateMC(machine) == nullptr) {
        RaiseMacroSystemError(Text(kNoMethodLogText), Text(kNoMethodStatusText), 0);
    }
    if (!GoOn(machine)) {
        return 0;
    }
    // The moves overwrite the machine's detailed message, so the present one is kept here and put
    // back on each way out below this line.
    const CString saved = GetDetailedMessage(machine);
    const CObject* config = GetSampleIntroDeviceConfig();
    const int device = GetActiveSampleIntroDevice();
    if (config == nullptr) {
        // Without its settings no autosampler can be sent anywhere.
        RaiseMacroSystemError(Text(kNoSettingsLogText), Text(kNoSettingsStatusText), 0);
        SetDetailedMessage(machine, saved);
        return -1;
    }
    int result = 0;
    bool moved = true;
    // The type of the settings and the active device must agree before anything moves. If neither
    // pair matches, result stays 0 and moved stays true, so the call returns 0 without a move. The
    // moves get a copy of the settings that lasts for the whole call.
    if (const auto* rotary = dynamic_cast<const CTOCCnfgRotaryAS*>(config);
        rotary != nullptr && device == SI_ROTARY_AS) {
        moved = RotaryMoves(vial, machine, CTOCCnfgRotaryAS(*rotary), error, result);
    } else if (const auto* xyz = dynamic_cast<const CTOCCnfgXyzAS*>(config);
               xyz != nullptr && device == SI_XYZ_AS) {
        moved = XyzMoves(vial, machine, CTOCCnfgXyzAS(*xyz), error, result);
    }
    // A move stopped by an abort is not reported as failed, which is why moved is tested before
    // the result. The sampler's own error text is appended to the status text.
    if (moved && result < 0) {
        RaiseMacroSystemError(Text(kMoveFailedLogText), Text(kMoveFailedStatusText) + error, 0);
    }
    SetDetailedMessage(machine, saved);
    if (!moved || IsSystemAbort()) {
        return 0;
    }
    CStateMachineController1::WaitWhilePaused(machine);
    return result;
}
