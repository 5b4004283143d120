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

// True while a message that came from a live Qt event is being handled: the
// default handling then lets that very event through instead of making one.
bool InLiveInput();

// The default handling of a character or a key that a program posted or
// sent: the widget gets it as if typed.
void TypeIntoWidget(QWidget* widget, UINT message, WPARAM wParam);

// The virtual key of a Qt key, 0 for none.
UINT VirtualKeyOf(int qtKey);

} // namespace platform::ui::detail
