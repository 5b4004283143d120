#include "operator_panel/widgets/splash.h"

#include <atomic>

#include "operator_panel/widgets/stand_in_calls.h"

namespace {
std::atomic<bool> g_enabled{false};
std::atomic<bool> g_shown{false};
} // namespace

void EnableSplash(bool enable) {
    g_enabled = enable;
}

void ShowSplash(int, int, CWnd*) {
    if (g_enabled) {
        g_shown = true;
        stand_in::Record("ShowSplash");
    }
}

void CloseSplash() {
    if (g_shown.exchange(false)) {
        stand_in::Record("CloseSplash");
    }
}

bool IsSplashShown() {
    return g_shown;
}
