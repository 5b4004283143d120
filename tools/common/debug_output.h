#pragma once

// The device's debug output, which the boot tools write their traces to: the
// standard error of the process, written at once and in the pieces given.
#include <string_view>

namespace tools {

void DebugOutput(std::string_view text);

} // namespace tools
