#pragma once

// The names held by the host folders that letter-case-blind lookups search,
// kept per folder so that a large folder (the uplink queue after days without
// its PC) is not listed again for every new name. A folder is listed once and
// then kept current by the kernel's change notifications, which report the
// entries made or removed by this process, by other processes and by direct
// host calls alike; a folder replaced by another (a new identity at the same
// path) is listed afresh. Safe to call from any thread.
#include <optional>
#include <string>

namespace platform::folder_index {

// The entry of the host folder `folder` whose name folds (HostPath::Fold) to
// `folded`, the first in byte order when several do; nothing when none does
// or the folder cannot be read.
std::optional<std::string> FindFolded(const std::string& folder, const std::string& folded);

} // namespace platform::folder_index
