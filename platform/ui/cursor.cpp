/*
 * Keeps one current cursor for the program and applies its shape to the window whose mouse message
 * is handled or which holds the capture. SetMouseWindow names that window beforehand; SetCursor
 * then stores the handle, sets the widget's shape and marks the widget with a property.
 * RestoreWidgetCursor takes the shape away again only from a marked widget, and CWaitCursor uses
 * both to bracket a long action.
 */
#include "platform/ui/cursor.h"

#include "platform/ui/gui_thread.h"
#include "platform/ui/wnd.h"

#include <QCursor>
#include <QWidget>

#include <cstdint>

namespace {

// GUI thread only.
HCURSOR g_cursor = nullptr;
HWND g_mouseWindow = nullptr;
POINT g_messagePos{0, 0};
// Marks a widget whose shape SetCursor gave it.
constexpr char kCursorSetProperty[] = "qxctoc_cursor_set";

struct Shape {
    UINT id;
    Qt::CursorShape shape;
};
constexpr Shape kShapes[] = {
    {IDC_ARROW, Qt::ArrowCursor},    {IDC_IBEAM, Qt::IBeamCursor},    {IDC_WAIT, Qt::WaitCursor},
    {IDC_SIZEWE, Qt::SizeHorCursor}, {IDC_SIZENS, Qt::SizeVerCursor},
};

// The handle is the id itself, as LoadCursor casts it. Null gives id 0, which is not in the table,
// so the pointer is hidden.
Qt::CursorShape ShapeOf(HCURSOR cursor) {
    const auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(cursor));
    for (const Shape& shape : kShapes)
        if (shape.id == id)
            return shape.shape;
    return Qt::BlankCursor;
}

QWidget* WidgetOf(HWND hwnd) {
    CWnd* window = hwnd == nullptr ? nullptr : CWnd::FromHandle(hwnd);
    return window == nullptr ? nullptr : window->Widget();
}

// The window whose shape SetCursor sets.
HWND CursorTarget() {
    CWnd* capture = CWnd::GetCapture();
    return capture != nullptr ? capture->m_hWnd : g_mouseWindow;
}

} // namespace

HCURSOR LoadCursor(std::nullptr_t, UINT id) {
    for (const Shape& shape : kShapes)
        if (shape.id == id)
            return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(id));
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR previous = g_cursor;
    g_cursor = cursor;
    const HWND target = CursorTarget();
    platform::ui::RunOnGui([&] {
        if (QWidget* widget = WidgetOf(target)) {
            widget->setCursor(QCursor(ShapeOf(cursor)));
            widget->setProperty(kCursorSetProperty, true);
        }
    });
    return previous;
}

// Both members are read before SetCursor replaces g_cursor, so the destructor knows the earlier
// cursor and the window that got the wait shape.
CWaitCursor::CWaitCursor() : m_previous(GetCursor()), m_window(CursorTarget()) {
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
}

CWaitCursor::~CWaitCursor() {
    if (m_previous != nullptr) {
        SetCursor(m_previous);
        return;
    }
    g_cursor = nullptr;
    platform::ui::RunOnGui([&] { platform::ui::detail::RestoreWidgetCursor(m_window); });
}

HCURSOR GetCursor() {
    return g_cursor;
}

DWORD GetMessagePos() {
    // The mask keeps a negative coordinate inside its own word: x = -1, y = 2 gives 0x0002FFFF.
    return (static_cast<DWORD>(g_messagePos.x) & 0xFFFF) |
           ((static_cast<DWORD>(g_messagePos.y) & 0xFFFF) << 16);
}

void platform::ui::detail::SetMouseWindow(HWND hwnd) {
    g_mouseWindow = hwnd;
}

void platform::ui::detail::SetMessagePos(POINT screen) {
    g_messagePos = screen;
}

void platform::ui::detail::RestoreWidgetCursor(HWND hwnd) {
    g_cursor = nullptr;
    QWidget* widget = WidgetOf(hwnd);
    // A widget without the mark keeps its cursor, since that shape did not come from SetCursor.
    if (widget == nullptr || !widget->property(kCursorSetProperty).toBool())
        return;
    widget->unsetCursor();
    widget->setProperty(kCursorSetProperty, false);
}
