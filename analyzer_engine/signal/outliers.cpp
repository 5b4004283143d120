/*
 * Finds the replicates that agree best, marks the others as outliers and asks for extra replicates
 * while the method's limit is not met. ProcessOutlierRemovalCriteria is the entry: it picks the
 * kind to judge, and EvaluateOutlierCombinations builds windows over the sorted areas, chooses the
 * best and flags each kind's results. Standards and blanks then have their stored sums and
 * statistics rebuilt from the replicates that were kept. The window list, the extra-replicate
 * count and the done flag are static, so they are shared by all callers. The flags must be set
 * before the blank sums are rebuilt, because those sums read them.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/signal/result_calculator_support.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/outlier.h"
#include "shared_types/records/replicate.h"
#include "shared_types/status/status_struct.h"

namespace {

using Util = CTOCStateUtil;
using result_support::Debug;

// The format must contain exactly one integer placeholder, as a single int is passed.
void DebugValue(LPCTSTR format, int value) {
    CString text;
    text.Format(format, value);
    Debug(text);
}

// The kind whose areas judge the replicates.
int JudgedKind(const TOCMethodStruct& method, const CTOCActiveSequenceRow& row, int flowPath) {
    const int mode = row.anaMode;
    if (row.smplType == SMPL_TYPE_STANDARD) {
        if (IsIn(mode, {1, 24, 31})) {
            return PRIMARY_TIC;
        }
        if (mode == 2) {
            return PRIMARY_POC;
        }
        if (IsIn(mode, {4, 10, 23, 27, 29, 33})) {
            return PRIMARY_TC;
        }
        if (IsIn(mode, {5, 26, 28, 30, 32})) {
            return PRIMARY_TOC;
        }
        return mode == 13 ? PRIMARY_TNB : method.pamAnaMode;
    }
    if (row.smplType == SMPL_TYPE_REAGENT_BLANK) {
        if (IsIn(mode, {4, 10, 15, 23, 27, 29, 33})) {
            return PRIMARY_TC;
        }
        if (IsIn(mode, {5, 9, 14, 16, 17, 25, 26, 28, 30, 32})) {
            return PRIMARY_TOC;
        }
        if (mode == 13) {
            return PRIMARY_TNB;
        }
    }
    // Also reached by reagent blanks whose mode is not listed above. Mode 12 on flow path 0 is
    // judged by TIC, which matches EvaluateOutlierCombinations leaving the TC flags alone in that
    // case.
    return mode == 12 && flowPath == 0 ? PRIMARY_TIC : method.pamAnaMode;
}

// Looks up by stored replicate number, not by list position, and returns the first match or null.
const CTOCSmplReplResults* ResultNumbered(const OwnedList<CTOCSmplReplResults>& list, int number) {
    for (POSITION position = list.GetHeadPosition(); position != nullptr;) {
        const CTOCSmplReplResults* result = list.GetNext(position);
        if (result != nullptr && result->nReplNum == number) {
            return result;
        }
    }
    return nullptr;
}

// A null array holds nothing, so a caller that excludes what is not held would exclude every
// replicate.
bool Holds(const CArray<int, int>* numbers, int number) {
    if (numbers == nullptr) {
        return false;
    }
    for (INT_PTR i = 0; i < numbers->GetSize(); ++i) {
        if (numbers->GetAt(i) == number) {
            return true;
        }
    }
    return false;
}

// Standard deviation and relative standard deviation (a fraction) of the
// window's areas. A window without a positive sum has no figures; one whose
// areas are no finite numbers gets figures that never win.
CTOCOutlierCombination Evaluate(const OwnedList<CTOCSmplReplResults>& list, std::vector<int> window, bool& hasAreas) {
    // Areas 10, 11 and 12 give sum 33 and squares 365. The variance is (3 * 365 - 33 * 33) / (3 *
    // 2) = 1, so sd is 1 and rsd is 1 / 11, about 0.091.
    double sum = 0.0, squares = 0.0;
    for (int position : window) {
        if (const CTOCSmplReplResults* result = ResultNumbered(list, position)) {
            sum += result->dArea;
            squares += result->dArea * result->dArea;
        }
    }
    const int n = static_cast<int>(window.size());
    const bool finite = std::isfinite(sum) && std::isfinite(squares);
    // A window without a positive sum keeps sd and rsd at 0, which would look like perfect
    // agreement; this flag lets the caller set it apart. A window that is not finite counts as
    // having areas and is left to lose by its NaN figures.
    hasAreas = !finite || sum > 0.0;
    float sd = 0.0f, rsd = 0.0f;
    if (!finite) {
        // A single replicate has no spread, so with n = 1 both figures stay 0 and n - 1 is never
        // used as a divisor.
        sd = rsd = std::numeric_limits<float>::quiet_NaN();
    } else if (n > 1 && sum > 0.0) {
        sd = static_cast<float>(
            result_support::RootOfSpread((n * squares - sum * sum) / (static_cast<double>(n) * (n - 1))));
        rsd = static_cast<float>(sd / (sum / n));
    }
    return CTOCOutlierCombination(static_cast<unsigned short>(n), window.data(), sd, rsd);
}

// The working standard's replicates outside the best window leave the
// calibration; the method's standards take the working copy with the
// statistics of what is kept.
void ExcludeFromStandard(CStateMachine1& machine, int kind, const CTOCOutlierCombination& best) {
    CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
    TOCMthCalibAnaStd* working = params->GetCalibStdInfo();
    TOCMethodStruct* method = params->GetActiveMethodForStateMC(machine.GetStateMachineID());
    if (working == nullptr || method == nullptr) {
        return;
    }
    // The flags are set on the working standard first, because the assignment further down copies
    // them into the method's standard along with the replicates.
    for (POSITION position = working->lstReplicates.GetHeadPosition(); position != nullptr;) {
        TOCMthCalibAnaStdRepl* replicate = working->lstReplicates.GetNext(position);
        if (replicate != nullptr) {
            replicate->bOutlierExcluded = Holds(best.GetReplicateNumbers(), replicate->nReplNo) ? 0 : 1;
        }
    }
    for (POSITION position = method->lstCalibAna.GetHeadPosition(); position != nullptr;) {
        TOCMthCalibAnaStruct* calib = method->lstCalibAna.GetNext(position);
        // Only the judged kind's calibration is touched, and in it the standard that has the
        // working standard's number.
        if (calib == nullptr || calib->amaMode != kind) {
            continue;
        }
        for (POSITION at = calib->lstStandards.GetHeadPosition(); at != nullptr;) {
            TOCMthCalibAnaStd* standard = calib->lstStandards.GetNext(at);
            if (standard == nullptr || standard->nStdNo != working->nStdNo) {
                continue;
            }
            *standard = *working;
            int n = 0;
            double sum = 0.0, squares = 0.0;
            for (POSITION r = standard->lstReplicates.GetHeadPosition(); r != nullptr;) {
                const TOCMthCalibAnaStdRepl* replicate = standard->lstReplicates.GetNext(r);
                // Excluded replicates and areas that are not finite stay out of n as well as the
                // sums, so the mean is taken over what was really added.
                if (replicate != nullptr && replicate->bOutlierExcluded == 0 && std::isfinite(replicate->dArea)) {
                    ++n;
                    sum += replicate->dArea;
                    squares += replicate->dArea * replicate->dArea;
                }
            }
            const result_support::Spread spread = result_support::SpreadOf(n, sum, squares);
            standard->dAvgArea = spread.mean;
            standard->dStdDev = spread.sd;
            standard->RelStdDev = spread.rsd;
        }
    }
}

struct IncludedAreas {
    double sum = 0.0;
    int count = 0;
};

// Relies on bOutlier already being set by ApplyOutlierCombination; called earlier, it would add up
// replicates that are about to be excluded.
IncludedAreas IncludedAreasOf(const OwnedList<CTOCSmplReplResults>& list) {
    IncludedAreas included;
    for (POSITION position = list.GetHeadPosition(); position != nullptr;) {
        const CTOCSmplReplResults* result = list.GetNext(position);
        if (result != nullptr && result->bOutlier == 0) {
            included.sum += result->dArea;
            ++included.count;
        }
    }
    return included;
}

// A reagent blank's sum keeps only the replicates still included, so that
// its mean leaves the excluded ones out.
void KeepIncludedReagentBlank(const CStateMachine1& machine, CTOCSmplReplDetails* details, int kind) {
    // TNB has a blank sum of its own, chosen by 1; the other kinds pass 0.
    const result_support::BlankSum blank =
        result_support::ReagentBlankSum(&machine, kind == PRIMARY_TNB ? 1 : 0);
    const OwnedList<CTOCSmplReplResults>* list = result_support::KindList(details, kind);
    if (blank.sum == nullptr || list == nullptr || list->IsEmpty()) {
        return;
    }
    // Sum and count are replaced rather than reduced, so repeating the evaluation after an extra
    // replicate does not subtract an outlier twice.
    const IncludedAreas included = IncludedAreasOf(*list);
    *blank.sum = included.sum;
    *blank.count = included.count;
}

// Marks the processing as done and clears the extra-replicate count, so that the next sample
// starts with its full allowance.
void FinishOutlierProcessing(int id) {
    Util::ms_bOutlierProcessingDone.store(1);
    Util::ms_nAdditionalReplCount = 0;
    if (CActiveSeqHandler* sequence = CActiveSeqHandler::GetInstance()) {
        sequence->m_OutlierCombinationHeader.Cleanup();
    }
    // The pending mark is cleared only if it holds this machine's id; a mark set for another
    // machine stays. The exchange overwrites its expected value on failure, hence the local copy.
    int pending = id;
    Util::nOutlierPendingSM.compare_exchange_strong(pending, 0);
}

} // namespace

void CTOCStateUtil::ClearOutlierCombinations() {
    ms_lstOutlierCombinations.clear();
}

// Builds each run of `keep` neighbours in area order. For a given size, a set with the smallest
// standard deviation can be found among such neighbours, so other subsets need no test. Areas 10,
// 50, 11, 12 with keep 3 sort to positions 1, 3, 4, 2 and give the windows {1, 3, 4} and {3, 4,
// 2}. Fewer results than `keep` give no window.
void CTOCStateUtil::BuildOutlierCombinations(int keep, const OwnedList<CTOCSmplReplResults>* results) {
    ClearOutlierCombinations();
    if (results == nullptr || results->IsEmpty() || keep < 1) {
        return;
    }
    std::vector<double> areas;
    for (POSITION position = results->GetHeadPosition(); position != nullptr;) {
        const CTOCSmplReplResults* result = results->GetNext(position);
        // An area that is no number sorts last, so the order stays strict.
        const double area = result != nullptr ? result->dArea : 0.0;
        // A null entry still adds an area of 0, which keeps positions and list entries aligned.
        areas.push_back(std::isnan(area) ? std::numeric_limits<double>::infinity() : area);
    }
    std::vector<int> positions(areas.size());
    // Positions count from 1 because Evaluate looks them up as replicate numbers. This needs the
    // list to hold replicate 1 first, 2 second and so on.
    std::iota(positions.begin(), positions.end(), 1);
    // Equal areas keep their replicate order, so the earlier window wins a tie.
    std::stable_sort(positions.begin(), positions.end(),
                     [&](int left, int right) { return areas[left - 1] < areas[right - 1]; });
    const int m = static_cast<int>(positions.size());
    for (int j = 0; j + keep <= m; ++j) {
        ms_lstOutlierCombinations.emplace_back(positions.begin() + j, positions.begin() + j + keep);
    }
}

void CTOCStateUtil::ApplyOutlierCombination(CTOCSmplReplDetails* details, CTOCOutlierCombination* combination,
                                            int primaryAnalysis) {
    // Takes ownership before any return, so the combination is freed on every path. Callers must
    // pass a heap object of their own and not use it afterwards.
    std::unique_ptr<CTOCOutlierCombination> owned(combination);
    OwnedList<CTOCSmplReplResults>* list = result_support::KindList(details, primaryAnalysis);
    if (list == nullptr || !owned) {
        return;
    }
    for (POSITION position = list->GetHeadPosition(); position != nullptr;) {
        CTOCSmplReplResults* result = list->GetNext(position);
        if (result != nullptr) {
            // Written for both outcomes, so a replicate excluded in an earlier round comes back
            // when the new best window holds it.
            result->bOutlier = Holds(owned->GetReplicateNumbers(), result->nReplNum) ? 0 : 1;
        }
    }
}

void CTOCStateUtil::UpdateQCBlankAreaAfterOutliers(CStateMachine1* stateMachine, CTOCSmplReplDetails* details,
                                                   int, int primaryAnalysis) {
    OwnedList<CTOCSmplReplResults>* list = result_support::KindList(details, primaryAnalysis);
    const int kind = KindIndex(primaryAnalysis);
    // A negative index means the kind has no slot in the QC blank arrays, so nothing may be
    // written for it.
    if (list == nullptr || list->IsEmpty() || kind < 0) {
        return;
    }
    const IncludedAreas included = IncludedAreasOf(*list);
    // The sums are stored even if no method is found; only the method's own QC blank value is then
    // left unchanged.
    ms_adQCBlankArea[kind] = included.sum;
    ms_anQCBlankCount[kind] = included.count;
    CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
    TOCMethodStruct* method = stateMachine != nullptr && params != nullptr
                                  ? params->GetActiveMethodForStateMC(stateMachine->GetStateMachineID())
                                  : nullptr;
    if (method == nullptr) {
        return;
    }
    // When every replicate is excluded the mean is 0, which avoids dividing by a zero count.
    const int mean = included.count > 0 ? result_support::TruncToInt(included.sum / included.count) : 0;
    for (POSITION position = method->lstCalibAna.GetHeadPosition(); position != nullptr;) {
        TOCMthCalibAnaStruct* calib = method->lstCalibAna.GetNext(position);
        if (calib != nullptr && calib->amaMode == primaryAnalysis) {
            calib->nQCBlank = mean;
        }
    }
}

// Returns 0 when the limit is met, 1 when fewer results exist than the row plans, and -1 when the
// limit is missed or something needed is absent. The best window's flags are applied even when the
// limit is missed, so a usable selection remains if no extra replicate is left.
int CTOCStateUtil::EvaluateOutlierCombinations(CStateMachine1* stateMachine, CTOCActiveSequenceRow* row,
                                               CTOCSmplReplDetails* details, int primaryAnalysis) {
    CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
    CActiveSeqHandler* sequence = CActiveSeqHandler::GetInstance();
    const OwnedList<CTOCSmplReplResults>* list = result_support::KindList(details, primaryAnalysis);
    if (stateMachine == nullptr || row == nullptr || params == nullptr || sequence == nullptr) {
        return -1;
    }
    const int n = row->usReps;
    if (list == nullptr || list->GetCount() < n) {
        return 1;
    }
    // Without planned replicates there is nothing to keep or exclude.
    if (n < 1) {
        return 0;
    }
    const TOCMethodStruct* method = params->GetActiveMethodForStateMC(stateMachine->GetStateMachineID());
    CTOCOutlierCombinationHeader& header = sequence->m_OutlierCombinationHeader;
    // Clears the candidates of the previous round, which were formed from fewer replicates and
    // must not compete with the new ones.
    header.Cleanup();
    // All results take part again, including those flagged as outliers before, so each round
    // chooses afresh.
    BuildOutlierCombinations(n, list);
    // A window whose areas add up to nothing wins only when no window has
    // areas at all.
    std::vector<CTOCOutlierCombination> withAreas, withoutAreas;
    for (const std::vector<int>& window : ms_lstOutlierCombinations) {
        bool hasAreas = false;
        CTOCOutlierCombination evaluated = Evaluate(*list, window, hasAreas);
        (hasAreas ? withAreas : withoutAreas).push_back(evaluated);
    }
    for (const CTOCOutlierCombination& candidate : withAreas.empty() ? withoutAreas : withAreas) {
        header.AddCombination(candidate);
    }
    const bool byRsd = method != nullptr && method->bUsePctRSDCriterion == 1;
    CTOCOutlierCombination best;
    header.GetBestCombination(byRsd, best);
    int result = -1;
    if (best.GetReplicateNumbers() != nullptr && best.GetReplicateNumbers()->GetSize() > 0 && method != nullptr) {
        // The rsd is a fraction while the limit is a percentage: 0.091 becomes 9.1, which meets a
        // limit of 10 but not one of 5. NaN figures fail either comparison and give -1.
        result = byRsd ? (best.fRelStdDev * 100.0f <= method->fORCMaxPctRSDVal ? 0 : -1)
                       : (best.fStdDev <= method->fORCMaxStdDevVal ? 0 : -1);
        const bool skipTC = row->anaMode == 12 && stateMachine->GetFlowPath() == 0;
        // The window was chosen on one kind, but its replicate numbers are applied to all of them,
        // so a replicate is dropped for every kind together. Each call gets its own copy because
        // ApplyOutlierCombination frees what it is given.
        for (int kind : {PRIMARY_TIC, PRIMARY_TOC, PRIMARY_TC, PRIMARY_POC, PRIMARY_TNB}) {
            if (!(kind == PRIMARY_TC && skipTC)) {
                ApplyOutlierCombination(details, new CTOCOutlierCombination(best), kind);
            }
        }
        if (row->smplType == SMPL_TYPE_STANDARD) {
            ExcludeFromStandard(*stateMachine, primaryAnalysis, best);
        }
        // Comes after the flags are set, since the blank's sum is rebuilt from the results that
        // are still included.
        if (row->smplType == SMPL_TYPE_REAGENT_BLANK) {
            KeepIncludedReagentBlank(*stateMachine, details, primaryAnalysis);
        }
        if (row->smplType == SMPL_TYPE_QC_BLANK) {
            for (int kind : {PRIMARY_TIC, PRIMARY_TOC, PRIMARY_TC, PRIMARY_POC, PRIMARY_TNB}) {
                UpdateQCBlankAreaAfterOutliers(stateMachine, details, n, kind);
            }
        }
    }
    const int mode = stateMachine->GetAnalysisMode();
    // These modes count as satisfied whatever the spread, so they never ask for an extra
    // replicate; the flags set above remain.
    if (IsIn(mode, sm_mode::kCRDS)) {
        result = 0;
    }
    ClearOutlierCombinations();
    return result;
}

// Returns -1 only for a null argument. The verdict itself is not returned: it shows in the done
// flag, the extra-replicate count and the machine's replicate total.
int CTOCStateUtil::ProcessOutlierRemovalCriteria(TOCMethodStruct* method, CStateMachine1* stateMachine,
                                                 CTOCActiveSequenceRow* row) {
    if (method == nullptr || stateMachine == nullptr || row == nullptr) {
        return -1;
    }
    if (row->smplType == SMPL_TYPE_SST_RW || row->smplType == SMPL_TYPE_SST_BENZOQUINONE ||
        row->smplType == SMPL_TYPE_SST_SUCROSE) {
        return 0;
    }
    const StateMachineID id = stateMachine->GetStateMachineID();
    CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
    // Standard number 0 and reagent blanks are judged even when the method has outlier removal
    // switched off, but they too need a positive number of additional replicates.
    const bool reagentWater = row->smplType == SMPL_TYPE_STANDARD && row->nStdNo == 0;
    const bool applies = (method->m_bEnableOutlier == 1 || reagentWater ||
                          row->smplType == SMPL_TYPE_REAGENT_BLANK) &&
                         method->usORCAddlRepl > 0 && params != nullptr && params->GetCurrReplById(id) > 0;
    if (!applies) {
        return 0;
    }
    const int kind = JudgedKind(*method, *row, stateMachine->GetFlowPath());
    const int result = EvaluateOutlierCombinations(stateMachine, row, GetCurSmplReplDetail(), kind);
    if (result == 1) {
        Debug(_T("CTOCStateUtil - ProcessOutlierRemovalCriteria: Current replicate is less than total replicate ")
              _T("specified in sequence\n"));
        return 0;
    }
    // With 3 planned and 2 additional replicates, a miss after replicate 3 raises the total to 4
    // and a miss after replicate 4 raises it to 5. A miss after replicate 5 finds the allowance
    // used up and ends the processing with the best 3 of 5.
    if (result == -1 && ms_nAdditionalReplCount < method->usORCAddlRepl) {
        DebugValue(_T("CTOCStateUtil - ProcessOutlierRemovalCriteria: Total Additional replicate number is %u \n"),
                   method->usORCAddlRepl);
        DebugValue(_T("CTOCStateUtil - ProcessOutlierRemovalCriteria: Current Additional replicate number is %d \n"),
                   ms_nAdditionalReplCount);
        Debug(_T("Required Outlier processing criteria not satisfied, processing will continue \n"));
        ms_bOutlierProcessingDone.store(0);
        ++ms_nAdditionalReplCount;
        // Counted from the planned number, not from the current total, which already includes the
        // extras granted before.
        const int total = row->usReps + ms_nAdditionalReplCount;
        // The run parameters and the status record both get the new total, so that they do not
        // disagree on it.
        params->SetTotalReplById(id, total);
        if (CLifeLineDataHandler* lifeLine = CLifeLineDataHandler::GetInstance()) {
            lifeLine->GetStatusStruct()->SetTotRepl(total, id);
        }
        return 0;
    }
    DebugValue(_T("CTOCStateUtil - ProcessOutlierRemovalCriteria: Additional replicate number is %d \n"),
               ms_nAdditionalReplCount);
    Debug(result == 0 ? _T("Required Outlier processing criteria satisfied and processing completed \n")
                      : _T("Required Outlier processing criteria not satisfied, processing ends due to all ")
                        _T("additional replicates are completed \n"));
    // Reached when the limit is met or the allowance is used up; in both cases the flags from the
    // last evaluation stand.
    FinishOutlierProcessing(id);
    return 0;
}
