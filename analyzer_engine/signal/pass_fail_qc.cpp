// Check standards and QC #1 to #4: one evaluation, one failure path, told
// apart by their settings, notes and texts.
#include <limits>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/signal/pass_fail.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "shared_types/records/method.h"
#include "shared_types/records/result.h"

namespace {

using Util = CTOCStateUtil;

// The method's settings for one check standard or QC.
struct Criterion {
    // The default -1 matches no case in Judge, so a criterion left at its defaults yields
    // kNotJudged.
    int mode = -1; // 0 deviation from the known concentration, 1 area spread
    double known = 0.0;
    // A percentage of the known concentration in mode 0, an absolute limit for the spread in mode
    // 1.
    double tolerance = 0.0;
    int firstAction = CALIB_FAILURE_CONTINUE;
    int secondAction = CALIB_FAILURE_CONTINUE;
};

// kNotJudged is kept apart from kPass because the callers differ: the check standard leaves the
// detail's note alone, the QC notes a pass.
enum class Verdict { kPass, kFail, kNotJudged };

Verdict Judge(const Criterion& criterion, const CTOCSmplResultsDetail& detail) {
    // Rounded to float precision first, so the limits are built from the tolerance as a float
    // would hold it.
    const double tolerance = pass_fail::AsFloat(criterion.tolerance);
    switch (criterion.mode) {
    case 0: {
        // With a known concentration of 50 and a tolerance of 10 the band is 5, and averages from
        // 45 to 55 pass, both ends included.
        const double band = criterion.known * tolerance * 0.01;
        return pass_fail::InWindow(detail.dAvgConc, criterion.known - band, criterion.known + band)
                   ? Verdict::kPass
                   : Verdict::kFail;
    }
    // The lower bound is the lowest finite double rather than minus infinity, because InWindow
    // rejects every value when a bound is not finite.
    case 1:
        // The replicates' area spread may reach the tolerance, never exceed it.
        return pass_fail::InWindow(detail.dStdDev, std::numeric_limits<double>::lowest(), tolerance)
                   ? Verdict::kPass
                   : Verdict::kFail;
    default:
        return Verdict::kNotJudged;
    }
}

// What tells a check-standard failure from a QC failure.
struct FailureKind {
    StatusNotes note;
    RelayPurpose relay;
    // Serves twice: as the text of the pause and as the text sent with the failure relay.
    UINT pauseText;
    UINT firstStatusText;
    UINT firstReasonText;
    UINT secondStatusText;
    UINT secondReasonText;
    // The QC pauses before it lets the multiplexing lock go, the check
    // standard after.
    bool pauseHoldingLock;
};

// The initialiser goes by position, with the status text before the reason text in each pair: 3203
// and 3202 for a first failure, 3205 and 3204 for a second. Swapping fields in FailureKind would
// swap the messages without a compile error.
constexpr FailureKind kCheckStdFailure{
    NOTES_FAIL_CK, RELAY_FAIL_CK_STD, pass_fail_text::kCheckStdFailed, 3203, 3202, 3205, 3204, false};
constexpr FailureKind kQCFailure{NOTES_FAIL_QC, RELAY_FAIL_QC, pass_fail_text::kQCFailed, 3207, 3206, 3209,
                                 3208,          true};

void PauseRun(int stateMachineID, const FailureKind& kind) {
    if (kind.pauseHoldingLock) {
        pass_fail::Pause(stateMachineID, kind.pauseText);
        pass_fail::ReleaseMultiplexingIfHeld(stateMachineID);
        return;
    }
    pass_fail::ReleaseMultiplexingIfHeld(stateMachineID);
    pass_fail::Pause(stateMachineID, kind.pauseText);
}

// Counts the failure and takes the method's action for a first or a second
// failure; the failure relay is signalled whatever the action.
void Fail(int stateMachineID, CTOCSmplResultsDetail& detail, const Criterion& criterion,
          const FailureKind& kind, int number) {
    detail.snNotes = kind.note;
    // The count must be advanced before an action is chosen, since it decides between first and
    // second. It goes from -1 to 1, and from 1 to 2 only when the re-run state is 2.
    Util::ms_nPassFailCount =
        pass_fail::NextFailureCount(Util::ms_nPassFailCount, Util::ms_nPassFailRerunState);
    Util::ms_bPassFailRerun = 0;
    const bool first = Util::ms_nPassFailCount == 1;
    const int action = first ? criterion.firstAction : criterion.secondAction;
    // A re-run is granted for a first failure only. When the second action is also
    // CALIB_FAILURE_RERUN, no branch applies and just the relay is signalled.
    if (first && action == CALIB_FAILURE_RERUN) {
        Util::ms_bPassFailRerun = 1;
        // State 1 alone does not make the next failure a second one; NextFailureCount asks for
        // state 2.
        Util::ms_nPassFailRerunState = 1;
    } else if (action == CALIB_FAILURE_ABORT) {
        // Released ahead of the abort in both failure kinds; pauseHoldingLock affects only the
        // pause.
        pass_fail::ReleaseMultiplexingIfHeld(stateMachineID);
        pass_fail::AbortRun(first ? kind.firstStatusText : kind.secondStatusText,
                            first ? kind.firstReasonText : kind.secondReasonText, number);
    } else if (action == CALIB_FAILURE_PROMPT) {
        PauseRun(stateMachineID, kind);
    }
    pass_fail::SignalFailureRelay(stateMachineID, kind.relay, kind.pauseText);
}

// Returns the first standard in the list with this number, or null. The pointer refers to an entry
// reached through the calibration's list, so the caller must not delete it or keep it beyond that
// entry's life.
const TOCMthCalibAnaStd* FindStandard(const TOCMthCalibAnaStruct& calib, int number) {
    for (POSITION position = calib.lstStandards.GetHeadPosition(); position != nullptr;) {
        // GetNext also advances the position, which is why the loop header has no step of its own.
        const TOCMthCalibAnaStd* standard = calib.lstStandards.GetNext(position);
        if (standard != nullptr && standard->nStdNo == number) {
            return standard;
        }
    }
    return nullptr;
}

// The settings of QC #1 to #4; mode -1 (never judged) for another number.
Criterion QCCriterion(const TOCMthCalibPassFail& settings, int qcNumber) {
    switch (qcNumber) {
    case 1:
        // Fills Criterion by position: mode, known concentration, tolerance, first action, second
        // action. A new field in the middle of the struct would shift the values in all four
        // cases.
        return {settings.nQC1TargetSel, settings.dQC1Target, settings.dQC1Threshold, settings.cfQC11stFailure,
                settings.cfQC12ndFailure};
    case 2:
        return {settings.nQC2TargetSel, settings.dQC2Target, settings.dQC2Threshold, settings.cfQC21stFailure,
                settings.cfQC22ndFailure};
    case 3:
        return {settings.nQC3TargetSel, settings.dQC3Target, settings.dQC3Threshold, settings.cfQC31stFailure,
                settings.cfQC32ndFailure};
    case 4:
        return {settings.nQC4TargetSel, settings.dQC4Target, settings.dQC4Threshold, settings.cfQC41stFailure,
                settings.cfQC42ndFailure};
    default:
        return {};
    }
}

// Instrument counters of QC #1 to #4 failures: 20, 22, 24, 26.
int QCFailureCounter(int qcNumber) {
    // Holds for 1 to 4 only. Other numbers do not get here, since their criterion is never judged
    // and the caller returns earlier.
    return 18 + 2 * qcNumber;
}

} // namespace

// Returns 0 in every case, also after a failure. The outcome shows in the detail's note, the
// shared failure count and re-run flags, and the relay.
int CTOCStateUtil::CheckCheckStdPassFailCriteria(int stateMachineID, CTOCSmplResultsDetail* detail,
                                                 int checkStdNumber) {
    const TOCMethodStruct* method = pass_fail::ActiveMethod(stateMachineID);
    if (detail == nullptr || method == nullptr) {
        return 0;
    }
    const TOCMthCalibAnaStruct* calib = pass_fail::PrimaryCalibration(*method);
    // Stricter than the QC check: without a calibration there is no standard to take the known
    // concentration from, so a null one ends the check too.
    if (calib == nullptr || !pass_fail::IsCalibrated(*calib)) {
        return 0;
    }
    const TOCMthCalibAnaStd* standard = FindStandard(*calib, checkStdNumber);
    if (standard == nullptr) {
        return 0;
    }
    const TOCMthCalibPassFail& settings = method->calibPassFail;
    // The known concentration comes from the standard found in the calibration, while mode,
    // tolerance and actions are shared by all check standards of the method.
    const Criterion criterion{settings.nChkStdTargetSel, standard->dConc, settings.dChkStdThreshold,
                              settings.cfChkStd1stFailure, settings.cfChkStd2ndFailure};
    switch (Judge(criterion, *detail)) {
    case Verdict::kPass:
        detail->snNotes = NOTES_PASS;
        break;
    case Verdict::kFail:
        Fail(stateMachineID, *detail, criterion, kCheckStdFailure, checkStdNumber);
        break;
    case Verdict::kNotJudged:
        break;
    }
    return 0;
}

int CTOCStateUtil::CheckQCPassFailCriteria(int stateMachineID, CTOCSmplResultsDetail* detail, int qcNumber) {
    const TOCMethodStruct* method = pass_fail::ActiveMethod(stateMachineID);
    if (detail == nullptr || method == nullptr) {
        return 0;
    }
    // A QC needs no calibration of its own, but an uncalibrated one is not judged.
    const TOCMthCalibAnaStruct* calib = pass_fail::PrimaryCalibration(*method);
    if (calib != nullptr && !pass_fail::IsCalibrated(*calib)) {
        return 0;
    }
    const Criterion criterion = QCCriterion(method->calibPassFail, qcNumber);
    // Everything but a clear failure is noted as a pass, including a QC number outside 1 to 4 or
    // an unknown mode.
    if (Judge(criterion, *detail) != Verdict::kFail) {
        detail->snNotes = NOTES_PASS;
        return 0;
    }
    Fail(stateMachineID, *detail, criterion, kQCFailure, qcNumber);
    CCoreInterface::IncrementCounter(QCFailureCounter(qcNumber), CString());
    // Returned for every failure, whether the run was aborted, paused, marked for a re-run or left
    // to continue.
    return -1;
}
