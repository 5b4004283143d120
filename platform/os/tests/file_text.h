#pragma once

// The whole text of a file (a program's output, a trace, the printer's
// paper), as the tests read it; empty when the file cannot be read.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace platform::testing {

inline std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace platform::testing
