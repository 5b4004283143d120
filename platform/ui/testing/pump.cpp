/*
 * Serves the GUI thread in a nested loop that ends on a condition or at a deadline.
 */
#include "platform/ui/testing/pump.h"

#include "platform/ui/gui_thread.h"

namespace ui_testing {

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    platform::ui::RunNestedLoopUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; },
                                     false);
    // Asked afresh, so a condition met just at the deadline still counts.
    return done();
}

void PumpTurns(int turns) {
    int taken = 0;
    PumpUntil([&] { return ++taken > turns; });
}

} // namespace ui_testing
