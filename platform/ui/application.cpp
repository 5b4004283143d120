#include "platform/ui/application.h"

#include "platform/os/thread.h"
#include "platform/ui/display_loss.h"
#include "platform/ui/draw/fonts.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/input_bridge.h"

#include <QApplication>
#include <QPalette>

#include <atomic>

namespace platform::ui {
namespace {

std::atomic<DWORD> g_guiThread{0};

} // namespace

DWORD EnsureApplication() {
    if (QApplication::instance() == nullptr) {
        // Qt keeps argc and argv for the application's whole life.
        static int argc = 1;
        static char name[] = "qxctoc";
        static char* argv[] = {name, nullptr};
        auto* application = new detail::BridgedApplication(argc, argv);
        // The device's screen draws a window alike whether or not it is the
        // active one.
        QPalette palette = QApplication::palette();
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto which = static_cast<QPalette::ColorRole>(role);
            palette.setColor(QPalette::Inactive, which, palette.color(QPalette::Active, which));
        }
        application->setPalette(palette);
        g_guiThread = CurrentThreadId();
        EnsureUiFonts();
        detail::StartGuiPump();
        detail::InstallInputBridge();
        detail::WatchDisplayLoss();
    }
    return g_guiThread;
}

DWORD GuiThreadId() {
    return g_guiThread;
}

bool IsGuiThread() {
    return g_guiThread != 0 && g_guiThread == CurrentThreadId();
}

} // namespace platform::ui
