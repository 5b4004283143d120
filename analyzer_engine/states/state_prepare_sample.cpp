// The Prepare Sample state: readies a new sample at the sample-introduction
// device (or, in the CRDS modes, flushes the bag) before its first
// replicate.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_settings.h"
#include "analyzer_engine/states/scheduling_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "platform/os/clock.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// Readies one sample in two steps: Prepare works out how much extra time the introduction device
// needs, and Run then does the work by flushing the bag, preparing solids or preparing an ordinary
// sample. Both steps ask IsBagFlushDue, so the time planned and the work done follow the same
// rule. Run needs a sequence row and a method and returns -1 without them, while Prepare merely
// skips the times that depend on them. The prepared row's ID is kept in RunFlags, outside this
// state.
constexpr int kAutosamplerExtraMs = 15000;
constexpr DWORD kSipperPauseMs = 1000;

long long Seconds(const CTimeSpanExt& span) {
    return span.GetTotalSeconds();
}

class CStatePrepareSample final : public CSchedulingState {
public:
    CStatePrepareSample() : CSchedulingState(kRowPrepareSample) {}

    // The visit lasts as long as its work.
    bool IsStateTimeElapsed() override { return true; }

    int Prepare() override {
        // Only the sample introduction changes; 0 keeps a component.
        UpdateStateImage(1, 0, 0, 0, 0);
        if (!PreparingCheckpoint(2844)) {
            return -1;
        }
        const TOCConfigStruct config = ActiveConfig();
        const StateMachineID id = MachineID();
        const bool solids = CTOCQ750IniConfig::GetInstance()->SolidsModulePresent;
        CTOCCnfgSolids flush;
        // The flush settings are read only when the solids module is present. When this is false,
        // flush holds nothing usable, so each use below tests it first.
        const bool haveFlush = solids && state_settings::ReadUnnamedBlock(UCT_CnfgSolids, flush);
        switch (config.siActvIntroDevice) {
        case SI_ROTARY_AS:
        case SI_XYZ_AS:
            SetExtraTime(kAutosamplerExtraMs);
            break;
        case SI_SIPPER:
            // The sipper's pause is spent right here, whereas the other devices get theirs through
            // SetExtraTime.
            platform::Clock::Sleep(kSipperPauseMs);
            break;
        case SI_ATLINE_AS: {
            CTOCCnfgAtLineAS atLine;
            if (state_settings::ReadUnnamedBlock(UCT_CnfgAtLineAS, atLine)) {
                SetExtraTime(state_settings::SecondsToMs(Seconds(atLine.ctspDelayPriorSampling),
                                                         "ctspDelayPriorSampling", id));
            }
            break;
        }
        case SI_SOLIDS:
            if (haveFlush && Method() != nullptr) {
                // Reaction time, then a fill and a squeeze per cycle, then one more squeeze. With
                // a 120 s reaction, 3 cycles, a 10 s fill and a 5 s squeeze this is 120 + 3 * 15 +
                // 5 = 170 s.
                const long long seconds =
                    Seconds(Method()->ctspSolidsReactTm) +
                    flush.nFlushCycles * (Seconds(flush.ctsFlushFillTime) + Seconds(flush.ctsFlushSqueezeTime)) +
                    Seconds(flush.ctsFlushSqueezeTime);
                SetExtraTime(state_settings::SecondsToMs(seconds, "ctspSolidsReactTm", id));
            }
            break;
        default:
            break;
        }
        // Tested after the device's own case, for whichever device is configured. It counts one
        // squeeze plus the cycles without a reaction time: the same figures give 5 + 3 * 15 = 50
        // s.
        if (haveFlush && IsBagFlushDue(config)) {
            const long long seconds =
                Seconds(flush.ctsFlushSqueezeTime) +
                flush.nFlushCycles * (Seconds(flush.ctsFlushSqueezeTime) + Seconds(flush.ctsFlushFillTime));
            SetExtraTime(state_settings::SecondsToMs(seconds, "ctsFlushSqueezeTime", id));
        }
        return 0;
    }

    int Run() override {
        if (!RunningCheckpoint(2615)) {
            return -1;
        }
        CTOCActiveSequenceRow* row = Row();
        TOCMethodStruct* method = Method();
        if (row == nullptr || method == nullptr) {
            return -1;
        }
        if (!Checkpoint()) {
            return -1;
        }
        const TOCConfigStruct config = ActiveConfig();
        CString error;
        int result = 0;
        // A due bag flush takes precedence, so neither of the two sample preparations runs in that
        // visit.
        if (IsBagFlushDue(config)) {
            result = CTOCHardwareResource::RingdownFlushBag(MachineID(), error);
        } else if (CTOCQ750IniConfig::GetInstance()->SolidsModulePresent &&
                   IsIn(AnalysisMode(), sm_mode::kSolids)) {
            CTOCHardwareResource::SolidsPrepSample(
                method->wSolidsReactTemp,
                static_cast<DWORD>(state_settings::SecondsToMs(Seconds(method->ctspSolidsReactTm),
                                                               "ctspSolidsReactTm", MachineID())),
                MachineID(), 1, error);
        } else {
            CTOCHardwareResource::PrepareSample(MachineID(), row->smplType, row->nVialNum, method, error);
        }
        // Stored before the checkpoint, so the row counts as prepared even when the checkpoint
        // then ends the visit with -1.
        RunFlags::lastSamplePrepared.store(row->nSeqRowID);
        if (!Checkpoint()) {
            return -1;
        }
        return result;
    }

    int GoToNextState() override { return GoShapeC(); }

    CState1* GetNextState() override { return StateOfRow(kRowWaitToPrepRep); }

private:
    // Answers false without a row or a method, which lets Prepare call it before either has been
    // checked.
    bool IsBagFlushDue(const TOCConfigStruct& config) const {
        const CTOCActiveSequenceRow* row = Row();
        const TOCMethodStruct* method = Method();
        return row != nullptr && method != nullptr &&
               scheduling_rules::IsCRDSBagFlushDue(AnalysisMode(), CurrentReplicate(), *row, *method, config);
    }
};

} // namespace

std::unique_ptr<CState1> MakeStatePrepareSample() {
    return std::make_unique<CStatePrepareSample>();
}
