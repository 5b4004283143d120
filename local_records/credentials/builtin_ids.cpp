/*
 * Looks up each built-in id in the registry on every call and falls back to its compiled default,
 * so callers get a usable id without handling registry errors.
 */
#include "local_records/credentials/builtin_ids.h"

#include <string>

#include "platform/os/registry.h"
#include "platform/os/win_error.h"

namespace builtin_ids {

namespace {

// Read each time: a change in the registry takes effect without a restart.
CString Setting(LPCTSTR name, LPCTSTR fallback) {
    platform::RegistryKey key;
    std::string value;
    // The tests run left to right: the value is queried only once the key is open, and its text is
    // examined only after a successful read.
    if (platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, CString(kRegistryKey).ToUtf8(),
                                    key) != platform::ERROR_SUCCESS ||
        key.QueryString(CString(name).ToUtf8(), value) != platform::ERROR_SUCCESS || value.empty()) {
        return CString(fallback);
    }
    return CString(value);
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
