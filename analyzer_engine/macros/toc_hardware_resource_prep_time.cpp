// The time a sample preparation will take, for the state-time display and
// the scheduling of the two state machines: each device's moves and waits,
// the dilution's strokes, the external sparging and the solids bag flush.
// The syringe's share (the dilution's strokes and the sample prime) is never
// less than the pump needs for the strokes at the configured speeds and
// pauses: at slow speeds or with a large syringe the fixed allowances alone
// fall far short of it.
#include <algorithm>
#include <cmath>
#include <functional>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/sample_intro_settings.h"

namespace {

using Settings = CTOCHardwareResource::SyringeSettings;

constexpr DWORD kRotaryWashMs = 61000;
constexpr DWORD kRotaryWashDipMs = 6000;
constexpr DWORD kRotaryMoveMs = 13000;
constexpr DWORD kXyzWashMs = 48000;
constexpr DWORD kXyzMoveMs = 14000;
constexpr int kDilutedMicrolitres = 40000;
constexpr DWORD kSampleStrokeMs = 34000;
constexpr DWORD kWaterStrokeMs = 10000;
constexpr DWORD kSpargeMs = 20000;
constexpr DWORD kPrimeMs = 10000;
// The pump's speed: a full stroke of 48000 steps in 5000 ms at full speed.
constexpr double kFullStrokeSteps = 48000.0;
constexpr double kFullStrokeMs = 5000.0;
// The macros wait for the pump by asking it once a second whether it is ready.
constexpr double kReadyPollMs = 1000.0;

DWORD SecondsToMs(LONGLONG seconds) {
    return seconds > 0 && seconds < 4294967 ? static_cast<DWORD>(seconds * 1000) : 0;
}

// The pump's time to move `steps` at `speedPct` percent of full speed.
double StepsMs(double steps, int speedPct) {
    return steps * kFullStrokeMs * 100.0 / (kFullStrokeSteps * std::max(speedPct, 1));
}

// The same for `microlitres`, in the steps the macros send for them.
double MoveMs(int microlitres, int speedPct, const Settings& settings) {
    UINT steps = 0;
    CTOCHardwareResource::MicrolitresToSteps(microlitres, settings, steps);
    return StepsMs(steps, speedPct);
}

// One command as the macros wait for it: polled right after it is sent and
// then once a second, it is seen ready at the first poll after its moves and
// pauses have ended.
double CommandMs(double pumpMs) {
    return (std::floor(pumpMs / kReadyPollMs) + 1.0) * kReadyPollMs;
}

// Drawing a portion at one speed and pushing it out at another, each
// followed by the configured pause.
double StrokeMs(int microlitres, int drawPct, int pushPct, const Settings& settings) {
    return MoveMs(microlitres, drawPct, settings) + MoveMs(microlitres, pushPct, settings) +
           2.0 * settings.nSyringeDelayMs;
}

// The strokes of `microlitres` in portions that fit the syringe, at least
// `leastStrokes` of them (a stroke loop makes one even of nothing), each
// taking at least `allowanceMs`.
DWORD Strokes(int microlitres, int portion, int leastStrokes, DWORD allowanceMs,
              const std::function<double(int)>& strokeMs) {
    if (microlitres < 0 || portion <= 0) {
        return 0;
    }
    double ms = 0.0;
    for (int done = 0, strokes = 0; done < microlitres || strokes < leastStrokes; ++strokes) {
        const int volume = std::min(portion, microlitres - done);
        ms += std::max(static_cast<double>(allowanceMs), strokeMs(volume));
        done += volume;
    }
    return static_cast<DWORD>(std::min(ms, 4.0e9));
}

// The syringe's free capacity for the strokes to come; a whole stroke when
// the plunger could not be read.
int Portion() {
    const int free = CTOCHardwareResource::GetSyringeFreeVolume();
    return free > 0 ? free : CTOCHardwareResource::GetActiveSyringeSize();
}

// The sample prime of `inlet` uL: per stroke the air bubble and the sample
// drawn through the sample port and emptied to waste, then the syringe
// emptied and backfilled with rinse water; never less than the fixed 10 s.
DWORD PrimeMs(int inlet, const Settings& settings) {
    const int size = CTOCHardwareResource::GetActiveSyringeSize();
    UINT bubbleSteps = 0;
    CTOCHardwareResource::GetAirBubbleSteps(bubbleSteps);
    const double bubbleMs = CommandMs(StepsMs(bubbleSteps, settings.nSampleAspirateSpeedPct));
    const DWORD prime = Strokes(inlet, size, 1, 0, [&](int volume) {
        return bubbleMs + CommandMs(StrokeMs(volume, settings.nSampleAspirateSpeedPct,
                                             settings.nWasteDispenseSpeedPct, settings));
    });
    bool first = true;
    const DWORD backfill = Strokes(settings.nSyringeFlushVolume, size, 1, 0, [&](int volume) {
        // The first command begins by emptying the syringe, already empty, and its pause.
        const double emptied = first ? settings.nSyringeDelayMs : 0.0;
        first = false;
        return CommandMs(emptied + StrokeMs(volume, settings.nReagentRinseAspirateSpeedPct,
                                            settings.nWasteDispenseSpeedPct, settings));
    });
    return std::max(kPrimeMs, prime + backfill);
}

// For a Sample row diluted before its analysis: the dilution to 40000 uL by
// the method's factor (none below 1): the sample carried in portions, each
// drawn and pushed out as its own command, then the rinse water drawn and
// pushed through the sample line.
DWORD DilutionMs(const TOCMethodStruct& method, const Settings& settings) {
    const int factor = method.usPreProcDF;
    if (factor < 1) {
        return 0;
    }
    const int portion = Portion();
    const int sample = kDilutedMicrolitres / factor;
    return Strokes(sample, portion, 0, kSampleStrokeMs,
                   [&](int volume) {
                       return CommandMs(MoveMs(volume, settings.nSampleAspirateSpeedPct, settings) +
                                        settings.nSyringeDelayMs) +
                              CommandMs(MoveMs(volume, settings.nSampleDispenseSpeedPct, settings) +
                                        settings.nSyringeDelayMs);
                   }) +
           Strokes(kDilutedMicrolitres - sample, portion, 0, kWaterStrokeMs, [&](int volume) {
               return CommandMs(StrokeMs(volume, settings.nReagentRinseAspirateSpeedPct,
                                         settings.nWasteDispenseSpeedPct, settings));
           });
}

// Whether the row is a Sample row that the method dilutes first (which also
// asks for the needle wash).
bool Dilutes(const TOCMethodStruct& method, const CTOCActiveSequenceRow& row) {
    return row.smplType == SMPL_TYPE_SAMPLE && method.bPreProcSmplDilution;
}

// After the autosampler's move: the dilution, the external sparging and the
// sample prime of `inlet` uL.
DWORD AfterTheMove(const TOCMethodStruct& method, const CTOCActiveSequenceRow& row, double inlet) {
    const Settings settings = CTOCHardwareResource::GetSyringeSettings();
    DWORD ms = Dilutes(method, row) ? DilutionMs(method, settings) : 0;
    const int mode = row.anaMode;
    if (method.spgType == SPARGE_EXTERNAL &&
        (mode == 3 || mode == 5 || mode == 14 || mode == 26 || mode == 32)) {
        ms += kSpargeMs + SecondsToMs(method.ctspSmplSpgTm.GetTotalSeconds());
    }
    const int microlitres =
        std::isfinite(inlet) && inlet > 0.0 && inlet < 1.0e9 ? static_cast<int>(inlet) : 0;
    return ms + PrimeMs(microlitres, settings);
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
    case SI_ROTARY_AS: {
        const auto* rotary = dynamic_cast<const CTOCCnfgRotaryAS*>(config);
        if (rotary != nullptr && (rotary->bWashNeedleAtStartSample || Dilutes(*method, *row))) {
            ms += kRotaryWashMs +
                  static_cast<DWORD>(std::max<short>(rotary->sNumberOfNeedleWashStartSample, 0)) *
                      kRotaryWashDipMs;
        }
        ms += kRotaryMoveMs + AfterTheMove(*method, *row, rotary != nullptr ? rotary->dSmplInletVol : 0.0);
        break;
    }
    case SI_XYZ_AS: {
        const auto* xyz = dynamic_cast<const CTOCCnfgXyzAS*>(config);
        if (xyz != nullptr && (xyz->bWashNeedleAtStartSample || Dilutes(*method, *row))) {
            ms += kXyzWashMs + SecondsToMs(xyz->ctspTimeOfNeedleWashStartSample.GetTotalSeconds());
        }
        ms += kXyzMoveMs + AfterTheMove(*method, *row, xyz != nullptr ? xyz->dSmplInletVol : 0.0);
        break;
    }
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
