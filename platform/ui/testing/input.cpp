#include "platform/ui/testing/input.h"

#include "platform/ui/desktop.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/modal_windows.h"
#include "platform/ui/testing/x_input.h"
#include "platform/ui/wnd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace ui_testing {

namespace {

// What Qt does for a press of the user's (a spontaneous event) and not for
// one sent: the first enabled widget under the point, from the one pressed
// outwards within its window, that takes the focus by a click gets it.
void FocusAsAPressDoes(QWidget* pressed, QPoint at) {
    // A window that a modal window holds takes no press.
    if (!platform::ui::detail::TakesInput(pressed))
        return;
    for (QWidget* widget = pressed; widget != nullptr; widget = widget->parentWidget()) {
        if (widget->isEnabled() && widget->rect().contains(at) &&
            (widget->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
            widget->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (widget->isWindow())
            return;
        at += widget->pos();
    }
}

} // namespace

Input::Input(CWnd& window) : m_window(window) {}

Input::~Input() = default;

void Input::Send(QWidget* widget, std::unique_ptr<QEvent> event) {
    QApplication::sendEvent(widget, event.get());
    m_last = std::move(event);
}

void Input::Press(int x, int y, Qt::KeyboardModifiers modifiers) {
    const QPointF at(x, y);
    FocusAsAPressDoes(m_window.Widget(), QPoint(x, y));
    Send(m_window.Widget(), std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, at, at, Qt::LeftButton,
                                                          Qt::LeftButton, modifiers));
}

void Input::Release(int x, int y, Qt::KeyboardModifiers modifiers) {
    const QPointF at(x, y);
    Send(m_window.Widget(), std::make_unique<QMouseEvent>(QEvent::MouseButtonRelease, at, at, Qt::LeftButton,
                                                          Qt::NoButton, modifiers));
}

void Input::Move(int x, int y, bool buttonDown) {
    const QPointF at(x, y);
    Send(m_window.Widget(),
         std::make_unique<QMouseEvent>(QEvent::MouseMove, at, at, Qt::NoButton,
                                       buttonDown ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
}

void Input::Click(int x, int y, Qt::KeyboardModifiers modifiers) {
    Press(x, y, modifiers);
    Release(x, y, modifiers);
}

void Input::DoubleClick(int x, int y) {
    Click(x, y);
    const QPointF at(x, y);
    Send(m_window.Widget(), std::make_unique<QMouseEvent>(QEvent::MouseButtonDblClick, at, at, Qt::LeftButton,
                                                          Qt::LeftButton, Qt::NoModifier));
    Release(x, y);
}

void Input::Key(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
    Send(m_window.Widget(), std::make_unique<QKeyEvent>(QEvent::KeyPress, qtKey, modifiers, text));
}

void Input::KeyToFocus(int qtKey, const QString& text) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    Send(focus, std::make_unique<QKeyEvent>(QEvent::KeyPress, qtKey, Qt::NoModifier, text));
}

void Tap(CWnd& window) {
    CRect client;
    window.GetClientRect(&client);
    Tap(window, client.CenterPoint());
}

namespace {

void PressAndRelease(QWidget* target, const QPointF& at) {
    const QPointF global = target->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    FocusAsAPressDoes(target, at.toPoint());
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

} // namespace

void Tap(CWnd& window, POINT clientPoint) {
    QWidget* client = window.Widget();
    ASSERT_NE(client, nullptr);
    const QPoint point(clientPoint.x, clientPoint.y);
    QWidget* target = client->childAt(point);
    if (target == nullptr)
        target = client;
    PressAndRelease(target, target->mapFrom(client, point));
}

void TapScreen(POINT screenPoint) {
    const QPoint point(screenPoint.x, screenPoint.y);
    QWidget* target = QApplication::widgetAt(point);
    ASSERT_NE(target, nullptr) << "nothing at " << point.x() << "," << point.y();
    PressAndRelease(target, target->mapFromGlobal(QPointF(point)));
}

namespace {

// As the server brings a touch: held back while the GUI thread holds its
// input, then delivered (a tap that opens a modal dialog returns only when
// the dialog has ended).
void DeliverTouch(POINT screenPoint) {
    if (platform::ui::MessagesHeld())
        QTimer::singleShot(1, QCoreApplication::instance(), [screenPoint] { DeliverTouch(screenPoint); });
    else
        TapScreen(screenPoint);
}

} // namespace

void TouchScreen(POINT screenPoint) {
    if (platform::ui::OnDisplayServer()) {
        // The server takes the move and the click in order (a move waited
        // for would wait for good when the pointer is there already).
        CommandOutput("xdotool mousemove " + std::to_string(screenPoint.x) + " " +
                      std::to_string(screenPoint.y) + " click 1");
    } else {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [screenPoint] { DeliverTouch(screenPoint); }, Qt::QueuedConnection);
    }
}

void PostChars(CWnd& target, const CString& text) {
    for (const char16_t unit : text.Utf16())
        target.PostMessage(WM_CHAR, unit, 1);
}

void PostKey(CWnd& target, UINT virtualKey) {
    target.PostMessage(WM_KEYDOWN, virtualKey, 1);
}

} // namespace ui_testing
