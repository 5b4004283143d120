// What run control asks of the core's shared objects: the chamber layout and
// the audit trail.
#include <mutex>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_audit_log_handler.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "local_records/records/audit_log_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "shared_types/records/named_config.h"

namespace {

// Built on first use, which C++ makes safe between threads, so it does not depend on the start-up
// order of other globals.
std::mutex& AuditLock() {
    static std::mutex lock;
    return lock;
}

// Hands out a reference, so callers must hold AuditLock for as long as they use it.
CTOCHardwareResource::AuditLogService& AuditService() {
    static CTOCHardwareResource::AuditLogService service;
    return service;
}

} // namespace

bool CTOCHardwareResource::IsDualChamberMode() {
    TOCConfigStruct config;
    // The configuration is fetched only in oxidation mode 1; a failed fetch counts as not dual.
    if (GetOxidationMode() != 1 || !CActiveConfigHandler::GetInstance()->GetActiveConfig(config)) {
        return false;
    }
    return config.m_bEnableChamber1 && config.m_bEnableChamber2;
}

// An installed service takes the entry and its result is returned unchanged; otherwise the entry
// goes to the local audit log, giving 0 or -1.
int CTOCHardwareResource::WriteAuditLog(CString user, int item, CString description) {
    AuditLogService service;
    {
        // Only the copy is made under the lock. The service is called after release, so it may
        // itself call SetAuditLogService without deadlock.
        std::lock_guard lock(AuditLock());
        service = AuditService();
    }
    if (service) {
        return service(user, item, description);
    }
    // Run events are recorded whatever level the policy gives them; only a
    // failing policy query skips the entry.
    int level = 0;
    if (CActiveAuditLogHandler::GetAuditLogForItem(static_cast<TOCQ750AuditPermissionsEnum>(item), level) != 0) {
        return -1;
    }
    CTOCDeviceIniConfigs* device = CTOCDeviceIniConfigs::GetInstance();
    CTOCAuditLogService* audit = CTOCAuditLogService::GetInstance();
    if (device == nullptr || audit == nullptr) {
        return -1;
    }
    CTOCAuditLog entry;
    entry.CreateLog(0, device->GetInstrumentId(), COleDateTime::GetCurrentTime(), user, description);
    CString error;
    return audit->CreateAuditLog(user.GetString(), &entry, error) < 0 ? -1 : 0;
}

// An empty service brings back the local audit log.
void CTOCHardwareResource::SetAuditLogService(AuditLogService service) {
    std::lock_guard lock(AuditLock());
    AuditService() = std::move(service);
}
