#include "platform/ui/desktop.h"

#include "platform/ui/modal_windows.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstring>
#include <vector>

namespace platform::ui {
namespace {

constexpr const char* kTopmostProperty = "qxctocTopmost";
// The desktop's colour, as the pixel of the server's 24-bit screen.
constexpr std::uint32_t kDesktopPixel = 0x008080;

xcb_connection_t* Connection() {
    const auto* x11 = qApp == nullptr ? nullptr : qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 == nullptr ? nullptr : x11->connection();
}

xcb_window_t Root(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply == nullptr ? static_cast<xcb_atom_t>(XCB_ATOM_NONE) : reply->atom;
    std::free(reply);
    return atom;
}

// The marks of the screen's windows: which are topmost, and whether the
// desktop was drawn.
xcb_atom_t TopmostAtom(xcb_connection_t* connection) {
    static const xcb_atom_t atom = Atom(connection, "_QXCTOC_TOPMOST");
    return atom;
}

bool HasMark(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t atom) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    const bool marked = reply != nullptr && xcb_get_property_value_length(reply) == 4 &&
                        *static_cast<const std::uint32_t*>(xcb_get_property_value(reply)) != 0;
    std::free(reply);
    return marked;
}

void Mark(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t atom, bool on) {
    const std::uint32_t value = on ? 1 : 0;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom, XCB_ATOM_CARDINAL, 32, 1, &value);
}

// The first program on the screen gives it the desktop's background.
void DrawDesktopOnce(xcb_connection_t* connection) {
    const xcb_window_t root = Root(connection);
    const xcb_atom_t drawn = Atom(connection, "_QXCTOC_DESKTOP");
    if (HasMark(connection, root, drawn))
        return;
    xcb_change_window_attributes(connection, root, XCB_CW_BACK_PIXEL, &kDesktopPixel);
    xcb_clear_area(connection, 0, root, 0, 0, 0, 0);
    Mark(connection, root, drawn, true);
    xcb_flush(connection);
}

// The topmost windows shown on the screen, bottom first.
std::vector<xcb_window_t> ScreenTopmostWindows(xcb_connection_t* connection) {
    std::vector<xcb_window_t> topmost;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, Root(connection)), nullptr);
    if (tree == nullptr)
        return topmost;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, children[i]), nullptr);
        const bool shown = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (shown && HasMark(connection, children[i], TopmostAtom(connection)))
            topmost.push_back(children[i]);
    }
    std::free(tree);
    return topmost;
}

// The desktop's palette, which the windows on it inherit (their controls'
// outlines take their shade from it), off screen and on a display server alike.
QPalette DesktopPalette() {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, QColor(0x00, 0x80, 0x80));
    return palette;
}

} // namespace

QWidget* Desktop() {
    static QWidget* desktop = [] {
        auto* widget = new QWidget(nullptr, Qt::FramelessWindowHint);
        widget->setFixedSize(kScreenWidth, kScreenHeight);
        widget->move(0, 0);
        widget->setAutoFillBackground(true);
        widget->setPalette(DesktopPalette());
        widget->show();
        widget->activateWindow();
        return widget;
    }();
    return desktop;
}

bool OnDisplayServer() {
    return QApplication::platformName() == QStringLiteral("xcb");
}

namespace detail {

QWidget* TopLevelParent() {
    if (!OnDisplayServer())
        return Desktop();
    static const bool drawn = [] {
        if (xcb_connection_t* connection = Connection())
            DrawDesktopOnce(connection);
        return true;
    }();
    (void)drawn;
    return nullptr;
}

void MakeScreenWindow(QWidget* frame, bool activates) {
    if (frame->parentWidget() != nullptr)
        return;
    frame->setWindowFlags(Qt::Window | Qt::FramelessWindowHint |
                          (activates ? Qt::WindowFlags() : Qt::WindowDoesNotAcceptFocus));
    frame->setAttribute(Qt::WA_ShowWithoutActivating, !activates);
    frame->setPalette(DesktopPalette());
}

void SetTopmost(QWidget* frame, bool topmost) {
    frame->setProperty(kTopmostProperty, topmost);
    if (xcb_connection_t* connection = frame->parentWidget() == nullptr ? Connection() : nullptr) {
        Mark(connection, static_cast<xcb_window_t>(frame->winId()), TopmostAtom(connection), topmost);
        xcb_flush(connection);
    }
}

bool IsTopmost(const QWidget* frame) {
    return frame->property(kTopmostProperty).toBool();
}

const QWidget* ScreenWindowOf(const QWidget* widget) {
    const QWidget* desktop = OnDisplayServer() ? nullptr : Desktop();
    while (widget != nullptr && widget->parentWidget() != desktop)
        widget = widget->parentWidget();
    return widget;
}

void RestackTopLevels(QWidget* raised, bool activate) {
    if (raised != nullptr) {
        // Qt sends a hidden window's new place only when it shows, but the
        // server answers a raise with the place it has, and that answer would
        // replace the new one: the place goes first.
        if (!raised->isVisible() && raised->windowHandle() != nullptr)
            raised->windowHandle()->setGeometry(raised->geometry());
        raised->raise();
        RaiseModalWindowsOver(raised);
    }
    if (!OnDisplayServer()) {
        // A copy: each raise moves its window to the end of the children.
        const QObjectList stacked = Desktop()->children();
        for (QObject* child : stacked) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget != nullptr && IsTopmost(widget))
                widget->raise();
        }
        return;
    }
    if (raised != nullptr && activate && !raised->testAttribute(Qt::WA_ShowWithoutActivating))
        raised->activateWindow();
    xcb_connection_t* connection = Connection();
    if (connection == nullptr)
        return;
    // Topmost windows of every program stay above the others.
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    for (const xcb_window_t window : ScreenTopmostWindows(connection))
        xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(connection);
}

} // namespace detail
} // namespace platform::ui
