/*
 * Builds audit entries and delivers them either to the transfer queue for the PC or to a ring file
 * on the device. Record services call AuditOperation, which composes the description and passes it
 * through SubmitEntry to CreateAuditLog, where the route is chosen. The local file is loaded,
 * changed and stored as a whole under the page lock. Delivery failures end in the run log, and one
 * counter tracks the entries that reached the queue or the file.
 */
#include "local_records/records/audit_log_service.h"

#include "local_records/credentials/builtin_ids.h"
#include "local_records/records/counter_service.h"
#include "local_records/records/log_list.h"
#include "local_records/records/log_text_ids.h"
#include "local_records/records/run_log_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/record_file_frame.h"
#include "platform/os/directory.h"
#include "uplink/dts_sender.h"
#include "uplink/dts_write_buffer.h"

namespace {

CString UserText(const WCHAR* user) {
    return CString(user != nullptr ? user : _T(""));
}

// A failure to deliver an audit entry never fails the operation that made
// it; it is written to the run log instead, with what the entry said.
void ReportToRunLog(const WCHAR* user, const CString& failure, const CTOCAuditLog& entry) {
    // The run log is the last resort here: without its service the note is given up silently, and
    // a failure of AddLog ends in the scratch text.
    CTOCRunLogService* runLog = CTOCRunLogService::GetInstance();
    if (runLog == nullptr) {
        return;
    }
    CTOCRunLogStruct note;
    const CString text = failure + _T("\n") + entry.m_strDescription;
    note.CreateLog(0, RUNLOG_ERROR, COleDateTime::GetCurrentTime(), UserText(user), text);
    CString scratch;
    runLog->AddLog(RUNLOG_ERROR, user, note, scratch);
}

} // namespace

CTOCAuditLogService::CTOCAuditLogService() : PageService(_T("\\Maint\\AuditLog.aul")) {}

int CTOCAuditLogService::CreateAuditLog(const WCHAR* user, CTOCAuditLog* entry, CString& error) {
    if (entry == nullptr) {
        return record_result::kNoRecord;
    }
    CTOCDTSWriteBuffer* queue = CTOCDTSWriteBuffer::GetInstance();
    // A missing queue counts as disabled, and so does any answer other than 1; both lead to local
    // storage alone.
    const bool enabled = queue != nullptr && queue->IsEnabled() == 1;
    int result = record_result::kSuccess;
    bool recorded = false;
    if (enabled) {
        // The connection code does not stop the queuing. It only decides below whether a local
        // copy is made as well.
        const int connected = CTOCDTSSender::ConnectToPC(builtin_ids::SenderUserId(), error);
        result = queue->WriteAuditLog(entry, error);
        recorded = result >= 0;
        if (!recorded) {
            ReportToRunLog(user, error, *entry);
        }
        // Kept here too while the PC cannot be reached, and whenever the
        // queue could not take the entry, so that no entry is lost.
        if (!recorded || (connected != 0 && connected != -3)) {
            // The separate text keeps the queue's own message in `error`. KeepLocally stands left
            // of the || so that it runs even when the entry is already queued; swapped, the short
            // circuit would skip the local copy.
            CString localError;
            recorded = KeepLocally(user, *entry, localError) == record_result::kSuccess || recorded;
        }
    } else {
        result = KeepLocally(user, *entry, error);
        recorded = result == record_result::kSuccess;
    }
    if (recorded) {
        // An entry that was both queued and kept locally raises the counter once. A counter
        // failure stays in its own text and changes nothing for the caller.
        if (CTOCCounterService* counters = CTOCCounterService::GetInstance(); counters != nullptr) {
            CString counterError;
            counters->IncrementCounter(UserText(user), static_cast<TOCCounterTypes>(kAuditCounterType),
                                       counterError);
        }
    }
    // With transfer enabled this is still the queue's code: if queuing gives -1 and the local copy
    // succeeds, the entry is counted but -1 is returned.
    return result;
}

int CTOCAuditLogService::KeepLocally(const WCHAR* user, CTOCAuditLog& entry, CString& error) {
    const int result = AddLog(user, entry, error);
    if (result != record_result::kSuccess) {
        ReportToRunLog(user, error, entry);
    }
    return result;
}

int CTOCAuditLogService::AddLog(const WCHAR*, CTOCAuditLog& entry, CString& error) {
    if (m_stcOxidationMode == OXIDATION_MODE_NONE) {
        return -1;
    }
    // One lock spans load, numbering and store. Released in between, two callers could read the
    // same list, and the later store would overwrite the other's entry.
    CSingleLock lock(Lock(), TRUE);
    AuditLogList list;
    log_list::Owner owner(list);
    // A missing file starts an empty log; a damaged one continues from the
    // entries read before the damage (the load leaves its text).
    Load(list, error);
    // The id is set before the append so that the stored copy carries it; the caller's entry keeps
    // it too.
    entry.m_lLogID = log_list::NextLogId(
        list, [](const CTOCAuditLog& stored) { return stored.m_lLogID; }, kMaxLogId);
    log_list::AppendToRing(list, entry, kMaxEntries);
    const int result = Store(list, error);
    if (result != record_result::kSuccess) {
        error = record_text::Load(log_text::kSaveLogFailed);
    }
    return result;
}

int CTOCAuditLogService::GetLogDetails(const WCHAR*, int, AuditLogList& list, CString& error) {
    if (m_stcOxidationMode == OXIDATION_MODE_NONE) {
        return -1;
    }
    CSingleLock lock(Lock(), TRUE);
    AuditLogList stored;
    log_list::Owner owner(stored);
    if (Load(stored, error) == record_result::kSuccess) {
        // The loaded list is local to this call, so the caller receives copies and frees them, for
        // which DeleteContent exists.
        log_list::AppendCopies(list, stored);
    }
    return record_result::kSuccess;
}

int CTOCAuditLogService::ClearLog() {
    if (m_stcOxidationMode == OXIDATION_MODE_NONE) {
        return -1;
    }
    CSingleLock lock(Lock(), TRUE);
    // The file itself is removed, not stored empty; the next AddLog then starts from an empty
    // list.
    return platform::DeleteFile(GetRecordFilePath().ToUtf8()) ? 0 : -1;
}

void CTOCAuditLogService::DeleteContent(AuditLogList& list) {
    log_list::DeleteAll(list);
}

CString CTOCAuditLogService::DescribeOperation(int auditLevel, const CString& reason, const CString& headline,
                                               const CString& changeLines, EmptyReason emptyReason) {
    CString description = headline;
    // Level 1 gives the headline alone, level 2 adds the change lines, and level 3 may add the
    // reasons. No separator is inserted, so the texts must bring their own line ends. With an
    // empty reason and EmptyReason::Omitted, level 3 reads the same as level 2.
    if (auditLevel == 2 || auditLevel == 3) {
        description += changeLines;
    }
    if (auditLevel == 3 && (!reason.IsEmpty() || emptyReason == EmptyReason::Shown)) {
        // The format is our own table's text; the reason is only an argument.
        description.AppendFormat(record_text::Load(log_text::kReasons).GetString(), reason);
    }
    return description;
}

void CTOCAuditLogService::SubmitEntry(const WCHAR* user, const CString& description, CString& error) {
    CTOCAuditLogService* service = GetInstance();
    if (service == nullptr) {
        return;
    }
    CTOCAuditLog entry;
    entry.m_strUserID = UserText(user);
    // Without the settings service the entry still goes out, with its instrument identifier left
    // as constructed.
    if (const CTOCDeviceIniConfigs* settings = CTOCDeviceIniConfigs::GetInstance(); settings != nullptr) {
        entry.m_strInstrumentID = settings->GetInstrumentId();
    }
    entry.m_strDescription = description;
    service->CreateAuditLog(user, &entry, error);
}

void CTOCAuditLogService::AuditOperation(int result, const WCHAR* user, int auditLevel, const CString& reason,
                                         const CString& headline, const CString& changeLines,
                                         EmptyReason emptyReason) {
    if (result != 0 || auditLevel <= 0) {
        return;
    }
    // The text is local and dropped, which keeps a delivery problem out of the audited operation's
    // outcome.
    CString error;
    SubmitEntry(user, DescribeOperation(auditLevel, reason, headline, changeLines, emptyReason), error);
}
