// Volumes and pump steps: the conversion, the free volume, the air bubble
// and the size of each stroke of the portion loops.
#include <cmath>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sample_intro_settings.h"

namespace {

constexpr double kBubbleReferenceSize = 25000.0;

// The bubble of `constant` steps of the reference syringe on a syringe of
// `size` uL: 0 with its steps, -1 without a size.
int BubbleSteps(int size, int constant, UINT& steps) {
    steps = 0;
    if (size <= 0 || constant < 0) {
        return -1;
    }
    const double exact = kBubbleReferenceSize / static_cast<double>(size) * static_cast<double>(constant);
    if (!(exact < static_cast<double>(CTOCHardwareResource::kFullStrokeSteps) + 1.0)) {
        return -1;
    }
    steps = static_cast<UINT>(exact);
    return 0;
}

// The bubble in whole uL, rounded: the steps per uL are a float, so a plain
// truncation would lose a microlitre on sizes whose step rate is inexact.
int BubbleMicrolitres(int size, int constant, float stepsPerMicrolitre) {
    UINT steps = 0;
    if (BubbleSteps(size, constant, steps) != 0 || !(stepsPerMicrolitre > 0.0f)) {
        return -1;
    }
    return static_cast<int>(std::lround(static_cast<float>(steps) / stepsPerMicrolitre));
}

} // namespace

int CTOCHardwareResource::MicrolitresToSteps(double microlitres, const SyringeSettings& settings, UINT& steps) {
    steps = 0;
    const float product = static_cast<float>(microlitres) * settings.fStepsPerMicroliter;
    if (!std::isfinite(microlitres) || !std::isfinite(product) || product < 0.0f ||
        product >= static_cast<float>(kFullStrokeSteps + 1)) {
        return -1;
    }
    steps = static_cast<UINT>(product);
    return 0;
}

int CTOCHardwareResource::MicrolitresToSteps(double microlitres, UINT& steps) {
    return MicrolitresToSteps(microlitres, GetSyringeSettings(), steps);
}

int CTOCHardwareResource::GetSyringeFreeVolume() {
    if (!CSyringe::HasInstance()) {
        return -1;
    }
    CString error;
    const int position = CSyringe::GetInstance()->GetPlungerPosition(error);
    if (position < 0 || position > kFullStrokeSteps) {
        return -1;
    }
    // Exact in integers: a reciprocal in floating point would lose a
    // microlitre on some positions (2500 uL at 12000 steps).
    const long long size = GetActiveSyringeSize() > 0 ? GetActiveSyringeSize() : 0;
    return static_cast<int>(size * (kFullStrokeSteps - position) / kFullStrokeSteps);
}

int CTOCHardwareResource::GetAirBubbleSteps(UINT& steps) {
    return BubbleSteps(GetActiveSyringeSize(), GetSyringeSettings().nBubbleStepsConstant, steps);
}

int CTOCHardwareResource::GetAirBubbleVolume() {
    const SyringeSettings settings = GetSyringeSettings();
    return BubbleMicrolitres(GetActiveSyringeSize(), settings.nBubbleStepsConstant, settings.fStepsPerMicroliter);
}

int CTOCHardwareResource::GetMaxConfiguredSyringeVolume() {
    // The sequence checks run before the macros have loaded their copy, so
    // the reserve comes from the snapshot's header and the configured size.
    const int size = GetActiveSyringeSize();
    if (size <= 0) {
        return 0;
    }
    CString ignored;
    const auto* header = dynamic_cast<const CTOCCnfgSyringePumpHeader*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgSyringePumpHeader, ignored));
    const int constant = header != nullptr ? header->nBubbleAspirateMotorSteps
                                           : CTOCCnfgSyringePumpHeader().nBubbleAspirateMotorSteps;
    const int volume = BubbleMicrolitres(size, constant, 48000.0f / static_cast<float>(size));
    return volume < 0 ? 0 : volume;
}

int CTOCHardwareResource::NextStrokeVolume(int total, int done, bool emptiesFirst, int& volume) {
    volume = 0;
    const int free = GetSyringeFreeVolume();
    const int rest = total - done;
    const bool tooSmall = free < 1 && rest > 0 && !emptiesFirst;
    if (free < 0 || tooSmall) {
        // A plunger that cannot be read is never taken for an empty syringe,
        // and a loop that cannot move never ends.
        RaiseMacroSystemError(Text(kSendFailedLogText), Text(kSendFailedStatusText), kSyringeErrorBit);
        return -1;
    }
    volume = rest < free ? rest : free;
    return 0;
}
