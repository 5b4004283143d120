#pragma once

// Small file helpers shared by the controller's diagnostic logs.
#include <string>
#include <string_view>

#include "platform/core/cstring.h"

namespace diagnostic_files {

// What is at a path, as the logs distinguish it.
enum class PathKind { Missing, Folder, ReadOnlyFile, File };
PathKind Inspect(std::string_view path);

// Creates the file or empties it; false when that fails.
bool CreateEmpty(std::string_view path);

// Appends the bytes at the end of an existing file (creating it only when
// `create` is set); false when it cannot be opened or written.
bool Append(std::string_view path, std::string_view bytes, bool create);

// "hh:mm:ss" of the current local time.
CString ClockText();

} // namespace diagnostic_files
