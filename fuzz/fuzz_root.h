#pragma once

// A flash-store root of its own for fuzzers that read files, made once per
// run and removed at exit.
#include <cstdlib>
#include <string>

#include "platform/os/tests/scoped_temp_root.h"

namespace fuzz_root {

inline const std::string& Root() {
    static const platform::testing::ScopedTempRoot scope("qxctoc-fuzz");
    static const std::string root = scope.Ok() ? scope.Path().string() : (std::abort(), std::string());
    return root;
}

} // namespace fuzz_root
