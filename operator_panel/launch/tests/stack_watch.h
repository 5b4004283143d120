#pragma once

// The screen's stack of top-level windows as the display server reports each
// change of it, from the watch's start: a window that shows only for a
// moment is seen, where a look at the screen now and then can fall before it
// shows and after it has gone.
#include <memory>

namespace panel_launch {

class StackWatch {
public:
    // Connects to the display of DISPLAY and takes its stack as it is now;
    // every change after this is seen.
    StackWatch();
    ~StackWatch();
    StackWatch(const StackWatch&) = delete;
    StackWatch& operator=(const StackWatch&) = delete;

    bool Connected() const;

    // Waits at most `seconds` until a window of the same program as
    // `sibling` (made on the same connection to the display), other than
    // it, shows above `below`: mapped and covering more than one pixel.
    bool WaitForShownAbove(unsigned long sibling, unsigned long below, int seconds);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace panel_launch
