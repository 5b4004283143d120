// The time a sample preparation will take, for the state-time display and
// the scheduling of the two state machines: each device's moves and waits,
// the dilution's strokes, the external sparging and the solids bag flush.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/sample_intro_settings.h"

namespace {

constexpr DWORD kRotaryWashMs = 61000;
constexpr DWORD kRotaryWashDipMs = 6000;
constexpr DWORD kRotaryMoveMs = 13000;
constexpr DWORD kXyzWashMs = 48000;
constexpr DWORD kXyzMoveMs = 14000;
constexpr int kDilutedMicrolitres = 40000;
constexpr DWORD kSampleStrokeMs = 34000;
constexpr DWORD kWaterStrokeMs = 10000;
constexpr DWORD kSpargeMs = 20000;
constexpr DWORD kAfterMoveMs = 10000;

DWORD SecondsToMs(LONGLONG seconds) {
    return seconds > 0 && seconds < 4294967 ? static_cast<DWORD>(seconds * 1000) : 0;
}

// The strokes of `microlitres` in portions that fit the syringe.
DWORD Strokes(int microlitres, int portion, DWORD strokeMs) {
    if (microlitres <= 0 || portion <= 0) {
        return 0;
    }
    return static_cast<DWORD>((microlitres + portion - 1) / portion) * strokeMs;
}

// The dilution of a Sample row to 40000 uL by the method's factor (none
// below 1), then the external sparging.
DWORD DilutionAndSparging(const TOCMethodStruct& method, const CTOCActiveSequenceRow& row) {
    DWORD ms = 0;
    const int factor = method.usPreProcDF;
    if (row.smplType == SMPL_TYPE_SAMPLE && method.bPreProcSmplDilution && factor >= 1) {
        int portion = CTOCHardwareResource::GetSyringeFreeVolume();
        if (portion <= 0) {
            // The plunger could not be read: a whole stroke is the best guess.
            portion = CTOCHardwareResource::GetActiveSyringeSize();
        }
        const int sample = kDilutedMicrolitres / factor;
        ms += Strokes(sample, portion, kSampleStrokeMs) + Strokes(kDilutedMicrolitres - sample, portion, kWaterStrokeMs);
    }
    const int mode = row.anaMode;
    if (method.spgType == SPARGE_EXTERNAL && (mode == 3 || mode == 5 || mode == 14 || mode == 26 || mode == 32)) {
        ms += kSpargeMs + SecondsToMs(method.ctspSmplSpgTm.GetTotalSeconds());
    }
    return ms + kAfterMoveMs;
}

DWORD SolidsFlushMs() {
    CString ignored;
    const auto* solids = dynamic_cast<const CTOCCnfgSolids*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgSolids, ignored));
    if (solids == nullptr) {
        return 0;
    }
    const long long squeeze = solids->ctsFlushSqueezeTime.GetTotalSeconds();
    const long long fill = solids->ctsFlushFillTime.GetTotalSeconds();
    const long long cycles = solids->nFlushCycles;
    const long long total = (squeeze + cycles * (squeeze + fill)) * 1000;
    return total > 0 && total < 0xFFFFFFFFLL ? static_cast<DWORD>(total) : 0;
}

} // namespace

int CTOCHardwareResource::EstimateSamplePrepTime(int machine, const TOCMethodStruct* method, DWORD& ms) {
    ms = 0;
    if (method == nullptr) {
        return -1;
    }
    if (machine == 0) {
        return -2;
    }
    const CTOCActiveSequenceRow* row =
        CTOCActiveRunParamsHandler::GetInstance()->GetActiveSeqRowForStateMC(static_cast<StateMachineID>(machine));
    if (row == nullptr) {
        return -3;
    }
    const CObject* config = GetSampleIntroDeviceConfig();
    int result = 0;
    switch (GetActiveSampleIntroDevice()) {
    case SI_ROTARY_AS:
        if (const auto* rotary = dynamic_cast<const CTOCCnfgRotaryAS*>(config);
            rotary != nullptr && rotary->bWashNeedleAtStartSample) {
            ms += kRotaryWashMs + static_cast<DWORD>(rotary->sNumberOfNeedleWashStartSample > 0
                                                         ? rotary->sNumberOfNeedleWashStartSample
                                                         : 0) *
                                      kRotaryWashDipMs;
        }
        ms += kRotaryMoveMs + DilutionAndSparging(*method, *row);
        break;
    case SI_XYZ_AS:
        if (const auto* xyz = dynamic_cast<const CTOCCnfgXyzAS*>(config);
            xyz != nullptr && xyz->bWashNeedleAtStartSample) {
            ms += kXyzWashMs + SecondsToMs(xyz->ctspTimeOfNeedleWashStartSample.GetTotalSeconds());
        }
        ms += kXyzMoveMs + DilutionAndSparging(*method, *row);
        break;
    case SI_SIPPER:
        break;
    case SI_ATLINE_AS:
        if (const auto* atLine = dynamic_cast<const CTOCCnfgAtLineAS*>(config)) {
            ms = SecondsToMs(atLine->ctspDelayPriorSampling.GetTotalSeconds());
        }
        break;
    case SI_SOLIDS:
        ms = SecondsToMs(method->ctspSolidsReactTm.GetTotalSeconds());
        break;
    default:
        result = -1;
        break;
    }
    if (method->amActive >= 27 && method->amActive <= 33) {
        ms += SolidsFlushMs();
    }
    return result;
}
