/*
 * Reduces the replicates of one analysis kind to one result detail: sums over the included
 * replicates, then means and spread, then a verdict that depends on the sample type.
 * CalculateSampleStatsForKind runs these steps in that order and appends the detail to the
 * header's list. The list also carries data between calls, because TOC by difference reads the TC
 * and TIC means from details that earlier calls left there. The pass/fail attempt number is static
 * state, set and advanced for the method's primary kind.
 */
#include <cmath>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/signal/end_of_sample.h"
#include "analyzer_engine/signal/result_calculator_support.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "local_records/records/audit_log_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "shared_types/records/audit_log.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/sample_intro_settings.h"

namespace {

using result_support::IsCheckStandard;
using result_support::IsQCStandard;

// The sums of the included replicates of one kind.
struct Sums {
    // Divisor of the means. Excluded replicates are not counted, so it can be smaller than the
    // list's length.
    int n = 0;
    double area = 0.0;
    // Sum of the squared areas, which lets FillFigures work out the spread without a second walk.
    double squares = 0.0;
    double mass = 0.0;
    double concentration = 0.0;
    double carbon = 0.0;
    double som = 0.0;
};

// Counts does not test carbon and SOM, so one NaN there would spoil the whole sum. It adds 0
// instead while the replicate still counts in n: carbon 4 and NaN give a mean of 2.
double FiniteOr0(double value) {
    return std::isfinite(value) ? value : 0.0;
}

// A replicate whose figures are no numbers (a file may hold anything) is
// never averaged into a result.
bool Counts(const CTOCSmplReplResults& replicate) {
    return replicate.bOutlier == 0 && std::isfinite(replicate.dArea) && std::isfinite(replicate.dMass) &&
           std::isfinite(replicate.dConc);
}

// Walks the kind's replicates: the sums of the included ones, every area
// (truncated) for the re-run notice and the last replicate's SOM flag.
Sums Collect(const OwnedList<CTOCSmplReplResults>* list, CString& notice, BOOL& somFlag) {
    Sums sums;
    // Without a list the sums stay zero, and the notice and the SOM flag keep the caller's values.
    if (list == nullptr) {
        return sums;
    }
    for (POSITION position = list->GetHeadPosition(); position != nullptr;) {
        const CTOCSmplReplResults* replicate = list->GetNext(position);
        if (replicate == nullptr) {
            continue;
        }
        CString area;
        area.Format(_T("%d"), result_support::TruncToInt(replicate->dArea));
        notice += area;
        // GetNext has already moved on, so a null position means this was the last entry: areas
        // 10.7 and 20.2 add "10,20".
        if (position != nullptr) {
            notice += _T(",");
        }
        if (Counts(*replicate)) {
            ++sums.n;
            sums.area += replicate->dArea;
            sums.squares += replicate->dArea * replicate->dArea;
            sums.mass += replicate->dMass;
            sums.concentration += replicate->dConc;
            sums.carbon += FiniteOr0(replicate->dCarbon);
            sums.som += FiniteOr0(replicate->dPercentSOM);
        }
        // Stands outside the Counts test, so an outlier in last place still decides the flag.
        somFlag = replicate->bSOMFlag;
    }
    return sums;
}

// Reads detail.bSOMFlag, so Collect must have set it before this runs.
void FillFigures(const Sums& sums, int sampleType, CTOCSmplResultsDetail& detail) {
    const double n = sums.n;
    // One replicate would make n * (n - 1) zero, and the relative figure divides by the mean area,
    // so both need this test.
    if (sums.area > 0.0 && sums.n >= 2) {
        // Areas 10, 12 and 14 give n = 3, area = 36 and squares = 440: (3 * 440 - 36 * 36) / (3 *
        // 2) = 24 / 6 = 4. With a root of 2 the relative figure is 2 / 12 * 100, about 16.7
        // percent.
        detail.dStdDev =
            result_support::RootOfSpread((n * sums.squares - sums.area * sums.area) / (n * (n - 1.0)));
        detail.dRelStdDev = detail.dStdDev / (sums.area / n) * 100.0;
    } else {
        detail.dStdDev = 0.0;
        detail.dRelStdDev = 0.0;
    }
    // With no included replicate the scale is 0, so the means become 0 instead of a division by
    // zero.
    const double scale = sums.n > 0 ? 1.0 / n : 0.0;
    detail.dAvgArea = sums.area * scale;
    detail.dAvgMass = sums.mass * scale;
    detail.dAvgConc = sums.concentration * scale;
    if (IsCheckStandard(sampleType)) {
        // A check standard gets -1 whatever was summed, which keeps these fields apart from a
        // computed 0.
        detail.dCarbon = -1.0;
        detail.dPercentSOM = -1.0;
    } else {
        detail.dCarbon = sums.carbon * scale;
        detail.dPercentSOM = detail.bSOMFlag == 1 ? sums.som * scale : 0.0;
    }
}

// The verdict of the sample type; the pass/fail checks of QC, check
// standards and QC blanks judge only the method's primary kind.
int Judge(CStateMachine1* machine, int id, int primaryAnalysis, int sampleType, bool primary,
          const CTOCSmplResultsHeader& header, CTOCSmplResultsDetail& detail) {
    // A Sample is not held against limits here: state 3 of the alternate method picks the range
    // note, any other state the pass note, and the return value stays 0.
    if (sampleType == SMPL_TYPE_SAMPLE) {
        detail.snNotes = CTOCStateUtil::nAltMethodState.load() == 3 ? NOTES_RANGE : NOTES_PASS;
    } else if (IsQCStandard(sampleType)) {
        // For a kind other than the primary one no criteria run, and snNotes keeps what it held.
        return primary ? CTOCStateUtil::CheckQCPassFailCriteria(id, &detail, header.nQCChkStdNo) : 0;
    } else if (IsCheckStandard(sampleType)) {
        return primary ? CTOCStateUtil::CheckCheckStdPassFailCriteria(id, &detail, header.nQCChkStdNo) : 0;
    } else if (sampleType == SMPL_TYPE_QC_BLANK) {
        return primary ? CTOCStateUtil::CheckQCBlankPassFailCriteria(primaryAnalysis, machine, id, &detail)
                       : 0;
    } else {
        detail.snNotes = NOTES_NONE;
    }
    return 0;
}

void RecordRerun(const CString& notice) {
    // Logged first, so the notice is in the run log even when there is no audit service.
    CCoreInterface::AddLog(notice, RUNLOG_INFO, 0);
    CTOCAuditLogService* audit = CTOCAuditLogService::GetInstance();
    if (audit == nullptr) {
        return;
    }
    CTOCAuditLog entry;
    CTOCDeviceIniConfigs* device = CTOCDeviceIniConfigs::GetInstance();
    const CString user = CCoreInterface::GetActiveUserID();
    // The entry has one text: the notice stands in it.
    entry.CreateLog(0, device != nullptr ? device->GetInstrumentId() : CString(),
                    COleDateTime::GetCurrentTime(), user, notice);
    CString error;
    // A failed audit entry is reported in the run log and does not stop the calculation.
    if (audit->CreateAuditLog(user.GetString(), &entry, error) < 0) {
        result_support::RunLog(RUNLOG_ERROR, end_of_sample::kAuditNotRecorded, error);
    }
}

// The newest detail of the kind among those already in the header.
const CTOCSmplResultsDetail* LastDetail(const CTOCSmplResultsHeader& header, int primaryAnalysis) {
    const CTOCSmplResultsDetail* found = nullptr;
    for (POSITION position = header.lstDetails.GetHeadPosition(); position != nullptr;) {
        const CTOCSmplResultsDetail* detail = header.lstDetails.GetNext(position);
        if (detail != nullptr && detail->pamMode == primaryAnalysis) {
            // No early exit: details are appended at the tail, so a later match must replace an
            // earlier one.
            found = detail;
        }
    }
    return found;
}

double TOCByDifference(const CTOCSmplResultsHeader& header) {
    const CTOCSmplResultsDetail* tc = LastDetail(header, PRIMARY_TC);
    const CTOCSmplResultsDetail* tic = LastDetail(header, PRIMARY_TIC);
    // The negated comparison also catches a NaN mean, for which a plain "<=" would be false. Means
    // of 12.5 and 2.0 give 10.5; a missing detail, or a TIC mean not below the TC mean, gives 0.
    if (tc == nullptr || tic == nullptr || !(tc->dAvgConc > tic->dAvgConc)) {
        return 0.0;
    }
    return tc->dAvgConc - tic->dAvgConc;
}

void StampSolidsFlags(const TOCMethodStruct* method, CTOCSmplResultsHeader& header) {
    CString error;
    // A block of another type casts to null and so leaves the SOM flag at 0.
    const auto* solids = dynamic_cast<const CTOCCnfgSolids*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgSolids, error));
    header.bSOMFlag = solids != nullptr && solids->bShowSOMEverywhere == 1 ? 1 : 0;
    header.bSolid = method != nullptr && result_support::IsSolidsMode(method->amActive) ? 1 : 0;
}

} // namespace

// Takes over the detail: it is either deleted here or appended to the header's list, so the caller
// must not delete it. For TOC by difference, call it for TC and TIC before TOC.
int CTOCStateUtil::CalculateSampleStatsForKind(CStateMachine1* stateMachine, int stateMachineID,
                                               int primaryAnalysis, int sampleType,
                                               CTOCSmplResultsHeader* header, CTOCSmplResultsDetail* detail) {
    if (stateMachine == nullptr || header == nullptr || detail == nullptr) {
        delete detail;
        return 0;
    }
    const CTOCActiveSequenceRow* row = stateMachine->GetActiveSeqRow();
    const TOCMethodStruct* method = stateMachine->GetActiveMethod();
    // Without a method no kind is primary, so the pass/fail checks and the attempt number are
    // skipped.
    const bool primary = method != nullptr && method->pamAnaMode == primaryAnalysis;

    CString notice;
    notice.Format(TOCGenUtil::LoadStringW(end_of_sample::kRerunNotice), row != nullptr ? row->nVialNum : 0,
                  row != nullptr ? row->strSmplID.GetString() : _T(""));
    if (primary) {
        // -1 marks a counter as not in use. The pass/fail count goes first, then the SST count: -1
        // and 2 start the attempt at 2, and -1 for both starts it at 0.
        ms_nPassFailAttempt = ms_nPassFailCount != -1  ? ms_nPassFailCount
                              : ms_nSSTFailCount != -1 ? ms_nSSTFailCount
                                                       : 0;
    }
    // Collect also completes the notice and sets the SOM flag, so it has to run before FillFigures
    // and RecordRerun.
    const Sums sums =
        Collect(result_support::KindList(GetCurSmplReplDetail(), primaryAnalysis), notice, detail->bSOMFlag);
    FillFigures(sums, sampleType, *detail);
    detail->pamMode = static_cast<PrimaryAnalysisMode>(primaryAnalysis);

    const int verdict =
        Judge(stateMachine, stateMachineID, primaryAnalysis, sampleType, primary, *header, *detail);
    if (ms_bPassFailRerun == 1) {
        RecordRerun(notice);
    }
    // Replaces the mean of the replicates after the verdict was given, so the verdict rests on the
    // replicate mean and the stored detail holds the difference.
    if (primaryAnalysis == PRIMARY_TOC && row != nullptr && (row->anaMode == 12 || row->anaMode == 19)) {
        detail->dAvgConc = TOCByDifference(*header);
    }
    header->lstDetails.AddTail(detail);
    StampSolidsFlags(method, *header);
    if (primary) {
        ++ms_nPassFailAttempt;
    }
    return verdict;
}
