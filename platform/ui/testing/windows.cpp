/*
 * Lists the layer's windows and looks a pointer up among them by address, so a dead window is not
 * dereferenced.
 */
#include "platform/ui/testing/windows.h"

#include <algorithm>

#include "platform/ui/window_internal.h"

namespace ui_testing {

std::vector<CWnd*> LiveWindows() {
    return platform::ui::detail::WindowsInTreeOrder();
}

bool IsLive(const CWnd* window) {
    const std::vector<CWnd*> windows = LiveWindows();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

} // namespace ui_testing
