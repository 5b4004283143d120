#pragma once

// The whole analysis sequences take minutes of host time each: a test program
// runs them only when its environment asks (QXCTOC_ANALYSIS_E2E, which CTest's
// sequence tests set), and their flash stores then lie in memory
// (ScopedTempRoot).
#include <gtest/gtest.h>

#include <cstdlib>

namespace platform::testing {

inline bool IsWholeRun() {
    return std::getenv("QXCTOC_ANALYSIS_E2E") != nullptr;
}

} // namespace platform::testing

// In a test or its fixture's SetUp: the test skips unless this is a whole run.
#define QXCTOC_SKIP_UNLESS_WHOLE_RUN()                                                                      \
    if (!platform::testing::IsWholeRun())                                                                   \
    GTEST_SKIP() << "set QXCTOC_ANALYSIS_E2E=1 to run whole sequences"
