// The log commands of the panel: the run log, the audit log and the three
// instrument logs with their settings.
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "local_records/records/audit_log_service.h"
#include "local_records/records/instrument_log_service.h"
#include "local_records/records/run_log_service.h"
#include "local_records/settings/instrument_log_setting_service.h"
#include "platform/os/clock.h"
#include "platform/os/directory.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kServiceNotAvailableText = 243;
constexpr UINT kRunLogClearedText = 305;
constexpr UINT kMaintenanceLogModifiedText = 2706;
constexpr UINT kAuditLogClearedByText = 9701;
// The panel reloads the run log on the change stamp; the answer waits until
// it has had the time to.
constexpr DWORD kRunLogReloadWaitMs = 3000;

UINT InstrumentLogClearedText(InstLogType type) {
    switch (type) {
    case 0:
        return 2707;
    case 1:
        return 2646;
    case 2:
        return 2653;
    default:
        return 0;
    }
}

CString Text(UINT id) {
    return id == 0 ? CString() : TOCGenUtil::LoadStringW(id);
}

} // namespace

int CCoreInterface::GetLogData(int logId, CTOCRunLogService::RunLogList& list, CString& error) {
    CTOCRunLogService* service = CTOCRunLogService::GetInstance();
    if (service == nullptr) {
        error = Text(kServiceNotAvailableText);
        return -1;
    }
    return service->GetLogDetails(GetActiveUserID(), logId, list, error);
}

int CCoreInterface::GetAuditLogData(int logId, CTOCAuditLogService::AuditLogList& list, CString& error) {
    CTOCAuditLogService* service = CTOCAuditLogService::GetInstance();
    if (service == nullptr) {
        error = Text(kServiceNotAvailableText);
        return -1;
    }
    return service->GetLogDetails(GetActiveUserID(), logId, list, error);
}

int CCoreInterface::ClearLog() {
    CTOCRunLogService* service = CTOCRunLogService::GetInstance();
    if (service == nullptr) {
        return -1;
    }
    if (const int result = service->ClearLog(); result != 0) {
        return result;
    }
    CTOCHardwareResource::GetStatusStruct()->UpdateRunLogChangeCnt();
    platform::Clock::Sleep(kRunLogReloadWaitMs);
    AuditCommand(0, TOCQ750_AUDIT_MONITOR_CLEAR_RUN_LOG, Text(kRunLogClearedText));
    return 0;
}

int CCoreInterface::ClearAuditLog() {
    CTOCAuditLogService* service = CTOCAuditLogService::GetInstance();
    if (service == nullptr) {
        return -1;
    }
    int result = service->ClearLog();
    // A trail never written (a fresh device) is already clear: the clear
    // succeeds and still leaves its entry.
    if (result != 0 && platform::GetFileAttributes(service->GetRecordFilePath().ToUtf8()) ==
                           platform::INVALID_FILE_ATTRIBUTES) {
        result = 0;
    }
    if (result == 0) {
        // An emptied trail must still tell who emptied it, whatever the policy.
        CString description;
        description.Format(Text(kAuditLogClearedByText), GetActiveUserID().GetString());
        CString ignored;
        CTOCAuditLogService::SubmitEntry(GetActiveUserID(), description, ignored);
    }
    return result;
}

int CCoreInterface::GetInstrumentLogList(CTOCInstrumentLogService::InstrumentLogList& list, InstLogType type,
                                         COleDateTime& from, COleDateTime& to, CString& error) {
    CTOCInstrumentLogService* service = CTOCInstrumentLogService::GetInstance();
    if (service == nullptr) {
        error = Text(kServiceNotAvailableText);
        return -1;
    }
    return service->GetLog(GetActiveUserID(), type, list, from, to, error);
}

int CCoreInterface::ClearInstrumentLog(InstLogType type, CString& error) {
    CTOCInstrumentLogService* service = CTOCInstrumentLogService::GetInstance();
    if (service == nullptr) {
        error = Text(kServiceNotAvailableText);
        return -1;
    }
    const int result = service->ClearData(type, error);
    // Under the user who asked for it: the trail must name who erased a log.
    AuditCommand(result, TOCQ750_AUDIT_MAINT_PERFORM_SYS_MAINT, Text(InstrumentLogClearedText(type)));
    return result;
}

int CCoreInterface::UpdateInstrumentLogSetting(CString user, CTOCInstrumentLogSetting* setting,
                                               CString& error) {
    CTOCInstrumentLogSettingService* service = CTOCInstrumentLogSettingService::GetInstance();
    if (service == nullptr) {
        error = Text(kServiceNotAvailableText);
        return -1;
    }
    const int result = service->UpdateInstrumentLogSetting(user, setting, error);
    // Every request makes its user the active one first, so the entry names
    // the user of this request.
    AuditCommand(result, TOCQ750_AUDIT_MAINT_PERFORM_SYS_MAINT, Text(kMaintenanceLogModifiedText));
    return result;
}

int CCoreInterface::GetInstrumentLogSetting(CString user, CTOCInstrumentLogSetting* setting, CString& error) {
    CTOCInstrumentLogSettingService* service = CTOCInstrumentLogSettingService::GetInstance();
    if (service == nullptr) {
        error = Text(kServiceNotAvailableText);
        return -1;
    }
    return service->GetInstrumentLogSetting(user, setting, error);
}
