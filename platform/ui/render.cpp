#include "platform/ui/render.h"

#include "platform/ui/desktop.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/window_internal.h"
#include "platform/ui/window_widget.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace {

QImage Grab(QWidget* widget) {
    QImage image;
    if (widget != nullptr)
        platform::ui::RunOnGui([&] {
            // Not while the GUI thread waits for a window's paint: drawing
            // here would paint that window inside its own paint.
            if (!platform::ui::detail::PaintRunning())
                image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        });
    return image;
}

} // namespace

QImage GrabWindow(CWnd& window) {
    return Grab(window.m_hWnd == nullptr ? nullptr : platform::ui::detail::WindowAccess::Frame(window));
}

QImage GrabScreen() {
    QImage image;
    platform::ui::RunOnGui([&] {
        // A display server's screen holds the windows of every program on it.
        QScreen* screen = QGuiApplication::primaryScreen();
        if (platform::ui::detail::PaintRunning())
            return;
        if (platform::ui::OnDisplayServer() && screen != nullptr)
            image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        else
            image = Grab(platform::ui::Desktop());
    });
    return image;
}

bool RenderToPng(CWnd& window, const std::string& path) {
    const QImage image = GrabWindow(window);
    return !image.isNull() && RenderToPng(image, path);
}

bool RenderScreenToPng(const std::string& path) {
    return RenderToPng(GrabScreen(), path);
}
