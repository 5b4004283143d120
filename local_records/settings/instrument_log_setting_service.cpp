#include "local_records/settings/instrument_log_setting_service.h"

#include <algorithm>

int CTOCInstrumentLogSettingService::GetMaxLogCount(InstLogType type) {
    CTOCInstrumentLogSetting setting;
    CString error;
    // A missing or unreadable file leaves the defaults (or what was read before the fault).
    GetInstrumentLogSetting(_T(""), &setting, error);
    int count = 0;
    switch (type) {
    case INST_LOG_MAINTENANCE:
        count = setting.nMaxMaintenanceLogCount;
        break;
    case INST_LOG_OPERATOR:
        count = setting.nMaxOperatorLogCount;
        break;
    case INST_LOG_SERVICE:
        count = setting.nMaxServiceLogCount;
        break;
    default:
        return 0;
    }
    // A log that may keep no entry would drop each entry as it is added.
    return std::max(count, 1);
}
