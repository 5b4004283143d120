#pragma once

// Prints every thread's stack of this process with the debugger, where the
// machine has one: for a failed wait whose cause lies in another thread.
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform::testing {

inline void PrintThreadStacks() {
    // The debugger runs as a child, which the kernel may not let trace its parent.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    const std::string command = "command -v gdb >/dev/null 2>&1 && gdb -p " + std::to_string(getpid()) +
                                " -batch -nx -ex 'thread apply all bt' 2>/dev/null";
    std::fflush(nullptr);
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "(no thread stacks: no debugger could attach)\n");
}

} // namespace platform::testing
