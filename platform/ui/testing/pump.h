#pragma once

// Serving the GUI thread from a test while it waits for something to happen.
#include <chrono>
#include <functional>

namespace ui_testing {

// Runs the GUI thread's loop (posted messages, timers, paints, other threads'
// window work) until `done` holds or `bound` has passed; true when done.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(30));

// Lets the GUI thread take `turns` rounds of its loop: paints and messages
// already waiting are over afterwards.
void PumpTurns(int turns = 5);

} // namespace ui_testing
