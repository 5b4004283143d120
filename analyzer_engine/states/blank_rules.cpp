// The blanks of a run.
#include "analyzer_engine/states/blank_rules.h"

#include <algorithm>
#include <cmath>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/run_context/wake_up_run.h"
#include "analyzer_engine/signal/result_calculator_support.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_settings.h"
#include "analyzer_engine/states/calibration_version.h"
#include "local_records/records/method_service.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/method.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"

namespace blank_rules {

namespace {

using result_support::RunLog;
using ResultList = OwnedList<CTOCSmplReplResults>;

constexpr int kCombustion = 2;
constexpr int kFirstPass = 3;
constexpr int kSecondPass = 2;
constexpr unsigned short kStandAloneReagentBlank = 2;

// The first pass's area sum and the results in it, kept for the second.
struct FirstPass {
    double sum = 0.0;
    int count = 0;
};
// Kept at file scope because the two passes end in separate calls of WorkOutReagentBlank. The
// first pass replaces both fields at once, so nothing adds up from one blank to the next.
FirstPass g_firstPass;

bool WakeUpCleanUp() {
    return WakeUpRun::bWakeUpRunActive.load() != 0;
}

CTOCStatusStruct& Status() {
    return *CLifeLineDataHandler::GetInstance()->GetStatusStruct();
}

// The marker and the counter go together; a wake-up run skips both, so its clean-up does not show
// as a method change.
void MarkMethodChanged(CStateMachine1& machine) {
    if (!WakeUpCleanUp()) {
        machine.SetChangeMarker(CStateMachine1::kActiveMethodChanged, true);
        Status().UpdateActvMthChangeCnt();
    }
}

struct Included {
    double sum = 0.0;
    int count = 0;
};

// The non-excluded areas of the list from entry `first` on.
Included IncludedOf(const ResultList* list, INT_PTR first = 0) {
    Included included;
    if (list == nullptr) {
        return included;
    }
    // The index counts excluded and null entries too, so `first` is a position in the list and not
    // a number of usable results.
    INT_PTR index = 0;
    for (POSITION position = list->GetHeadPosition(); position != nullptr; ++index) {
        const CTOCSmplReplResults* result = list->GetNext(position);
        if (index >= first && result != nullptr && result->bOutlier == 0) {
            included.sum += result->dArea;
            ++included.count;
        }
    }
    return included;
}

// The TC list, or the TOC list when the TC list is empty.
ResultList* WetBlankList(CTOCSmplReplDetails& details) {
    // The TOC list is returned without a test, so the result may be empty or null; IncludedOf then
    // gives a count of 0.
    ResultList* tc = result_support::KindList(&details, PRIMARY_TC);
    return tc != nullptr && !tc->IsEmpty() ? tc : result_support::KindList(&details, PRIMARY_TOC);
}

// The combustion reagent blank's analysis of the row's mode; 0 for none.
int CombustionBlankKind(int analysisMode) {
    switch (analysisMode) {
    case 1:
    case 24:
        return PRIMARY_TIC;
    case 2:
        return PRIMARY_POC;
    case 3:
    case 5:
    case 9:
    case 12:
    case 16:
    case 17:
    case 19:
    case 25:
    case 26:
    case 28:
    case 30:
    case 32:
        return PRIMARY_TOC;
    case 4:
    case 10:
    case 23:
    case 27:
    case 29:
    case 33:
        return PRIMARY_TC;
    case 13:
        return PRIMARY_TNB;
    default:
        return 0;
    }
}

// The reagent blank's pass/fail analysis of the row's mode; 0 for none.
int ReagentBlankCheckKind(int analysisMode) {
    // Not the same table as CombustionBlankKind: mode 31 appears only here, while modes such as 3
    // and 9 have a combustion blank but no check. Modes found in both give the same kind, and a
    // change to one table should keep it so.
    switch (analysisMode) {
    case 1:
    case 24:
    case 31:
        return PRIMARY_TIC;
    case 5:
    case 26:
    case 32:
        return PRIMARY_TOC;
    case 2:
        return PRIMARY_POC;
    case 13:
        return PRIMARY_TNB;
    case 4:
    case 10:
    case 23:
    case 33:
        return PRIMARY_TC;
    default:
        return 0;
    }
}

// The first match wins, and later analyses of the same kind are left alone. Null entries are
// passed over, and null comes back when nothing matches.
TOCMthCalibAnaStruct* FirstCalibOf(TOCMethodStruct& method, int kind) {
    for (POSITION position = method.lstCalibAna.GetHeadPosition(); position != nullptr;) {
        TOCMthCalibAnaStruct* calib = method.lstCalibAna.GetNext(position);
        if (calib != nullptr && calib->amaMode == kind) {
            return calib;
        }
    }
    return nullptr;
}

// The blank into every TOC and TC analysis; the TNb analyses keep theirs,
// as nothing works out a nitrogen blank of this kind.
void SetCarbonBlanks(TOCMethodStruct& method, double area) {
    for (POSITION position = method.lstCalibAna.GetHeadPosition(); position != nullptr;) {
        TOCMthCalibAnaStruct* calib = method.lstCalibAna.GetNext(position);
        if (calib != nullptr && (calib->amaMode == PRIMARY_TOC || calib->amaMode == PRIMARY_TC)) {
            calib->nRgntBlank = result_support::TruncToInt(area);
        }
    }
}

void WarnNothingToDivideBy(const TOCMethodStruct* method, double volume, int count) {
    // The temporary CString lives until the whole call has ended, so its pointer stays valid while
    // RunLog uses it. The area logged is the blank as it stood before this calculation.
    RunLog(RUNLOG_WARNING, kNothingToDivideBy,
           method != nullptr ? method->strName.GetString() : CString().GetString(),
           result_support::TruncToInt(CTOCStateUtil::ms_dReagentBlankArea), volume, count);
}

// Every result of the list carries the blank; the first `keep` stay and
// the others, each written to the run log with its own area, are removed.
void SetBlankIntoList(ResultList* list, double area, int keep, const TOCMethodStruct* method) {
    if (list == nullptr) {
        return;
    }
    INT_PTR index = 0;
    for (POSITION position = list->GetHeadPosition(); position != nullptr; ++index) {
        // GetNext moves `position` on, so the entry's own position is kept for RemoveAt. Having
        // already moved on, the walk is not disturbed by the removal.
        const POSITION at = position;
        CTOCSmplReplResults* result = list->GetNext(position);
        if (index < keep) {
            if (result != nullptr) {
                result->dArea = area;
                // With the mark cleared, IncludedOf counts a kept result even if it was excluded
                // before.
                result->bOutlier = 0;
            }
            continue;
        }
        if (result != nullptr) {
            RunLog(RUNLOG_INFO, kReplicateTakenOut,
                   method != nullptr ? method->strName.GetString() : CString().GetString(), result->nReplNum,
                   result->dArea);
        }
        // The log line above reads the result, so it must come before the delete; the entry leaves
        // the list first, so the list never holds a freed pointer.
        list->RemoveAt(at);
        delete result;
    }
}

// The end of the second pass: both passes' mean areas give the blank.
void FinishWetBlank(CStateMachine1& machine, TOCMethodStruct* method, const CTOCActiveSequenceRow& row,
                    CTOCSmplReplDetails& details) {
    ResultList* list = WetBlankList(details);
    // The list may still hold the first pass ahead of this one's replicates.
    const int replicates =
        CTOCActiveRunParamsHandler::GetInstance()->GetTotalReplById(machine.GetStateMachineID());
    // Six results with 3 replicates a pass start at index 3, the second pass. Two results with 3
    // replicates would give -1, which is raised to 0, so the whole list counts.
    const INT_PTR first = list != nullptr ? std::max<INT_PTR>(0, list->GetCount() - replicates) : 0;
    const Included second = IncludedOf(list, first);
    CTOCCnfgRWRBSettings settings;
    // The block is set up first because ReadUnnamedBlock leaves it untouched when it returns
    // false. That answer is not looked at; the test of the volume below decides whether the
    // calculation can go on.
    CTOCCnfgRWRBSettings::Initialize(settings);
    state_settings::ReadUnnamedBlock(UCT_CnfgRWRBSettings, settings);
    const double volume = settings.dReagentBlankFixedVolume;
    // Written as !(volume > 0.0) so that NaN fails as well, and an infinite volume is caught by
    // isfinite. Both counts are divisors below. On this return the blank area, the result lists
    // and the method keep their earlier values.
    if (!(volume > 0.0) || !std::isfinite(volume) || g_firstPass.count == 0 || second.count == 0) {
        // The smaller count is logged, so a 0 shows that one of the passes had no usable result.
        WarnNothingToDivideBy(method, volume, std::min(g_firstPass.count, second.count));
        return;
    }
    const double firstMean = g_firstPass.sum / g_firstPass.count;
    const double secondMean = second.sum / second.count;
    // Without a method both volumes are 0, so p and the blank come out as 0 for finite means.
    const double persulfate = method != nullptr ? method->dRgntPersulphateVolume : 0.0;
    const double acid = method != nullptr ? method->dRgntAcidVolume : 0.0;
    // p is the first pass's share of the blank, scaled by persulfate volume over fixed volume;
    // what the second pass shows beyond p is scaled by the acid volume. Means of 100 and 160 with
    // persulfate 2, acid 1 and fixed volume 4 give p = 50, then 110 / 4 + 50 = 77.5, cut to 77.
    const double p = firstMean * persulfate / volume;
    const double area = std::trunc((secondMean - p) * acid / volume + p);
    // An area that is not finite becomes 0, so neither the result lists nor the integer blanks of
    // the method receive it.
    CTOCStateUtil::ms_dReagentBlankArea = std::isfinite(area) ? area : 0.0;
    // Both lists get the blank, although WetBlankList measured only one of them. With six results
    // and usReps of 3, the first three stay and carry the blank, and the last three are removed.
    for (const int kind : {PRIMARY_TOC, PRIMARY_TC}) {
        ResultList* kindList = result_support::KindList(&details, kind);
        if (kindList != nullptr && !kindList->IsEmpty()) {
            SetBlankIntoList(kindList, CTOCStateUtil::ms_dReagentBlankArea, row.usReps, method);
        }
    }
    if (method != nullptr) {
        SetCarbonBlanks(*method, CTOCStateUtil::ms_dReagentBlankArea);
    }
}

void WorkOutCombustionBlank(CStateMachine1& machine, TOCMethodStruct* method,
                            const CTOCActiveSequenceRow& row, CTOCSmplReplDetails& details) {
    const int kind = CombustionBlankKind(row.anaMode);
    if (kind == 0) {
        return;
    }
    const Included included = IncludedOf(result_support::KindList(&details, kind));
    if (included.count == 0) {
        return;
    }
    // The shared area takes the sum here, and AverageCombustionBlank divides it later; the
    // calibration analysis takes the mean at once. Areas of 10, 20 and 30 leave 60 in the shared
    // area and 20 in nRgntBlank. The sum is assigned, not added, so working it out again after
    // another replicate does not count earlier ones twice.
    CTOCStateUtil::ms_dReagentBlankArea = included.sum;
    TOCMthCalibAnaStruct* calib = method != nullptr ? FirstCalibOf(*method, kind) : nullptr;
    if (calib != nullptr) {
        calib->nRgntBlank = result_support::TruncToInt(included.sum / included.count);
    }
    MarkMethodChanged(machine);
}

// The combustion blank's mean over the results its sum holds.
void AverageCombustionBlank(const CTOCActiveSequenceRow& row) {
    // The results are counted afresh, so the list and its exclusions must be the same as when
    // WorkOutCombustionBlank took the sum: 60 over three results gives 20. With nothing to count,
    // the area and its count stay as they are.
    const int kind = CombustionBlankKind(row.anaMode);
    const Included included = IncludedOf(
        kind != 0 ? result_support::KindList(CTOCStateUtil::GetCurSmplReplDetail(), kind) : nullptr);
    if (included.count > 0) {
        CTOCStateUtil::ms_dReagentBlankArea /= included.count;
        CTOCStateUtil::ms_nReagentBlankCount = 1;
    }
}

// Each QC-blank sum becomes the mean of the replicates in it.
void AverageQCBlanks() {
    for (int kind = 0; kind < CTOCStateUtil::kKindCount; ++kind) {
        int& count = CTOCStateUtil::ms_anQCBlankCount[static_cast<std::size_t>(kind)];
        // A kind without replicates is skipped, which avoids a division by zero. Setting the count
        // to 1 marks the area as a mean: 90 over 3 becomes 30, and a second call would divide by 1
        // and change nothing.
        if (count > 0) {
            CTOCStateUtil::ms_adQCBlankArea[static_cast<std::size_t>(kind)] /= count;
            count = 1;
        }
    }
}

void StoreStandAloneBlank(TOCMethodStruct& method) {
    // The blank must be in the analyses before the update and the version below, since both are
    // given this method object. A failed update is logged, and the steps after it still run.
    SetCarbonBlanks(method, CTOCStateUtil::ms_dReagentBlankArea);
    const CString user = CCoreInterface::GetActiveUserID();
    CMethodService* methods = CMethodService::GetInstance();
    CString error;
    if (methods == nullptr ||
        methods->UpdateMethod(user.GetString(), method.strName.GetString(), &method, error) < 0) {
        RunLog(RUNLOG_ERROR, kBlankNotStored, method.strName.GetString(), error.GetString());
    }
    // Only a method with a calibration summary gets a new version; one without is still updated
    // and made active.
    if (!method.lstCalibSummary.IsEmpty()) {
        calibration_version::Store(method, 1);
    }
    calibration_version::MakeActive(method);
    Status().UpdateActiveCalibChangeCnt();
    // The name is recorded in a wake-up run too; only its change counter is held back then.
    Status().SetLastCalibratedMethodName(method.strName);
    if (!WakeUpCleanUp()) {
        Status().UpdateLastCalibratedMethodChangeCtr();
    }
}

} // namespace

void WorkOutReagentBlank(CStateMachine1& machine, TOCMethodStruct* method, const CTOCActiveSequenceRow& row,
                         bool lastOfSet) {
    CTOCSmplReplDetails* details = CTOCStateUtil::GetCurSmplReplDetail();
    if (row.smplType != SMPL_TYPE_REAGENT_BLANK || details == nullptr) {
        return;
    }
    // Combustion is handled before the lastOfSet test, so its blank is worked out on each call and
    // not just at the end of the pass.
    if (CTOCHardwareResource::GetOxidationMode() == kCombustion) {
        WorkOutCombustionBlank(machine, method, row, *details);
        return;
    }
    if (!lastOfSet) {
        return;
    }
    // The second pass relies on the sum and count that an earlier call stored for the first, so
    // the passes must come in this order. A flow path that is neither of the two changes nothing.
    if (machine.GetFlowPath() == kFirstPass) {
        const Included included = IncludedOf(WetBlankList(*details));
        g_firstPass = {included.sum, included.count};
    } else if (machine.GetFlowPath() == kSecondPass) {
        FinishWetBlank(machine, method, row, *details);
    }
}

void ApplyBeforeResults(CStateMachine1& machine, TOCMethodStruct& method, const CTOCActiveSequenceRow& row,
                        CTOCSmplResultsHeader& header, bool abortRequested) {
    if (row.smplType == SMPL_TYPE_QC_BLANK) {
        AverageQCBlanks();
        return;
    }
    if (row.smplType != SMPL_TYPE_REAGENT_BLANK) {
        return;
    }
    // This must come before StoreStandAloneBlank, which writes the shared area into the method;
    // otherwise the sum of the replicates would be stored in place of their mean.
    if (CTOCHardwareResource::GetOxidationMode() == kCombustion) {
        AverageCombustionBlank(row);
    }
    const int kind = ReagentBlankCheckKind(row.anaMode);
    // The check also needs the mode's kind to be the method's own pamAnaMode; otherwise `calib`
    // stays null and the check is left out.
    TOCMthCalibAnaStruct* calib =
        kind != 0 && kind == method.pamAnaMode ? FirstCalibOf(method, kind) : nullptr;
    if (calib != nullptr && calib->bEnableCalibPassFail == 1) {
        CTOCStateUtil::CheckCalibrationPassFailCriteria(machine.GetStateMachineID(), calib, &header, kind, 1);
    }
    // An abort holds back only the storing; the averaging and the pass/fail check above have
    // already run.
    if (row.usRgntBlankSource == kStandAloneReagentBlank && !abortRequested) {
        StoreStandAloneBlank(method);
    }
}

// MakeActive runs whether or not Store succeeded, since the result of Store is not looked at.
void StoreQCBlankVersion(TOCMethodStruct& method) {
    calibration_version::Store(method, 1);
    calibration_version::MakeActive(method);
}

} // namespace blank_rules
