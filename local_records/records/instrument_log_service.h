#pragma once

// The three instrument logs of the oxidation mode (maintenance history,
// operator, service personnel), one file each in "\InstrumentLog\" of the
// database folder, newest entry first and cut to the maximum count of the
// instrument-log settings. One lock serialises every read-modify-write, so
// entries added from several threads are never lost.
#include "local_records/settings/page_service.h"
#include "local_records/settings/service_singleton.h"
#include "platform/core/collections.h"
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/maintenance.h"

class CTOCInstrumentLogService : public ModeGatedSingleton<CTOCInstrumentLogService>, private PageService {
public:
    using InstrumentLogList = CTypedPtrList<CList<CObject*, CObject*>, CTOCInstrumentLogStruct*>;

    // The maximum count when the settings service has no instance.
    static constexpr int kFallbackMaxCount = 200;

    // Stores the mode as given, also while the instance exists; returns 0.
    // GetInstance gives null while the stored mode is 0.
    static int SetOxidationMode(TOCOxidationMode mode);

    // Adds a copy of the entry at the front of the log of its type.
    int AddLog(const WCHAR* user, CTOCInstrumentLogStruct& entry, CString& error);
    // Fills the list with the entries of the log whose calendar day lies from
    // the day of first to the day of last, both included (times of day of the
    // bounds do not count); newest first. The caller owns the entries.
    int GetLog(const WCHAR* user, InstLogType type, InstrumentLogList& list, COleDateTime& first,
               COleDateTime& last, CString& error);
    // Deletes the file of that log.
    int ClearData(InstLogType type, CString& error);

private:
    friend class ModeGatedSingleton<CTOCInstrumentLogService>;
    // The service's path is its folder, "\InstrumentLog\" of the database folder.
    CTOCInstrumentLogService();

    // Stores a list into the file of the type (store procedure of the frame).
    int UpdateLog(const WCHAR* user, InstLogType type, InstrumentLogList& list, CString& error);
    // The file of a type; empty for a type that names none.
    CString GetFilePath(InstLogType type) const;
    // -19 with text 87 when the log folder is missing, else 0.
    int CheckFolder(CString& error) const;
    // -1 with text 4 when no mode is stored, then the folder check.
    int CheckModeAndFolder(CString& error) const;
    static int GetMaxLogCount(InstLogType type);
};
