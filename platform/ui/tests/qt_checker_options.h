#pragma once

// The sanitizers' settings of a test program that runs Qt; included by one
// file of each such program.

// The system's font configuration library keeps its caches to the end of the
// process, and on a display server the message bus library keeps its
// connection: neither is a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

// Qt is not built for the race checker: its locks and the joins of its
// drawing threads are out of its sight, so what Qt's own code touches (its
// events, its pictures) is left out of the check; our code stays in it.
extern "C" const char* __tsan_default_options() {
    return "ignore_noninstrumented_modules=1";
}
