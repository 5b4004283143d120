#pragma once

// Turns Qt's input and focus events into window messages before the widget
// sees them: the window's handlers run first, and the widget's own behaviour
// runs only when the message reaches the window's default handling.
#include "platform/ui/handles.h"

#include <QApplication>

class QWidget;

namespace platform::ui::detail {

// The layer's application: it tells the bridge which event is being
// delivered, so that an event going on to the parents is bridged once and a
// new event is never taken for an old one.
class BridgedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

// Installs the bridge on the application; once, on the GUI thread.
void InstallInputBridge();

// The default handling of an edit's character or key message: when the
// message is the one a live key event is being handled as, the widget gets
// that very event now (the event then goes no further) and the answer is
// true; a key that types a character waits for its character message. False
// for a message a program posted or sent, even while a live key is handled.
bool TypeLiveKey(HWND hwnd, UINT message, WPARAM wParam, QWidget* widget);

// The default handling of a character or a key that a program posted or
// sent: the widget gets it as if typed.
void TypeIntoWidget(QWidget* widget, UINT message, WPARAM wParam);

// The virtual key of a Qt key, 0 for none.
UINT VirtualKeyOf(int qtKey);

} // namespace platform::ui::detail
