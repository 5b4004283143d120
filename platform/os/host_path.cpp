#include "platform/os/host_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/os/folder_index.h"
#include "platform/os/win_error.h"

namespace platform {

namespace {

// Host limits: a component is at most NAME_MAX bytes, a whole path PATH_MAX.
constexpr std::size_t kMaxComponent = 255;
constexpr std::size_t kMaxPath = 4095;

std::mutex g_rootMutex;
std::string g_rootOverride;

bool Exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The entry of `folder` that `name` stands for: the exact name when it exists,
// else the first (byte order) entry equal to it ignoring case, else the name
// as given. `found` tells whether an entry exists.
std::string MatchEntry(const std::string& folder, const std::string& name, bool& found) {
    found = true;
    if (Exists(folder + "/" + name)) {
        return name;
    }
    std::optional<std::string> entry = folder_index::FindFolded(folder, HostPath::Fold(name));
    found = entry.has_value();
    return found ? std::move(*entry) : name;
}

bool IsRefusedCharacter(unsigned char c) {
    return c < 0x20 || c == 0x7F || c == '/' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
           c == '|';
}

// Splits a device path into its components; false (last error set) when the
// path is refused.
bool SplitComponents(std::string_view path, std::vector<std::string>& components, bool& deviceName) {
    deviceName = false;
    if (path.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    if (path.size() > kMaxPath) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('\\', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == ".." || std::any_of(part.begin(), part.end(), [](char c) {
                return IsRefusedCharacter(static_cast<unsigned char>(c));
            })) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        if (part.size() > kMaxComponent) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        components.emplace_back(part);
    }
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::string& part = components[i];
        const std::size_t colon = part.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        // Only a device name of its own ("FSH1:") may carry a colon, at its end.
        if (components.size() != 1 || colon != part.size() - 1 || colon == 0) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        deviceName = true;
    }
    return true;
}

} // namespace

std::string HostPath::Root() {
    {
        std::lock_guard lock(g_rootMutex);
        if (!g_rootOverride.empty()) {
            return g_rootOverride;
        }
    }
    const char* fromEnvironment = std::getenv("QXCTOC_ROOT");
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
        return fromEnvironment;
    }
    return "./var";
}

void HostPath::SetRootForTesting(std::string root) {
    std::lock_guard lock(g_rootMutex);
    g_rootOverride = std::move(root);
}

std::optional<std::string> HostPath::Resolve(std::string_view devicePath) {
    std::vector<std::string> components;
    bool deviceName = false;
    if (!SplitComponents(devicePath, components, deviceName)) {
        return std::nullopt;
    }
    std::string path = Root();
    if (deviceName) {
        components[0].back() = '.';
        components[0] += "img";
    }
    // A path that exists exactly as written names its own entries: one look
    // instead of one per component.
    std::string exact = path;
    for (const std::string& component : components) {
        exact += '/';
        exact += component;
    }
    if (exact.size() <= kMaxPath && Exists(exact)) {
        return exact;
    }
    bool parentExists = true;
    for (const std::string& component : components) {
        bool found = false;
        const std::string entry = parentExists ? MatchEntry(path, component, found) : component;
        path += '/';
        path += entry;
        parentExists = found;
    }
    if (path.size() > kMaxPath) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return std::nullopt;
    }
    return path;
}

bool HostPath::IsTemporaryName(std::string_view name) {
    // ".~<name>.tmp.<pid>.<n>" as the replacing writes of File create them.
    if (name.substr(0, 2) != ".~") {
        return false;
    }
    const std::size_t marker = name.rfind(".tmp.");
    if (marker == std::string_view::npos || marker < 2) {
        return false;
    }
    const std::string_view tail = name.substr(marker + 5);
    const std::size_t dot = tail.find('.');
    const auto allDigits = [](std::string_view text) {
        return !text.empty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return dot != std::string_view::npos && allDigits(tail.substr(0, dot)) && allDigits(tail.substr(dot + 1));
}

std::string HostPath::Fold(std::string_view text) {
    std::string folded(text);
    for (std::size_t i = 0; i < folded.size(); ++i) {
        const auto c = static_cast<unsigned char>(folded[i]);
        if (c >= 'A' && c <= 'Z') {
            folded[i] = static_cast<char>(c - 'A' + 'a');
        } else if (c == 0xC3 && i + 1 < folded.size()) {
            // U+00C0..U+00DE are C3 80..C3 9E; their small letters are 0x20 above
            // (U+00D7, the multiplication sign, has none).
            const auto next = static_cast<unsigned char>(folded[i + 1]);
            if (next >= 0x80 && next <= 0x9E && next != 0x97) {
                folded[i + 1] = static_cast<char>(next + 0x20);
            }
            ++i;
        }
    }
    return folded;
}

} // namespace platform
