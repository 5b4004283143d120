/*
 * Writes a record only after its device path, resolved to a host file, proves vacant; a failed
 * store becomes the caller's message and -1.
 */
#include "device_host/program/factory_store.h"

#include <filesystem>

#include "local_records/settings/record_file_frame.h"
#include "platform/os/host_path.h"

namespace factory_store {

bool FileExists(const CString& devicePath) {
    const auto host = platform::HostPath::Resolve(devicePath.ToUtf8());
    // A path that does not resolve counts as absent, so StoreRecord still attempts the store.
    return host && std::filesystem::exists(*host);
}

int Failed(std::string& error, const std::string& what, const CString& text) {
    error = what + ": " + text.ToUtf8();
    return -1;
}

int StoreRecord(const CString& path, CObject& record, const std::string& what, std::string& error) {
    // Presence alone decides: an existing file gives 0 unread, whatever it holds.
    if (FileExists(path)) {
        return 0;
    }
    CString text;
    return record_file::Store(path, nullptr, record, text) == 0 ? 0 : Failed(error, what, text);
}

} // namespace factory_store
