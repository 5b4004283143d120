// The calibration versions of a method: the latest version's records, and
// recording a new version after a calibration.
#include "local_records/records/audit_log_service.h"
#include "local_records/records/log_text_ids.h"
#include "local_records/records/method_calibration.h"
#include "local_records/records/method_service.h"
#include "local_records/records/methods_text_ids.h"
#include "local_records/settings/record_file_frame.h"
#include "uplink/dts_write_buffer.h"

#include <memory>

namespace {

CString MethodWord() {
    return record_text::Load(methods_text::kMethod);
}

// The summary's calibration number of a primary analysis, or null for a
// record of no single primary analysis.
INT* CalibNumber(TOCMthCalibSummary& summary, PrimaryAnalysisMode primary) {
    // The pointer leads into the summary itself, so TakeAnalyses can count up through it while
    // GetMethodLatestVer only compares.
    switch (primary) {
    case PRIMARY_TIC:
        return &summary.nTICCalibCnt;
    case PRIMARY_TOC:
        return &summary.nTOCCalibCnt;
    case PRIMARY_TC:
        return &summary.nTCCalibCnt;
    case PRIMARY_POC:
        return &summary.nPOCCalibCnt;
    case PRIMARY_TNB:
        return &summary.nTNbCalibCnt;
    default:
        return nullptr;
    }
}

// The summary with the latest date; the first of several with that date.
TOCMthCalibSummary* LatestSummary(const TOCMethodStruct& method) {
    TOCMthCalibSummary* latest = nullptr;
    for (POSITION pos = method.lstCalibSummary.GetHeadPosition(); pos != nullptr;) {
        TOCMthCalibSummary* summary = method.lstCalibSummary.GetNext(pos);
        if (summary != nullptr && (latest == nullptr || summary->oleDtsCalib > latest->oleDtsCalib)) {
            latest = summary;
        }
    }
    return latest;
}

// Replaces the method's calibration analyses with numbered copies of the
// caller's; returns the EFC quotient of the last copy that has one (0 when
// none has).
float TakeAnalyses(TOCMethodStruct& method, TOCMthCalibSummary& summary,
                   const CMethodService::CalibAnaList& analyses) {
    // The old analyses are freed before the copies are made, so the caller's list must not be the
    // method's own; it would be emptied before it is read.
    owned_list::DeleteAll(method.lstCalibAna);
    float quotient = 0.0f;
    for (POSITION pos = analyses.GetHeadPosition(); pos != nullptr;) {
        const TOCMthCalibAnaStruct* analysis = analyses.GetNext(pos);
        if (analysis == nullptr) {
            continue;
        }
        auto* copy = new TOCMthCalibAnaStruct(*analysis);
        method.lstCalibAna.AddTail(copy);
        // With a stored TOC count of 3, a TOC analysis becomes version 4 and the summary's count
        // moves to 4 with it, which is the match GetMethodLatestVer looks for. Counts of kinds
        // that were not calibrated stay as they are, and a mode without a counter keeps the
        // version number it came with.
        if (INT* number = CalibNumber(summary, copy->amaMode); number != nullptr) {
            copy->nCalibVersion = ++*number;
        }
        // A multiplier of 0 or 1 yields no quotient, which also rules out a division by zero. A
        // total flow rate of 200 with a multiplier of 4 gives 50, and a later analysis with a
        // multiplier above 1 overrides it.
        if (copy->nAddlFlowRateMultiplier > 1) {
            quotient = copy->dTotalFlowrate / static_cast<float>(copy->nAddlFlowRateMultiplier);
        }
    }
    return quotient;
}

// Brings the caller's summaries in step with the stored method's: a first
// version is appended, a later one replaces the caller's first summary.
void SyncSummaries(CMethodService::CalibSummaryList& summaries, const TOCMthCalibSummary& summary,
                   bool first) {
    if (first || summaries.IsEmpty()) {
        summaries.AddTail(new TOCMthCalibSummary(summary));
    } else if (TOCMthCalibSummary* head = summaries.GetHead(); head != nullptr) {
        *head = summary;
    } else {
        // A null head has no record to assign to, so its place in the list gets a new one, which
        // the caller's list then holds.
        summaries.SetAt(summaries.GetHeadPosition(), new TOCMthCalibSummary(summary));
    }
}

} // namespace

// Loads the whole method into the caller's record and then deletes the analyses whose version
// differs from the latest summary's count for their kind. Without a summary it reports kNoRecord
// and trims nothing.
int CMethodService::GetMethodLatestVer(const WCHAR* name, TOCMethodStruct* method, CString& error) {
    if (const int found = FindMethodByName(name, method, error); found != record_result::kSuccess) {
        return found;
    }
    TOCMthCalibSummary* latest = LatestSummary(*method);
    if (latest == nullptr) {
        error = record_text::Load(methods_text::kNoSummary);
        return record_result::kNoRecord;
    }
    for (POSITION pos = method->lstCalibAna.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on before the entry is removed, so the loop never continues from a
        // deleted position.
        const POSITION current = pos;
        TOCMthCalibAnaStruct* analysis = method->lstCalibAna.GetNext(pos);
        const INT* number = analysis != nullptr ? CalibNumber(*latest, analysis->amaMode) : nullptr;
        // Null entries and analyses whose mode has no counter cannot be matched to a version, so
        // they stay in the list.
        if (number != nullptr && *number != analysis->nCalibVersion) {
            method->lstCalibAna.RemoveAt(current);
            delete analysis;
        }
    }
    return record_result::kSuccess;
}

// Records a calibration as a new version: checks the input, loads the stored method, numbers the
// new analyses, stores the method, and only then updates the caller's summaries, the write queue
// and the audit log. A minor value of 0 means a major version, any other value a minor one.
int CMethodService::SetMethodCalibVer(const WCHAR* user, const WCHAR* name, CalibAnaList& analyses,
                                      CalibSummaryList& summaries, int minor, int auditLevel, CString reason,
                                      CTOCCnfgCO2Detector* co2Detector, CTOCCnfgTNbModule* tnbModule,
                                      CTOCCnfgPeakSettings* peakSettings, CTOCCnfgRWRBSettings* rwrbSettings,
                                      CTOCLinearizationInfo* linearization, COleDateTime& time,
                                      CString& error) {
    const bool major = minor == 0;
    if (name == nullptr || name[0] == 0) {
        error = record_text::Format(record_text::kNameBlank, MethodWord());
        return record_result::kBlankName;
    }
    // A minor version may leave out the detector, the TNb module and the linearization, but peak
    // and RWRB settings are required for both kinds.
    if (analyses.IsEmpty() || peakSettings == nullptr || rwrbSettings == nullptr ||
        (major && (co2Detector == nullptr || tnbModule == nullptr || linearization == nullptr))) {
        error = record_text::Load(methods_text::kInsufficientData);
        return method_result::kInsufficientData;
    }
    TOCMethodStruct method;
    if (const int found = FindMethodByName(name, &method, error); found != record_result::kSuccess) {
        return found;
    }
    // Must be taken before TakeAnalyses deletes the stored analyses; ExclusionChangeLines later
    // compares this state with the new one.
    const TOCMethodStruct before(method);

    const bool firstVersion = method.lstCalibSummary.IsEmpty();
    // A minor version builds on an earlier calibration, so a method without any summary accepts
    // only a major one.
    if (firstVersion && !major) {
        error = record_text::Load(methods_text::kMinorNotCalibrated);
        return method_result::kNotCalibrated;
    }
    if (firstVersion) {
        auto fresh = std::make_unique<TOCMthCalibSummary>();
        // Counting starts from zero, so the first analysis of each kind becomes version 1, and so
        // does the major version.
        fresh->nTICCalibCnt = fresh->nTOCCalibCnt = fresh->nPOCCalibCnt = fresh->nTCCalibCnt = 0;
        fresh->nTNbCalibCnt = 0;
        fresh->nMajorVersion = 0;
        method.lstCalibSummary.AddTail(fresh.release());
    }
    // The head is changed in place, and a summary is added only when there was none, so recording
    // further versions does not lengthen the list.
    TOCMthCalibSummary& summary = *method.lstCalibSummary.GetHead();
    // A caller's summary older than the stored one means that another version was recorded after
    // the caller read the method. The check has to come before the new date is set below. An empty
    // caller's list passes, and the refusal shares its result code with missing data, so only the
    // text tells them apart.
    if (!summaries.IsEmpty() && summaries.GetHead() != nullptr &&
        summaries.GetHead()->oleDtsCalib < summary.oleDtsCalib) {
        error = record_text::Load(methods_text::kOutdatedVersion);
        return method_result::kInsufficientData;
    }
    // The caller gets exactly the stored date, set here even if storing the method fails later.
    summary.oleDtsCalib = COleDateTime::GetCurrentTime();
    time = summary.oleDtsCalib;

    const float quotient = TakeAnalyses(method, summary, analyses);
    if (major) {
        // Only a major version raises this number and replaces the settings; a minor one leaves
        // both as the last major version set them, though its analyses are numbered all the same.
        ++summary.nMajorVersion;
        summary.strReleaseType = record_text::Load(methods_text::kMajor);
        summary.cnfgCO2Detector = *co2Detector;
        summary.cnfgTNbModule = *tnbModule;
        summary.cnfgPeakSettings = *peakSettings;
        summary.cnfgRWRBSettings = *rwrbSettings;
        summary.linearizationInfo = *linearization;
    } else {
        summary.strReleaseType = record_text::Load(methods_text::kMinor);
    }
    // The limit also filters out the 0 that TakeAnalyses returns when no analysis has a quotient,
    // so the earlier base flow rate is kept then.
    if (method.DoesMethodRequireEFC() != 0 && quotient > 0.01f) {
        summary.fBaseFlowrate = quotient;
    }

    // Stored first: the RSX PC is never told of a version the device does not keep.
    int result = UpdateMethod(user, name, &method, error);
    if (result != record_result::kSuccess) {
        return result;
    }
    SyncSummaries(summaries, *method.lstCalibSummary.GetHead(), firstVersion);
    if (CTOCDTSWriteBuffer* queue = CTOCDTSWriteBuffer::GetInstance();
        queue != nullptr && queue->IsEnabled() == 1) {
        // A failure here becomes the result of the whole call, although the version is already
        // stored and the caller's summaries are already in step. The audit entry below is still
        // written, as a success.
        result = queue->WriteMethodStruct(&method, firstVersion ? 1 : 0, error);
    }
    // Only a minor version is audited, and only with its change lines.
    if (!major && (auditLevel == 2 || auditLevel == 3)) {
        CTOCAuditLogService::AuditOperation(record_result::kSuccess, user, auditLevel, reason,
                                            record_text::Format(log_text::kMethodChanged, method.strName),
                                            method_calibration::ExclusionChangeLines(before, method),
                                            CTOCAuditLogService::EmptyReason::Shown);
    }
    return result;
}

// Step 0 only updates the method, and step 1 also records a calibration version from the updated
// record. Any other step succeeds without changing anything, once the name and record have passed
// their check.
int CMethodService::SetMethodCalibVerAndGet(const WCHAR* user, const WCHAR* name, TOCMethodStruct* method,
                                            int minor, int auditLevel, CString reason,
                                            CTOCCnfgCO2Detector* co2Detector, CTOCCnfgTNbModule* tnbModule,
                                            CTOCCnfgPeakSettings* peakSettings,
                                            CTOCCnfgRWRBSettings* rwrbSettings,
                                            CTOCLinearizationInfo* linearization, int step, CString& error) {
    if (const int checked = CheckNameAndRecord(name, method, error); checked != record_result::kSuccess) {
        return checked;
    }
    if (step != 0 && step != 1) {
        return record_result::kSuccess;
    }
    int result = UpdateMethodAndGet(user, name, method, error);
    if (step == 0 || result != record_result::kSuccess) {
        return result;
    }
    COleDateTime time;
    // The record's own lists serve as the caller's lists. SetMethodCalibVer works on a method it
    // loads itself, so these analyses are copied and not freed.
    result =
        SetMethodCalibVer(user, name, method->lstCalibAna, method->lstCalibSummary, minor, auditLevel, reason,
                          co2Detector, tnbModule, peakSettings, rwrbSettings, linearization, time, error);
    if (result != record_result::kSuccess) {
        return result;
    }
    // The new version numbers were given to copies, so the record is read again to show them to
    // the caller.
    return FindMethodByName(name, method, error);
}
