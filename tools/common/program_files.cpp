#include "tools/common/program_files.h"

#include "platform/os/host_path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

namespace tools {

bool HasExtension(std::string_view name, std::string_view extension) {
    return name.size() >= extension.size() &&
           platform::HostPath::Fold(name.substr(name.size() - extension.size())) ==
               platform::HostPath::Fold(extension);
}

std::optional<std::string> ExistingHostPath(std::string_view path) {
    std::error_code error;
    if (const auto host = platform::HostPath::Resolve(path); host && std::filesystem::exists(*host, error)) {
        return host;
    }
    if (HasExtension(path, ".exe")) {
        const auto bare = platform::HostPath::Resolve(path.substr(0, path.size() - 4));
        if (bare && std::filesystem::is_regular_file(*bare, error)) {
            return bare;
        }
    }
    return std::nullopt;
}

bool FileExists(std::string_view path) {
    return ExistingHostPath(path).has_value();
}

std::optional<std::int64_t> CreationTime(const std::string& hostPath) {
    struct statx info {};
    if (::statx(AT_FDCWD, hostPath.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0) {
        return std::nullopt;
    }
    const statx_timestamp& stamp = (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_mtime;
    return static_cast<std::int64_t>(stamp.tv_sec) * 1000000000 + stamp.tv_nsec;
}

} // namespace tools
