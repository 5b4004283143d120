#include "platform/ui/testing/windows.h"

#include <algorithm>

#include "platform/ui/window_internal.h"

namespace ui_testing {
namespace {

void AddWithChildren(CWnd* window, std::vector<CWnd*>& windows) {
    windows.push_back(window);
    for (CWnd* child : platform::ui::detail::ChildrenOf(window)) {
        AddWithChildren(child, windows);
    }
}

} // namespace

std::vector<CWnd*> LiveWindows() {
    std::vector<CWnd*> windows;
    for (CWnd* topLevel : platform::ui::detail::ChildrenOf(nullptr)) {
        AddWithChildren(topLevel, windows);
    }
    return windows;
}

bool IsLive(const CWnd* window) {
    const std::vector<CWnd*> windows = LiveWindows();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

} // namespace ui_testing
