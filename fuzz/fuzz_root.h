#pragma once

// A flash-store root of its own for fuzzers that read files, made once per
// run and removed at exit.
#include "platform/os/host_path.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_root {

inline const std::string& Root() {
    // Never destroyed, so that the clean-up at exit can still name it.
    static const std::string* const root = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qxctoc-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        platform::HostPath::SetRootForTesting(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Root(), ignored);
        });
        return new std::string(pattern);
    }();
    return *root;
}

} // namespace fuzz_root
