#pragma once

// Where an outside name or setting becomes a host path: the path it resolves
// to, symbolic links followed, must lie inside the folder it belongs to.
#include <optional>
#include <string>

namespace inside_folder {

// The host path of `devicePath` when it resolves (links followed, the last
// component allowed to be missing) inside the host folder `folder`.
std::optional<std::string> Resolve(const std::string& folder, const std::string& devicePath);

// The same for a host path already joined.
bool IsInside(const std::string& folder, const std::string& hostPath);

// Writes `text` (UTF-8) into the file at `devicePath`, which must resolve
// inside the flash store: appended, or from empty; a file it creates is the
// device user's only. 0, or -1 when the path is refused or the file cannot be
// written.
int WriteText(const std::string& devicePath, const std::string& text, bool append);

} // namespace inside_folder
