#pragma once

// The windows that exist now, for a test that looks for a dialog another
// part of the program opened: top-level windows first, each followed by its
// children, in the order they were made. GUI thread only (the windows may go
// away on it at any time).
#include <vector>

class CWnd;

namespace ui_testing {

std::vector<CWnd*> LiveWindows();

// Whether the window still exists: one that ended itself may be gone, and
// its pointer must not be used then.
bool IsLive(const CWnd* window);

// The first live window of class T, or null.
template <class T> T* FindWindowOf() {
    for (CWnd* window : LiveWindows()) {
        if (T* found = dynamic_cast<T*>(window); found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

} // namespace ui_testing
