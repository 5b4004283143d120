#pragma once

// Input as the device's user gives it: touches and keys as Qt delivers them
// to a window's widget (they pass through the layer's input bridge, as live
// input does, and a press gives the focus as the user's does), and the
// on-screen keypad's posted key strokes.
#include "platform/core/cstring.h"
#include "platform/ui/geometry.h"

#include <QString>
#include <Qt>

#include <memory>

class CWnd;
class QEvent;
class QWidget;

namespace ui_testing {

// Mouse and key events at the window's own widget, in its client coordinates.
class Input {
public:
    explicit Input(CWnd& window);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    // The left button (the stylus) goes down, up, or moves (held or not).
    void Press(int x, int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Release(int x, int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Move(int x, int y, bool buttonDown);
    // Press and release at one point; a double click is two, the second a double-click event.
    void Click(int x, int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void DoubleClick(int x, int y);
    // A key press at the window's widget; `text` is what it types.
    void Key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString());
    // A key press at whatever widget has the focus (an in-place editor).
    void KeyToFocus(int qtKey, const QString& text = QString());

private:
    void Send(QWidget* widget, std::unique_ptr<QEvent> event);
    CWnd& m_window;
    // The last event stays alive so that the next one never shares its address.
    std::unique_ptr<QEvent> m_last;
};

// A touch: press and release at the centre of the window, or at a point of
// its client area on whatever child window lies there.
void Tap(CWnd& window);
void Tap(CWnd& window, POINT clientPoint);
// A touch at a point of the screen, on whatever lies there on top (a
// window's client area, its caption, another window).
void TapScreen(POINT screenPoint);

// A touch at a point of the screen as the user gives one, from a thread
// other than the GUI thread: it arrives some time later, in order with other
// touches, and waits while the GUI thread holds its input. On a display
// server it goes through the server (xdotool), off screen as TapScreen.
void TouchScreen(POINT screenPoint);

// What the on-screen keypad sends its target: each character as a posted
// WM_CHAR, a key as a posted WM_KEYDOWN.
void PostChars(CWnd& target, const CString& text);
void PostKey(CWnd& target, UINT virtualKey);

} // namespace ui_testing
