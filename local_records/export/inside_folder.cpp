#include "local_records/export/inside_folder.h"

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

} // namespace inside_folder
