#pragma once

// Include in exactly one source file of each program that may show windows.
// The system's font configuration library keeps its caches to the end of the
// process, on a display server the message bus library keeps its
// connection, and the SMB client (a panel's share check) keeps a few
// allocations of its own: none is a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libtalloc.so\n";
}

// Qt is not built for the race checker: its locks and the joins of its
// threads (drawing, the message bus on a display server) are out of its
// sight, so what Qt's own code touches is left out of the check; our code
// stays in it.
extern "C" const char* __tsan_default_options() {
    return "ignore_noninstrumented_modules=1";
}
