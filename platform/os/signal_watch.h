#pragma once

// SIGTERM and SIGINT end a device program in its own way (DeviceHost as its
// "Shutdown" button does): a thread of its own waits for them (they are
// blocked everywhere else) and calls the given action.
#include <functional>

namespace platform::signal_watch {

// Blocks the two signals in the calling thread and in every thread it starts
// later; call first thing in main.
void BlockTermination();
void Start(std::function<void()> onSignal);
void Stop();

} // namespace platform::signal_watch
