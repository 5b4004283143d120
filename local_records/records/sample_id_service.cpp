/*
 * Loads and replaces the single sample ID table through the checked load and store of PageService,
 * and formats dates and times for display. Both table methods refuse a null table before any file
 * access. An update stores first and then hands the store's result to the audit step, so the audit
 * service knows how the operation ended. The two format functions use no service state.
 */
#include "local_records/records/sample_id_service.h"

#include "local_records/records/audit_log_service.h"
#include "local_records/records/log_text_ids.h"
#include "local_records/records/methods_text_ids.h"
#include "local_records/settings/record_file_frame.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr LPCTSTR kMonthNames[] = {_T("Jan"), _T("Feb"), _T("Mar"), _T("Apr"), _T("May"), _T("Jun"),
                                   _T("Jul"), _T("Aug"), _T("Sep"), _T("Oct"), _T("Nov"), _T("Dec")};
constexpr UINT kAMText = 1752;
constexpr UINT kPMText = 1753;

} // namespace

CSampleIDService::CSampleIDService()
    : PageService(_T("\\SampleID\\SampleID.smp"), Folder::OxidationMode, Locking::Unlocked) {}

int CSampleIDService::GetCnfgSampleID(const WCHAR*, CTOCSampleID* table, CString& error) {
    if (table == nullptr) {
        error =
            record_text::Format(record_text::kEmptyStructure, record_text::Load(methods_text::kSampleIDs));
        return record_result::kNoRecord;
    }
    // The existence check first: only a missing file (not a missing folder)
    // is -15.
    const int result = LoadChecked(*table, error, record_file::CheckLock::Separate);
    // Replaces the text left by LoadChecked with one that names opening for reading; the other
    // results keep the text they came with.
    if (result == record_result::kOpenFailed) {
        error.Format(record_text::Load(record_text::kUnableToOpen).GetString(),
                     record_text::Load(record_text::kOpen), record_text::Load(methods_text::kReading));
    }
    return result;
}

int CSampleIDService::UpdateSampleID(const WCHAR* user, CTOCSampleID* table, int auditLevel, CString reason,
                                     CString& error) {
    if (table == nullptr) {
        error =
            record_text::Format(record_text::kEmptyStructure, record_text::Load(methods_text::kSampleIDs));
        return record_result::kNoRecord;
    }
    const int result = StoreChecked(*table, error);
    // Called whatever the store returned, with the result as its first argument. The method
    // returns the store's result, so auditing does not change what the caller sees.
    CTOCAuditLogService::AuditOperation(result, user, auditLevel, reason,
                                        record_text::Load(log_text::kSampleIdListModified), CString(),
                                        CTOCAuditLogService::EmptyReason::Shown);
    return result;
}

CString FormatDisplayDate(int year, int month, int day) {
    CString text;
    // The month check also guards the array index below: month 1 reads entry 0 and month 12 reads
    // entry 11. The day limit is the same for every month.
    if (year >= 0 && month >= 1 && month <= 12 && day >= 1 && day <= 31) {
        text.Format(_T("%s %02d, %4d"), kMonthNames[month - 1], day, year);
    }
    return text;
}

CString FormatDisplayTime(int hour, int minute, int second) {
    CString text;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) {
        return text;
    }
    const CString half = TOCGenUtil::LoadStringW(hour < 12 ? kAMText : kPMText);
    // Hours 0 and 12 both leave remainder 0 and are shown as 12, so 0 gives 12 AM, 12 gives 12 PM
    // and 13 gives 01 PM.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    text.Format(_T("%02d:%02d:%02d %s"), hour12, minute, second, half);
    return text;
}
