#pragma once

// The run log of the oxidation mode: "\RunLog\RunLog.log" of the database
// folder, a ring of at most 300 numbered entries (ids 1 to 10000, wrapping),
// oldest first. Ids follow insertion order: the next id continues from the
// newest numbered entry, and a reader's "entries after id N" starts after the
// newest entry with that id, so ids that recur after a wrap or a recovery
// never bring older entries back. A file that cannot be read is replaced by
// the entries read before the damage and a notice entry.
#include "local_records/settings/page_service.h"
#include "local_records/settings/service_singleton.h"
#include "platform/core/collections.h"
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/run_log.h"

class CTOCRunLogService : public ModeGatedSingleton<CTOCRunLogService>, private PageService {
public:
    using RunLogList = CTypedPtrList<CList<CObject*, CObject*>, CTOCRunLogStruct*>;

    static constexpr int kMaxEntries = 300;
    static constexpr int kMaxLogId = 10000;

    // Appends a copy of the entry and writes the id it got into the entry;
    // the type argument is not used (the entry keeps its own).
    int AddLog(RunLogType type, const WCHAR* user, CTOCRunLogStruct& entry, CString& error);
    // Appends copies of the entries after the newest entry with id logId, or
    // of all entries for 0; -1 (text 92) when no entry has that id.
    int GetLogDetails(const WCHAR* user, int logId, RunLogList& list, CString& error);
    // 0 when the file was deleted, -1 otherwise.
    int ClearLog();
    static void DeleteContent(RunLogList& list);

private:
    friend class ModeGatedSingleton<CTOCRunLogService>;
    CTOCRunLogService();

    int AddLogProc(RunLogType type, const WCHAR* user, CTOCRunLogStruct& entry, CString& error);
    int GetLogDetailsProc(const WCHAR* user, int logId, RunLogList& list, CString& error);
    // Appends the recovery notice after the entries read from an unreadable file.
    static void RecoverCorruptedLog(const WCHAR* user, RunLogList& list);
};
