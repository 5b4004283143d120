#pragma once

// How many entries each of the three instrument logs keeps, in
// "\InstrumentLog\InstLogSetting.cnf" of the database folder of the oxidation
// mode. First form of the frame, without a lock.
#include "local_records/settings/page_service.h"
#include "local_records/settings/service_singleton.h"
#include "shared_types/records/maintenance.h"

class CTOCInstrumentLogSettingService : public ModeGatedSingleton<CTOCInstrumentLogSettingService>,
                                        public PageService {
public:
    int GetInstrumentLogSetting(LPCTSTR, CTOCInstrumentLogSetting* record, CString& error) {
        return Load(*record, error);
    }
    int UpdateInstrumentLogSetting(LPCTSTR, CTOCInstrumentLogSetting* record, CString& error) {
        return Store(*record, error);
    }

    // The maximum entry count of the log, at least 1; the defaults (50) when
    // no settings can be read; 0 for a type that names no log.
    int GetMaxLogCount(InstLogType type);

private:
    friend ModeGatedSingleton;
    CTOCInstrumentLogSettingService()
        : PageService(_T("\\InstrumentLog\\InstLogSetting.cnf"), Folder::OxidationMode, Locking::Unlocked) {}
};
