// What a machine derives from its method: the method-dependent times of the
// timed states and the number of rinses after a replicate.
#include <algorithm>
#include <initializer_list>
#include <limits>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_settings.h"
#include "shared_types/records/method.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// Without a handler the answer is false, so callers then treat the replicate as not the last one:
// no ring-down extension and no per-sample rinses.
bool IsLastReplicate(StateMachineID id) {
    const CTOCActiveRunParamsHandler* handler = CTOCActiveRunParamsHandler::GetInstance();
    return handler != nullptr && handler->GetTotalReplById(id) == handler->GetCurrReplById(id);
}

} // namespace

// Converts the method's time spans to milliseconds and hands each one to its state through
// SetMethodTime. A null method changes nothing, so the states keep the times they had.
void CStateMachine1::SetStateTimesFromMethod(TOCMethodStruct* method) {
    if (method == nullptr) {
        return;
    }
    const StateMachineID id = m_nStateMachineID;
    auto ms = [id](const CTimeSpanExt& span, const char* field) { return state_settings::SpanToMs(span, field, id); };
    auto set = [this](STATES_ENUM state, int time) { GetState(state)->SetMethodTime(time); };

    // The three ring-down times stay 0 when the settings block cannot be read. The CRDS states
    // then get a method time of 0, and crdsPart adds nothing to a detection time.
    CTOCCnfgSolidsRingdown ringdown;
    int sniff = 0;
    int pulse = 0;
    int baseline = 0;
    if (state_settings::ReadUnnamedBlock(UCT_CnfgSolidsRingdown, ringdown)) {
        sniff = ms(ringdown.ctsSniffDetectTime, "CRDS sniff detect time");
        pulse = ms(ringdown.ctsPulseDetectTime, "CRDS pulse detect time");
        baseline = ms(ringdown.ctsBaselineReturnDelay, "CRDS baseline return delay time");
    }
    const int ticReact = ms(method->ctspTICReactTm, "ctspTICReactTm");
    const int tocReact = ms(method->ctspTOCTCReactTm, "ctspTOCTCReactTm");
    const int tocDetect = ms(method->ctspMaxTOCTCDetectTm, "ctspMaxTOCTCDetectTm");
    const int solidsDetect = ms(method->ctspMaxSolidsDetectTm, "ctspMaxSolidsDetectTm");
    const int tnbDetect = ms(method->ctspMaxTNbDetectTm, "ctspMaxTNbDetectTm");

    set(state_id::kReactTIC, ticReact);
    set(state_id::kDetectTIC, ms(method->ctspMaxTICDetectTm, "ctspMaxTICDetectTm"));
    set(state_id::kReactTOC, tocReact);
    set(state_id::kDetectTOC, tocDetect);
    set(state_id::kCRDSSniff, sniff);
    set(state_id::kCRDSPulse, pulse);
    set(state_id::kCRDSBaselineReturn, baseline);
    set(state_id::kCRDSPulseResponse, std::max(0, CTOCQ750IniConfig::GetInstance()->PULSE_MAX_TIMEOUT));

    // The CRDS part of a solids detection: a sniff and its return to the
    // baseline, or only the pulse when the first sniff serves every sample.
    auto crdsPart = [&] {
        // The ring-down mode is asked of the current state at the moment of the call, so the
        // lambda is called only in the solids branches. With sniff 60000, baseline 30000 and pulse
        // 40000 the result is 90000 when the mode is off and 40000 otherwise.
        CState1* current = GetCurrentState();
        return current->IsSolidsRingdownModeOff() == 1 ? sniff + baseline : pulse;
    };
    const int mode = GetAnalysisMode();
    // Only the values 1 and 2 are handled. For any other value the TC states keep their earlier
    // times and TOC detection keeps the tocDetect set above.
    const int oxidation = CTOCHardwareResource::GetOxidationMode();
    if (oxidation == 1) {
        set(state_id::kReactTC, tocReact);
        set(state_id::kDetectTC, tocDetect);
        // This must come after the general settings, because the solids time overwrites both the
        // TC and the TOC detection time.
        if (IsIn(mode, sm_mode::kWetSolids)) {
            int detect = solidsDetect;
            const int crds = crdsPart();
            // Only the last replicate in these modes is stretched to cover the CRDS part. With
            // solids 120000 and CRDS 150000, earlier replicates get 120000 and the last one
            // 150000.
            if (IsIn(mode, {42, 43}) && IsLastReplicate(id)) {
                detect = std::max(solidsDetect, crds);
            }
            set(state_id::kDetectTC, detect);
            set(state_id::kDetectTOC, detect);
        }
    } else if (oxidation == 2) {
        // In this branch TOC detection follows the TC limit too, replacing the tocDetect set
        // earlier.
        int detect = ms(method->ctspMaxTCDetectTm, "ctspMaxTCDetectTm");
        // One detection time has to cover both TC and TNb here, so the longer wins: 180000 and
        // 240000 give 240000.
        if (IsIn(mode, {17, 23, 30, 32, 34, 36})) {
            detect = std::max(detect, tnbDetect);
        } else if (IsIn(mode, {40, 41, 44, 45})) {
            // The solids limit replaces the TC limit even when it is shorter.
            detect = solidsDetect;
            const int crds = crdsPart();
            if (IsIn(mode, {44, 45}) && IsLastReplicate(id)) {
                detect = std::max(detect, crds);
            }
        }
        set(state_id::kReactTC, tocReact);
        set(state_id::kDetectTC, detect);
        set(state_id::kDetectTOC, detect);
    }
    set(state_id::kDetectPOC, ms(method->ctspMaxPOCDetectTm, "ctspMaxPOCDetectTm"));
    set(state_id::kDetectTNb, tnbDetect);
    set(state_id::kTICRemoval, ms(method->ctspSmplSpgTm, "ctspSmplSpgTm"));
    DWORD prepareMs = 0;
    // The preparation time is stored only when the estimate succeeds; otherwise the state keeps
    // its previous one. The cap prevents a large DWORD from turning negative in the cast:
    // 3000000000 becomes 2147483647.
    if (CTOCHardwareResource::EstimateSamplePrepTime(id, method, prepareMs) == 0) {
        set(state_id::kPrepareSample, static_cast<int>(std::min<DWORD>(prepareMs, std::numeric_limits<int>::max())));
    }
}

// Returns -1 without an active method, 0 when the mode or the rinse volume rules rinsing out, and
// otherwise the number of rinses due after the current replicate.
int CStateMachine1::GetRinseCount() const {
    const TOCMethodStruct* method = GetActiveMethod();
    if (method == nullptr) {
        return -1;
    }
    const int mode = GetAnalysisMode();
    bool rinses = IsIn(mode, {4, 6, 7, 8, 17, 19, 20, 21, 25, 26, 27, 28, 31, 35, 36, 46, 47, 48});
    // For these two mode groups the flow path or the sparge type decides alone: the assignment
    // replaces the result of the list above instead of adding to it.
    if (IsIn(mode, sm_mode::kCombustionDifference)) {
        rinses = GetFlowPath() == 0;
    } else if (IsIn(mode, sm_mode::kCombustionNPOC)) {
        rinses = method->spgType == SPARGE_INTERNAL;
    }
    // Below one whole microlitre (or not a number) there is nothing to rinse with.
    if (!rinses || !(method->dRinseVolume >= 1.0)) {
        return 0;
    }
    const int perSample = method->usRinsesPerSmpl;
    const int perReplicate = method->usRinsesPerRepl;
    // With dual chambers the replicate position plays no part: per-sample 3 and per-replicate 2
    // give 3 after each replicate.
    if (CTOCHardwareResource::IsDualChamberMode()) {
        return std::max(perSample, perReplicate);
    }
    // The per-sample rinses are added once, after the last replicate. With 2 per replicate, 3 per
    // sample and three replicates the counts are 2, 2 and 5.
    return IsLastReplicate(m_nStateMachineID) ? perReplicate + perSample : perReplicate;
}
