// A second program of the window layer on the same screen, for the tests of
// the shared screen: one window filled with a colour, at a place of the
// screen, shown until the program is ended.
//   platform_ui_screen_peer x y width height rrggbb
#include "platform/ui/application.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/testing/filled_window.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s x y width height rrggbb\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    const unsigned long rgb = std::strtoul(argv[5], nullptr, 16);
    platform::ui::EnsureApplication();
    ui_testing::FilledWindow window(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    if (!window.CreateEx(0, nullptr, u"Peer", WS_POPUP | WS_VISIBLE,
                         CRect(x, y, x + std::atoi(argv[3]), y + std::atoi(argv[4])), nullptr, 0))
        return 1;
    platform::ui::RunNestedLoopUntil([] { return false; }, false);
    return 0;
}
