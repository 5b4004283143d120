#pragma once

// Files of the device as the boot tools look at them, by device path.
#include <optional>
#include <string>
#include <string_view>

namespace tools {

// True when something (a file or a folder) is at the path. A program path
// "X.EXE" also finds the executable "X", as process creation does.
bool FileExists(std::string_view path);

// The host path of what FileExists finds, or nothing.
std::optional<std::string> ExistingHostPath(std::string_view path);

// True when the name ends in the given extension (".BAT"), ignoring case.
bool HasExtension(std::string_view name, std::string_view extension);

} // namespace tools
