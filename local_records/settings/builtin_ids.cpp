#include "local_records/settings/builtin_ids.h"

#include "local_records/settings/registry_services.h"

namespace builtin_ids {

namespace {

// Read each time: a change in the registry takes effect without a restart.
CString Setting(LPCTSTR name, LPCTSTR fallback) {
    CString value;
    if (CRegistryServices::QueryFromRegistry(HKEY_LOCAL_MACHINE, kRegistryKey, name, value) != 0 ||
        value.IsEmpty()) {
        return CString(fallback);
    }
    return value;
}

} // namespace

CString UserId() {
    return Setting(kUserIdValue, kDefaultUserId);
}

CString SenderUserId() {
    return Setting(kSenderUserIdValue, kDefaultSenderUserId);
}

CString CoreUserId() {
    return Setting(kCoreUserIdValue, kDefaultCoreUserId);
}

CString EngineId() {
    return Setting(kEngineIdValue, kDefaultEngineId);
}

} // namespace builtin_ids
