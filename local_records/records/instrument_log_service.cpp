/*
 * Keeps each log as a file that is loaded whole into a list of heap entries. AddLog loads, inserts
 * at the front, trims the tail and stores the list again; GetLog loads and passes on the entries
 * within a range of days; ClearData deletes the file. Mode and folder are checked first, then the
 * shared lock is held until the file work is finished. KindOf maps a log type to its file and
 * display name, and an unknown type shows up as an empty path.
 */
#include "local_records/records/instrument_log_service.h"

#include "local_records/records/folder_check.h"
#include "local_records/records/log_list.h"
#include "local_records/records/log_text_ids.h"
#include "local_records/settings/instrument_log_setting_service.h"
#include "local_records/settings/record_file_frame.h"
#include "platform/os/directory.h"

namespace {

// The store's name in the message of a missing folder.
constexpr LPCTSTR kStoreName = _T("Instrument Log");

struct LogKind {
    LPCTSTR file;
    UINT name;
};

// The type is used as the index, so the rows must stay in the order of the enum values. The table
// is static, which keeps the returned pointer valid after the call.
const LogKind* KindOf(InstLogType type) {
    static constexpr LogKind kKinds[] = {
        {_T("InstrumentLogMaint.log"), log_text::kMaintenanceLogName},
        {_T("InstrumentLogOpr.log"), log_text::kOperatorLogName},
        {_T("InstrumentLogSrv.log"), log_text::kServiceLogName},
    };
    return type >= INST_LOG_MAINTENANCE && type <= INST_LOG_SERVICE ? &kKinds[type] : nullptr;
}

// The calendar day of a date-time, at 00:00:00; invalid stays invalid.
COleDateTime DayOf(const COleDateTime& time) {
    if (time.GetStatus() != COleDateTime::valid) {
        return time;
    }
    // An entry of 14:35 becomes 00:00 of the same day, so comparing two results compares days.
    return COleDateTime(time.GetYear(), time.GetMonth(), time.GetDay(), 0, 0, 0);
}

// The date part only, as the device's default locale writes it.
CString FormatDate(const COleDateTime& date) {
    CString text;
    text.Format(_T("%d/%d/%d"), date.GetMonth(), date.GetDay(), date.GetYear());
    return text;
}

} // namespace

CTOCInstrumentLogService::CTOCInstrumentLogService() : PageService(_T("\\InstrumentLog\\")) {}

int CTOCInstrumentLogService::SetOxidationMode(TOCOxidationMode mode) {
    m_stcOxidationMode = mode;
    return 0;
}

CString CTOCInstrumentLogService::GetFilePath(InstLogType type) const {
    const LogKind* kind = KindOf(type);
    // UpdateLog and ClearData test for this empty path before they touch a file.
    return kind == nullptr ? CString() : GetRecordFilePath() + kind->file;
}

int CTOCInstrumentLogService::CheckFolder(CString& error) const {
    if (FolderMissing(GetRecordFilePath()) != 0) {
        error = record_text::Format(record_text::kInvalidPath, CString(kStoreName));
        return record_result::kInvalidFolder;
    }
    return record_result::kSuccess;
}

int CTOCInstrumentLogService::CheckModeAndFolder(CString& error) const {
    // Tested before the folder, so a missing mode is reported as such even when the folder is
    // missing too.
    if (m_stcOxidationMode == OXIDATION_MODE_NONE) {
        error = record_text::Load(log_text::kModeNotSet);
        return -1;
    }
    return CheckFolder(error);
}

int CTOCInstrumentLogService::GetMaxLogCount(InstLogType type) {
    CTOCInstrumentLogSettingService* settings = CTOCInstrumentLogSettingService::GetInstance();
    return settings == nullptr ? kFallbackMaxCount : settings->GetMaxLogCount(type);
}

int CTOCInstrumentLogService::AddLog(const WCHAR* user, CTOCInstrumentLogStruct& entry, CString& error) {
    if (const int checked = CheckModeAndFolder(error); checked != record_result::kSuccess) {
        return checked;
    }
    // Held from the load to the end of the store. Otherwise two callers could load the same list,
    // and the later store would drop the other's entry.
    CSingleLock lock(Lock(), TRUE);
    InstrumentLogList list;
    log_list::Owner owner(list);
    // An unreadable file counts as the entries read before the damage.
    record_file::Load(GetFilePath(entry.eLogType), nullptr, list, error);
    // The list deletes what it trims, so it gets its own copy and the caller keeps the original.
    list.AddHead(new CTOCInstrumentLogStruct(entry));
    // A lowered maximum takes effect with the next entry: the oldest go.
    const INT_PTR maximum = GetMaxLogCount(entry.eLogType);
    // With 200 entries stored and a maximum of 200, the list reaches 201 and one goes. Lowered to
    // 150, the same call removes 51.
    while (list.GetCount() > maximum) {
        delete list.RemoveTail();
    }
    return UpdateLog(user, entry.eLogType, list, error);
}

int CTOCInstrumentLogService::UpdateLog(const WCHAR*, InstLogType type, InstrumentLogList& list,
                                        CString& error) {
    const CString path = GetFilePath(type);
    // A type without a file is reported as a failure to open for writing.
    if (path.IsEmpty()) {
        error = record_text::OpenFailure(true);
        return record_result::kOpenFailed;
    }
    return record_file::Store(path, nullptr, list, error);
}

int CTOCInstrumentLogService::GetLog(const WCHAR*, InstLogType type, InstrumentLogList& list,
                                     COleDateTime& first, COleDateTime& last, CString& error) {
    if (m_stcOxidationMode == OXIDATION_MODE_NONE) {
        return -1;
    }
    const int checked = CheckFolder(error);
    if (checked != record_result::kSuccess) {
        return checked;
    }
    CSingleLock lock(Lock(), TRUE);
    InstrumentLogList stored;
    log_list::Owner owner(stored);
    const int loaded = record_file::Load(GetFilePath(type), nullptr, stored, error);
    if (loaded != record_result::kSuccess) {
        error = record_text::Load(log_text::kInstrumentLogError);
        // After a failed load the entries that could be read are handed over without the date
        // filter. The caller therefore has entries to free on this path as well.
        while (!stored.IsEmpty()) {
            list.AddTail(stored.RemoveHead());
        }
        return loaded;
    }
    // Whole days on both sides: the time of day of a bound must not cut the
    // entries of its own day.
    const COleDateTime firstDay = DayOf(first);
    const COleDateTime lastDay = DayOf(last);
    // Counted separately, because the caller's list may already hold entries.
    INT_PTR kept = 0;
    while (!stored.IsEmpty()) {
        // Taking the entry out of the stored list first leaves it one owner: it is either deleted
        // here or passed to the caller. Going head to tail keeps the newest first.
        CTOCInstrumentLogStruct* entry = stored.RemoveHead();
        const COleDateTime day = entry != nullptr ? DayOf(entry->dtDateTime) : COleDateTime();
        // The null test comes first and decides alone for an empty slot, whose placeholder day has
        // no meaning.
        if (entry == nullptr || day < firstDay || day > lastDay) {
            delete entry;
            continue;
        }
        list.AddTail(entry);
        ++kept;
    }
    if (kept == 0) {
        const LogKind* kind = KindOf(type);
        const CString name = kind != nullptr ? record_text::Load(kind->name) : CString();
        error.Format(record_text::Load(log_text::kNoRecordsBetween), name, FormatDate(first),
                     FormatDate(last));
        return -1;
    }
    return record_result::kSuccess;
}

int CTOCInstrumentLogService::ClearData(InstLogType type, CString& error) {
    if (const int checked = CheckModeAndFolder(error); checked != record_result::kSuccess) {
        return checked;
    }
    CSingleLock lock(Lock(), TRUE);
    const CString path = GetFilePath(type);
    // The path is tested first, so no delete is tried for an unknown type. A file that does not
    // exist ends in the same -1 as one that cannot be deleted.
    if (path.IsEmpty() || !platform::DeleteFile(path.ToUtf8())) {
        error = record_text::Format(log_text::kFileMissing, path);
        return -1;
    }
    return record_result::kSuccess;
}
