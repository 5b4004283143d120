#pragma once

// The build's output folder, where the tests find the modules and helper
// programs they load: $QXCTOC_BUILD_BIN when set, else the folder of the
// running test program, so that a test binary runs from any folder.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace platform::testing {

inline std::string BuildBin() {
    if (const char* bin = std::getenv("QXCTOC_BUILD_BIN"); bin != nullptr && *bin != '\0') {
        return bin;
    }
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

} // namespace platform::testing
