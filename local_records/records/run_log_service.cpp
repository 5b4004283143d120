#include "local_records/records/run_log_service.h"

#include "local_records/records/log_list.h"
#include "local_records/records/log_text_ids.h"
#include "local_records/settings/record_file_frame.h"
#include "platform/os/directory.h"
#include "platform/os/win_error.h"

namespace {

constexpr LPCTSTR kRecoveryNotice =
    _T("A Bad/Corrupted RunLog file has been detected.\nThe file has been deleted.");

int IdOf(const CTOCRunLogStruct& entry) {
    return entry.nRunLogID;
}

// The text of an exception that escaped the work.
CString ExceptionText() {
    CString text;
    text.Format(_T("Exception occurred (%d)"), static_cast<int>(platform::GetLastError()));
    return text;
}

// Runs the work under the lock; an exception becomes -1 with its text.
template <class Work> int Guarded(CCriticalSection* lock, CString& error, Work work) {
    CSingleLock held(lock, TRUE);
    try {
        return work();
    } catch (...) {
        error = ExceptionText();
        return -1;
    }
}

} // namespace

CTOCRunLogService::CTOCRunLogService() : PageService(_T("\\RunLog\\RunLog.log")) {}

int CTOCRunLogService::AddLog(RunLogType type, const WCHAR* user, CTOCRunLogStruct& entry, CString& error) {
    return Guarded(Lock(), error, [&] { return AddLogProc(type, user, entry, error); });
}

int CTOCRunLogService::AddLogProc(RunLogType, const WCHAR* user, CTOCRunLogStruct& entry, CString& error) {
    if (m_stcOxidationMode == OXIDATION_MODE_NONE) {
        return -1;
    }
    RunLogList list;
    log_list::Owner owner(list);
    const int loaded = Load(list, error);
    if (loaded != record_result::kSuccess && loaded != record_result::kNotFound) {
        RecoverCorruptedLog(user, list);
    }
    entry.nRunLogID = log_list::NextLogId(list, IdOf, kMaxLogId);
    log_list::AppendToRing(list, entry, kMaxEntries);
    const int stored = Store(list, error);
    if (stored != record_result::kSuccess) {
        error = record_text::Load(log_text::kSaveLogFailed);
    }
    return stored;
}

// The store that follows replaces the unreadable file whole and atomically,
// so it is not deleted first: a failure in between would lose the entries
// that could still be read.
void CTOCRunLogService::RecoverCorruptedLog(const WCHAR* user, RunLogList& list) {
    auto* notice = new CTOCRunLogStruct;
    notice->CreateLog(0, RUNLOG_INFO, COleDateTime::GetCurrentTime(), user != nullptr ? user : _T(""),
                      kRecoveryNotice);
    list.AddTail(notice);
}

int CTOCRunLogService::GetLogDetails(const WCHAR* user, int logId, RunLogList& list, CString& error) {
    if (m_stcOxidationMode == OXIDATION_MODE_NONE) {
        return -1;
    }
    return Guarded(Lock(), error, [&] { return GetLogDetailsProc(user, logId, list, error); });
}

int CTOCRunLogService::GetLogDetailsProc(const WCHAR*, int logId, RunLogList& list, CString& error) {
    RunLogList stored;
    log_list::Owner owner(stored);
    if (Load(stored, error) != record_result::kSuccess) {
        return record_result::kSuccess;
    }
    // The reader has seen up to the newest entry with that id; an older
    // entry with the same id (before a wrap) must not restart the copy.
    POSITION start = stored.GetHeadPosition();
    if (logId != 0) {
        POSITION match = nullptr;
        for (POSITION position = stored.GetTailPosition(); position != nullptr && match == nullptr;) {
            const POSITION current = position;
            const CTOCRunLogStruct* entry = stored.GetPrev(position);
            if (entry != nullptr && entry->nRunLogID == logId) {
                match = current;
            }
        }
        if (match == nullptr) {
            error = record_text::Load(log_text::kNoEntryBeyondId);
            return -1;
        }
        start = match;
        stored.GetNext(start);
    }
    for (POSITION position = start; position != nullptr;) {
        if (const CTOCRunLogStruct* entry = stored.GetNext(position); entry != nullptr) {
            list.AddTail(new CTOCRunLogStruct(*entry));
        }
    }
    return record_result::kSuccess;
}

int CTOCRunLogService::ClearLog() {
    if (m_stcOxidationMode == OXIDATION_MODE_NONE) {
        return -1;
    }
    CString error;
    return Guarded(Lock(), error,
                   [&] { return platform::DeleteFile(GetRecordFilePath().ToUtf8()) ? 0 : -1; });
}

void CTOCRunLogService::DeleteContent(RunLogList& list) {
    log_list::DeleteAll(list);
}
