#pragma once

// The audit trail: every entry the system produces comes through
// CreateAuditLog, which queues it for the RSX PC or keeps it in the local
// ring "\Maint\AuditLog.aul" of the database folder (at most 300 entries,
// ids 1 to 10000). An entry is never dropped: when it cannot be queued it is
// kept locally, and when it cannot be kept either the failure goes to the run
// log.
#include "local_records/settings/page_service.h"
#include "local_records/settings/service_singleton.h"
#include "platform/core/collections.h"
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/audit_log.h"
#include "shared_types/records/enums.h"

class CTOCAuditLogService : public ModeGatedSingleton<CTOCAuditLogService>, private PageService {
public:
    using AuditLogList = CTypedPtrList<CList<CObject*, CObject*>, CTOCAuditLog*>;

    static constexpr int kMaxEntries = 300;
    static constexpr LONG kMaxLogId = 10000;
    // The counter of audit trail entries.
    static constexpr int kAuditCounterType = 42;

    // Records one entry (not null; the caller keeps it). With transfer
    // enabled the result is that of queuing it; with transfer disabled that
    // of storing it locally. The counter of audit entries counts every entry
    // that was queued or stored.
    int CreateAuditLog(const WCHAR* user, CTOCAuditLog* entry, CString& error);
    // Stores a copy in the local ring and writes its id into the entry.
    int AddLog(const WCHAR* user, CTOCAuditLog& entry, CString& error);
    // Appends copies of every locally stored entry, oldest first.
    int GetLogDetails(const WCHAR* user, int logId, AuditLogList& list, CString& error);
    // Deletes the local log: 0 when deleted, -1 otherwise.
    int ClearLog();
    using PageService::GetRecordFilePath;
    static void DeleteContent(AuditLogList& list);

    // Whether an empty reason still gets the reasons block at level 3: the
    // sample ID list and a method's calibration version write it always.
    enum class EmptyReason { Omitted, Shown };

    // The record services' convention: for an operation that succeeded
    // (result 0) at an audit level above 0, writes an entry made of the
    // headline, the change lines (levels 2 and 3) and, at level 3, the
    // reasons block. A service whose levels differ tests them before it
    // calls. The outcome never changes the operation's result or text.
    static void AuditOperation(int result, const WCHAR* user, int auditLevel, const CString& reason,
                               const CString& headline, const CString& changeLines = CString(),
                               EmptyReason emptyReason = EmptyReason::Omitted);
    // The description those rules give.
    static CString DescribeOperation(int auditLevel, const CString& reason, const CString& headline,
                                     const CString& changeLines, EmptyReason emptyReason);
    // Hands an entry (the user, the instrument identifier and the
    // description) to the service when it exists. A delivery failure leaves
    // its text in `error`.
    static void SubmitEntry(const WCHAR* user, const CString& description, CString& error);

private:
    friend class ModeGatedSingleton<CTOCAuditLogService>;
    CTOCAuditLogService();

    // Keeps the entry in the local log; when that fails too, tells the run log.
    int KeepLocally(const WCHAR* user, CTOCAuditLog& entry, CString& error);
};
