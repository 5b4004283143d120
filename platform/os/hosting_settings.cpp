/*
 * Opens the key and queries one value in it; a key that does not open skips the query, and either
 * failure yields the fallback.
 */
#include "platform/os/hosting_settings.h"

#include "platform/os/registry.h"
#include "platform/os/win_error.h"

namespace platform {

DWORD ReadHostingDword(std::string_view name, DWORD fallback) {
    RegistryKey key;
    DWORD value = 0;
    if (Registry::OpenKey(RegistryRoot::LocalMachine, kHostingSettingsKey, key) != ERROR_SUCCESS ||
        key.QueryDword(name, value) != ERROR_SUCCESS) {
        return fallback;
    }
    return value;
}

} // namespace platform
