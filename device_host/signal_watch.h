#pragma once

// SIGTERM and SIGINT end DeviceHost as its "Shutdown" button does: a thread
// of its own waits for them (they are blocked everywhere else) and calls the
// given action, which ends the main dialog.
#include <functional>

namespace signal_watch {

// Blocks the two signals in the calling thread and in every thread it starts
// later; call first thing in main.
void BlockTermination();
void Start(std::function<void()> onSignal);
void Stop();

} // namespace signal_watch
