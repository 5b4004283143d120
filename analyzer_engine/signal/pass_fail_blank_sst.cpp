// The QC-blank area window and the SST response efficiency.
#include <cmath>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/signal/pass_fail.h"
#include "analyzer_engine/signal/result_calculator_support.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/result.h"

namespace {

using Util = CTOCStateUtil;

constexpr UINT kQCBlankAbortStatus = 3215;
constexpr UINT kQCBlankAbortReason = 3214;
constexpr UINT kSSTFirstAbortStatus = 3211;
constexpr UINT kSSTFirstAbortReason = 3210;
constexpr int kSSTFailureCounter = 28;

// Compares for equality, so only the replicate whose number is exactly the row's usReps counts as
// the last one.
bool IsLastReplicate(int stateMachineID) {
    CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
    const auto machine = static_cast<StateMachineID>(stateMachineID);
    return params->GetCurrReplById(machine) == params->GetActiveSeqRowForStateMC(machine)->usReps;
}

// The count goes back to -1, not 0, because NextFailureCount turns only -1 into a first failure.
// Starting from 0 it would stay at 0 and no first-failure action would be taken.
void ResetSSTBookkeeping() {
    Util::ms_nSSTRerunState = 0;
    Util::ms_nSSTFailCount = -1;
    Util::ms_bSSTRerun = 0;
}

} // namespace

// Stores the blank figure on each call that gets past the calibration check, but judges it only on
// the last replicate. Until then nCalibCode and the detail's note stay untouched. The result is -1
// only when the failure action aborted the run; a failure that pauses or continues still gives 0.
int CTOCStateUtil::CheckQCBlankPassFailCriteria(int kind, CStateMachine1* /*stateMachine*/,
                                                int stateMachineID, CTOCSmplResultsDetail* detail) {
    const int index = KindIndex(kind);
    const TOCMethodStruct* method = pass_fail::ActiveMethod(stateMachineID);
    TOCMthCalibAnaStruct* calib =
        method != nullptr ? method->GetMthCalibAnaStruct(static_cast<PrimaryAnalysisMode>(kind)) : nullptr;
    if (index < 0 || calib == nullptr || !pass_fail::IsCalibrated(*calib)) {
        return 0;
    }
    const double average = ms_adQCBlankArea[static_cast<std::size_t>(index)];
    // The window further down is applied to this stored integer, not to the average itself. It is
    // stored before the replicate and bQCBlank checks, so the figure is kept even when the
    // criterion is off.
    calib->nQCBlank = result_support::TruncToInt(average);
    if (!IsLastReplicate(stateMachineID)) {
        return 0;
    }
    const TOCMthCalibPassFail& limits = method->calibPassFail;
    if (limits.bQCBlank != 1) {
        return 0;
    }
    int verdict = NOTES_PASS;
    int result = 0;
    // An average that is no finite number was stored as 0 but never passes.
    if (!std::isfinite(average) ||
        !pass_fail::InWindow(calib->nQCBlank, limits.nQCBlankLow, limits.nQCBlankHigh)) {
        // The returned note may differ from the one passed in: a first failure of this kind gives
        // NOTES_FAIL_QC_BLANK, while a kind that already carries a failure gives the general
        // NOTES_FAIL.
        verdict = pass_fail::RecordKindFailure(kind, NOTES_FAIL_QC_BLANK);
        if (limits.cfQCBlankFailure == CALIB_FAILURE_ABORT) {
            result = -1;
            pass_fail::AbortRun(kQCBlankAbortStatus, kQCBlankAbortReason);
        } else if (limits.cfQCBlankFailure == CALIB_FAILURE_PROMPT) {
            pass_fail::Pause(stateMachineID, pass_fail_text::kQCBlankFailed);
        }
    }
    calib->nCalibCode = verdict;
    if (detail != nullptr) {
        detail->snNotes = static_cast<StatusNotes>(verdict);
    }
    // Reached on a pass as well as on a failure, and only after any pause above has been
    // requested.
    pass_fail::ReleaseMultiplexingIfHeld(stateMachineID);
    return result;
}

int CTOCStateUtil::CheckSSTPassFailCriteria(int stateMachineID, CTOCSmplResultsDetail* detail) {
    const TOCMethodStruct* method = pass_fail::ActiveMethod(stateMachineID);
    if (detail == nullptr || method == nullptr) {
        return 0;
    }
    const TOCMthCalibAnaStruct* calib = pass_fail::PrimaryCalibration(*method);
    // A method without a primary calibration is still judged; only an existing calibration whose
    // pass/fail switch is off ends the check here.
    if (calib != nullptr && !pass_fail::IsCalibrated(*calib)) {
        return 0;
    }
    const TOCMthCalibPassFail& settings = method->calibPassFail;
    // An average concentration of 99500 becomes an efficiency of 99.5. With a tolerance of 2 the
    // window is 98 to 102, so it passes.
    const double efficiency = detail->dAvgConc * 0.001;
    const double tolerance = pass_fail::AsFloat(settings.dSSTThreshold);
    // Any target selection other than 0 passes without a look at the efficiency.
    if (settings.nSSTTargetSel != 0 ||
        pass_fail::InWindow(efficiency, 100.0 - tolerance, 100.0 + tolerance)) {
        detail->snNotes = NOTES_PASS;
        ResetSSTBookkeeping();
        return 0;
    }
    detail->snNotes = NOTES_FAIL;
    // The first failure moves the count from -1 to 1. As long as ms_nSSTRerunState is not 2 it
    // stays at 1, so a further failure takes the first-failure action again until a pass resets
    // the count.
    ms_nSSTFailCount = pass_fail::NextFailureCount(ms_nSSTFailCount, ms_nSSTRerunState);
    ms_bSSTRerun = 0;
    // No SST re-run is ever requested, so only the first-failure action
    // applies; a re-run action aborts.
    if (ms_nSSTFailCount == 1) {
        switch (settings.cfSST1stFailure) {
        case CALIB_FAILURE_PROMPT:
            // The lock is let go before the pause, so that this machine does not keep it while the
            // run stands still.
            pass_fail::ReleaseMultiplexingIfHeld(stateMachineID);
            pass_fail::Pause(stateMachineID, pass_fail_text::kSSTFailed);
            break;
        case CALIB_FAILURE_ABORT:
        case CALIB_FAILURE_RERUN:
            pass_fail::ReleaseMultiplexingIfHeld(stateMachineID);
            pass_fail::AbortRun(kSSTFirstAbortStatus, kSSTFirstAbortReason);
            break;
        default:
            break;
        }
    }
    // Counter and -1 follow for whatever action was taken, also for a mere pause or none. Unlike
    // in the QC blank check, -1 therefore does not mean that the run was aborted.
    CCoreInterface::IncrementCounter(kSSTFailureCounter, CString());
    return -1;
}
