/*
 * Turns device paths into host paths, refuses those that leave a given folder, and writes text
 * files below the host root. Folder and target are both made canonical before they are compared,
 * so links and ".." are resolved first. WriteText makes this check before it opens anything.
 */
#include "local_records/export/inside_folder.h"

#include "platform/os/file.h"
#include "platform/os/host_path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace inside_folder {

bool IsInside(const std::string& folder, const std::string& hostPath) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, error);
    if (error) {
        return false;
    }
    const std::filesystem::path target = std::filesystem::weakly_canonical(hostPath, error);
    if (error) {
        return false;
    }
    // Compares whole path components: a base /a/b takes /a/b/c but not /a/bc, which a text prefix
    // would let through. The folder itself counts as inside.
    const auto [baseEnd, targetAt] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    return baseEnd == base.end();
}

std::optional<std::string> Resolve(const std::string& folder, const std::string& devicePath) {
    const std::optional<std::string> host = platform::HostPath::Resolve(devicePath);
    if (!host || !IsInside(folder, *host)) {
        return std::nullopt;
    }
    return host;
}

int WriteText(const std::string& devicePath, const std::string& text, bool append) {
    if (!Resolve(platform::HostPath::Root(), devicePath)) {
        return -1;
    }
    // A new content replaces the old one whole or not at all; a file it
    // creates is the device user's only.
    platform::File file;
    if (!file.Open(devicePath, platform::FileAccess::Write, platform::FileShare::DenyNone,
                   append ? platform::FileCreation::OpenAlways : platform::FileCreation::CreateAlways)) {
        return -1;
    }
    // Appending moves to the end first, or the text would overwrite the file's beginning.
    const bool written =
        (!append || file.Seek(0, platform::SeekOrigin::End)) && file.Write(text.data(), text.size());
    if (!written) {
        file.Abort();
        return -1;
    }
    // A failure that shows only on closing is reported too.
    return (append ? file.CloseAfterAppend() : file.Close()) ? 0 : -1;
}

} // namespace inside_folder
