#pragma once

// The instrument's 53 usage counters in "\Maint\CounterData.cnf" of the
// database folder. Each increment or reset is one read-modify-write of the
// file under the service's lock. Counters 44 to 52 are measured from the
// flash store at every read. A counter file that exists but cannot be read
// is reported (-31) and never rewritten from partial values.
#include "local_records/settings/page_service.h"
#include "local_records/settings/service_singleton.h"
#include "platform/core/collections.h"
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/maintenance.h"

class CTOCCounterService : public ModeGatedSingleton<CTOCCounterService>, private PageService {
public:
    // Fills the record from the file and measures counters 44 to 52.
    int GetCounterDataInfo(CString user, CTOCCounterData* data, CString& error);
    int IncrementCounter(CString user, TOCCounterTypes type, CString& error);
    // Sets each listed counter to 0; types of 53 or more are skipped.
    int ResetCountersVal(CString user, CList<int, int>* types, CString& error);

private:
    friend class ModeGatedSingleton<CTOCCounterService>;
    CTOCCounterService();

    // Both run under the service's lock only.
    int LoadCounterDataInfo(const CString& user, CTOCCounterData* data, CString& error);
    int UpdateCounterDataInfo(const CString& user, CTOCCounterData* data, CString& error);
    // -19 or -2 with their texts when the folder or the record is missing.
    int CheckFolderAndRecord(const CTOCCounterData* data, CString& error) const;
    // Load, change, store: the one read-modify-write of every change.
    template <class Change> int ModifyCounters(const CString& user, Change change, CString& error);

    // "\Maint\" of the database folder, with the trailing backslash.
    CString m_strCounterFolder;
};
