#include "platform/ui/desktop.h"

#include <QGuiApplication>
#include <QWidget>

namespace platform::ui {

QWidget* Desktop() {
    static QWidget* desktop = [] {
        auto* widget = new QWidget(nullptr, Qt::FramelessWindowHint);
        widget->setFixedSize(kScreenWidth, kScreenHeight);
        widget->move(0, 0);
        widget->setAutoFillBackground(true);
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, QColor(0x00, 0x80, 0x80));
        widget->setPalette(palette);
        widget->show();
        widget->activateWindow();
        return widget;
    }();
    return desktop;
}

bool OnDisplayServer() {
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

} // namespace platform::ui
