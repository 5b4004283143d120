/*
 * Filters one snapshot of all windows down to those without WS_CHILD; an owned window follows its
 * owner in it.
 */
#include "platform/ui/window_list.h"

#include "platform/ui/styles.h"
#include "platform/ui/window_internal.h"

namespace platform::ui {

std::vector<CWnd*> TopLevelWindows() {
    std::vector<CWnd*> windows;
    for (CWnd* window : detail::WindowsInTreeOrder()) {
        if ((window->GetStyle() & WS_CHILD) == 0) {
            windows.push_back(window);
        }
    }
    return windows;
}

} // namespace platform::ui
