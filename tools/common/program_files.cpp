/*
 * Finds what a device path names on the host, trying the path as given before any fallback.
 * FileExists only asks whether ExistingHostPath found something, so the two cannot disagree.
 */
#include "tools/common/program_files.h"

#include "platform/os/host_path.h"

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
    // "X.EXE" is retried as "X", four characters shorter. Here only a regular file counts, whereas
    // the exact path may also be a folder.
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

} // namespace tools
