#include "local_records/settings/builtin_ids.h"

#include "local_records/settings/registry_services.h"

namespace builtin_ids {

CString UserId() {
    // Read each time: a change in the registry takes effect without a restart.
    CString value;
    if (CRegistryServices::QueryFromRegistry(HKEY_LOCAL_MACHINE, kRegistryKey, kUserIdValue, value) != 0 ||
        value.IsEmpty()) {
        return CString(kDefaultUserId);
    }
    return value;
}

} // namespace builtin_ids
