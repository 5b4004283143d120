#pragma once

// Maps the device's paths ("\NAND_FLASH\qxctoc\Database", "\Hard Disk\Upgrade",
// "FSH1:") onto the host below one root folder: $QXCTOC_ROOT, or ./var when
// the variable is not set.
//
// - The first component names a volume: the folder <root>/<volume>.
// - Each component is matched against what exists ignoring letter case, as
//   the device's file system does. With several entries differing only in
//   case, an exact-case match wins, else the first in byte order. Components
//   that do not exist keep the case given (new entries are created that way).
// - Only "\" separates components; empty components (a trailing or doubled
//   "\") and "." are skipped. ".." and components holding "/", ":" (other
//   than a device name) or control characters are refused with
//   ERROR_INVALID_NAME, so no path can leave the root.
// - A device name (one component ending in ":", such as "FSH1:") maps to the
//   file <root>/<name>.img (for example <root>/FSH1.img).
// - A path without a leading "\" is taken from the device's top folder too;
//   host paths are never passed through.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The permissions of every file the device creates below the root: its own
// user's only, as the records hold password hashes, results and secrets.
inline constexpr unsigned kHostFileMode = 0600;

class HostPath {
public:
    // The host path for a device path, or nothing (last error set) when the
    // path is refused.
    static std::optional<std::string> Resolve(std::string_view devicePath);

    // The root in effect now: the testing override, else $QXCTOC_ROOT (read at
    // each call), else "./var".
    static std::string Root();

    // Places the root for tests; an empty text returns to the environment.
    static void SetRootForTesting(std::string root);

    // True for a name that a search should never show: the temporaries of the
    // replacing writes (".~<name>.tmp.<pid>.<n>").
    static bool IsTemporaryName(std::string_view name);

    // Letter case folded to lower case for ASCII and for the Latin-1 letters
    // (U+00C0 to U+00DE in UTF-8, which the names of records typed on the
    // device may hold); the length in bytes never changes.
    static std::string Fold(std::string_view text);
};

} // namespace platform
