#pragma once

// The display server going away under a running program. Qt then ends the
// process with exit(1) from the GUI thread, whose exit handlers destroy what
// the program's other threads still use (and wait for threads that wait for
// the GUI thread). A program that owns more than its windows sets a handler:
// it runs on the GUI thread as soon as the connection is found broken, with
// waits on that thread serving only other threads' window work from then on
// (Qt's loop cannot run any more), and must end the process itself without
// returning.
#include <functional>

namespace platform::ui {

void SetDisplayLostHandler(std::function<void()> handler);

// True once the display was found gone.
bool DisplayLost();

namespace detail {
// Watches Qt's reports for the broken connection; called once by
// EnsureApplication.
void WatchDisplayLoss();
} // namespace detail

} // namespace platform::ui
