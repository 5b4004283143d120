/*
 * Notices a broken X connection by listening to Qt's messages and runs the program's handler once.
 * WatchDisplayLoss installs the listener, which passes messages on to the previous one and then
 * tests the connection on GUI thread warnings.
 */
#include "platform/ui/display_loss.h"

#include <QGuiApplication>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <atomic>
#include <mutex>

#include "platform/ui/application.h"
#include "platform/ui/gui_thread.h"

namespace platform::ui {
namespace {

std::mutex g_lock;
std::function<void()> g_handler;
std::atomic<bool> g_lost{false};
QtMessageHandler g_previous = nullptr;

bool ConnectionBroken() {
    const auto* x11 = qApp == nullptr ? nullptr : qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr && x11->connection() != nullptr && xcb_connection_has_error(x11->connection()) != 0;
}

// Qt warns of the broken connection right before it ends the process.
void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (g_previous != nullptr) {
        g_previous(type, context, text);
    }
    if (type != QtWarningMsg || !IsGuiThread() || g_lost || !ConnectionBroken()) {
        return;
    }
    std::function<void()> handler;
    {
        // The handler is copied so that it runs without the lock, which SetDisplayLostHandler also
        // takes.
        std::lock_guard held(g_lock);
        handler = g_handler;
    }
    if (!handler) {
        return;
    }
    // Set before the handler runs, so that a warning raised during it does not start it again.
    g_lost = true;
    detail::ServeOnlyWindowWorkInWaits();
    handler();
}

} // namespace

void SetDisplayLostHandler(std::function<void()> handler) {
    std::lock_guard held(g_lock);
    g_handler = std::move(handler);
}

bool DisplayLost() {
    return g_lost;
}

void detail::WatchDisplayLoss() {
    g_previous = qInstallMessageHandler(OnQtMessage);
}

} // namespace platform::ui
