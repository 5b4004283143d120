#include "local_records/export/inside_folder.h"

#include "platform/os/host_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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
    const std::optional<std::string> path = Resolve(platform::HostPath::Root(), devicePath);
    if (!path) {
        return -1;
    }
    // A file it creates is the device user's only.
    const int descriptor =
        ::open(path->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC),
               platform::kHostFileMode);
    std::FILE* file = descriptor >= 0 ? ::fdopen(descriptor, append ? "ab" : "wb") : nullptr;
    if (file == nullptr) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        return -1;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written ? 0 : -1;
}

} // namespace inside_folder
