// The calibration figures of one kind against the method's limits.
#include <array>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/signal/pass_fail.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "shared_types/records/method.h"

namespace {

// The criterion's texts: run log (action 0), pause (1), abort reason and
// status record text (2).
struct CriterionTexts {
    UINT runLog;
    UINT pause;
    UINT abortReason;
    UINT abortStatus;
};

struct Criterion {
    BOOL enabled;
    double low;
    double high;
    int action;
    double value;
    StatusNotes note;
    CriterionTexts texts;
};

// The limits and the struct's figure, each at the precision the method
// stores its limits in.
std::array<Criterion, 4> CalibrationCriteria(const TOCMthCalibPassFail& limits,
                                             const TOCMthCalibAnaStruct& calib) {
    return {{
        {limits.bRF,
         static_cast<double>(limits.fRFLow) * 0.001,
         static_cast<double>(limits.fRFHigh) * 0.001,
         limits.cfRFFailure,
         calib.dRF,
         NOTES_FAIL_RF,
         {3074, 291, 3192, 3193}},
        {limits.bR2,
         static_cast<double>(limits.fR2Low),
         static_cast<double>(limits.fR2High),
         limits.cfR2Failure,
         calib.dR2,
         NOTES_FAIL_R2,
         {3075, 292, 3194, 3195}},
        {limits.bOffsetArea,
         static_cast<float>(limits.nOffsetAreaLow),
         static_cast<float>(limits.nOffsetAreaHigh),
         limits.cfOffsetAreaFailure,
         static_cast<float>(calib.nOffsetArea),
         NOTES_FAIL_OFFSET_AREA,
         {3076, 293, 3196, 3197}},
        {limits.bOffsetMass,
         static_cast<double>(limits.fOffsetMassLow),
         static_cast<double>(limits.fOffsetMassHigh),
         limits.cfOffsetMassFailure,
         calib.dOffsetMass,
         NOTES_FAIL_OFFSET_MASS,
         {3077, 294, 3198, 3199}},
    }};
}

Criterion ReagentBlankCriterion(const TOCMthCalibPassFail& limits, const TOCMthCalibAnaStruct& calib) {
    return {limits.bRgntBlank,
            static_cast<float>(limits.nRgntBlankLow),
            static_cast<float>(limits.nRgntBlankHigh),
            limits.cfRgntBlankFailure,
            static_cast<float>(calib.nRgntBlank),
            NOTES_FAIL_BLANK,
            {3078, 295, 3200, 3201}};
}

// A fit without a defined slope keeps exactly these neutral figures.
bool HasNoDefinedSlope(const TOCMthCalibAnaStruct& calib) {
    return calib.dRF == 1.0 && calib.dR2 == 0.0 && calib.nOffsetArea == 0 && calib.dOffsetMass == 0.0;
}

// The failure's action: -1 when it aborted the run, else 0.
int Act(int stateMachineID, const Criterion& criterion) {
    switch (criterion.action) {
    case CALIB_FAILURE_CONTINUE:
        CCoreInterface::AddLog(TOCGenUtil::LoadStringW(criterion.texts.runLog), RUNLOG_ERROR, 0);
        return 0;
    case CALIB_FAILURE_PROMPT:
        pass_fail::Pause(stateMachineID, criterion.texts.pause);
        return 0;
    case CALIB_FAILURE_ABORT:
        pass_fail::AbortWithTexts(TOCGenUtil::LoadStringW(criterion.texts.abortStatus),
                                  TOCGenUtil::LoadStringW(criterion.texts.abortReason));
        return -1;
    default:
        return 0;
    }
}

// The shared-step owner slot of the machine whose standard has calibration
// criteria with actions (after outliers, multiplexing, blank evaluation and
// pass/fail re-run).
constexpr int kCalibCriteriaOwner = 4;

} // namespace

int CTOCStateUtil::CheckCalibrationPassFailCriteria(int stateMachineID, TOCMthCalibAnaStruct* calib,
                                                    CTOCSmplResultsHeader* /*header*/, int kind,
                                                    int reagentBlank) {
    const TOCMethodStruct* method = pass_fail::ActiveMethod(stateMachineID);
    if (calib == nullptr || method == nullptr) {
        return 0;
    }
    // The verdict of this evaluation; the kind's run-wide note only decides
    // whether a failure is its first in the run.
    int verdict = NOTES_PASS;
    int result = 0;
    const auto judge = [&](const Criterion& criterion) {
        if (criterion.enabled != 1 || pass_fail::InWindow(criterion.value, criterion.low, criterion.high)) {
            return;
        }
        verdict = pass_fail::RecordKindFailure(kind, criterion.note);
        if (Act(stateMachineID, criterion) < 0) {
            result = -1;
        }
    };
    if (reagentBlank == 0) {
        // The fit already logged a missing slope and noted it as the
        // kind's R2 failure; it fails whatever the criteria say.
        if (HasNoDefinedSlope(*calib)) {
            const int index = KindIndex(kind);
            verdict = index >= 0 && ms_anCalibStatusNotes[static_cast<std::size_t>(index)] != NOTES_PASS
                          ? ms_anCalibStatusNotes[static_cast<std::size_t>(index)]
                          : pass_fail::RecordKindFailure(kind, NOTES_FAIL_R2);
        }
        for (const Criterion& criterion : CalibrationCriteria(method->calibPassFail, *calib)) {
            judge(criterion);
        }
    } else {
        judge(ReagentBlankCriterion(method->calibPassFail, *calib));
    }
    if (KindIndex(kind) >= 0) {
        calib->nCalibCode = verdict;
    }
    RunFlags::sharedStepOwners[kCalibCriteriaOwner].store(0);
    if (verdict != NOTES_PASS) {
        pass_fail::SignalFailureRelay(stateMachineID, RELAY_FAIL_CALIBRATION,
                                      pass_fail_text::kCalibrationFailed);
    }
    return result;
}
