#pragma once

// The device program's own windows on the device's screen: the splash, the
// main dialog, the shut-down progress window and message boxes. They live in
// a library of their own (windows/), loaded by Open only when there is a
// display: without one the program shows none and never loads the window
// layer; what its windows would show goes to the debug trace (and message
// boxes to standard error), as its callers already do.
#include <functional>

#include "platform/core/cstring.h"
#include "platform/os/message_queue.h"
#include "platform/os/wintypes.h"

namespace device_windows {

// On the main thread, once the texts were loaded from the resource module:
// when there is a display, loads the windows and gives them the module's
// dialog templates and pictures. True when windows can be shown.
bool Open(const char* textModule);

// True once Open found a display (and until it went away).
bool IsOpen();

// When the display goes away (its server ended): the windows are closed for
// good, then `handler` runs on the main thread, waits there being plain from
// then on; it must end the process without returning.
void SetDisplayLostHandler(std::function<void()> handler);

// The splash picture while the device starts (main thread); nothing without
// a display.
void EnableSplashScreen(bool enable);
bool ShowSplashScreen(UINT bitmapId);
void HideSplashScreen();

// A top-most message box (when the windows are open).
void ShowMessageBox(const CString& text);

// Runs the main dialog (when the windows are open): messages posted to the
// main thread meanwhile that are not the dialog's own go to `others`. Its
// result.
int RunMainDialog(const std::function<void(const platform::Message&)>& others);

// The shut-down progress window for the life of this object; its end waits
// for the window to be gone. Without a display there is none.
class ShutdownProgressWindow {
public:
    ShutdownProgressWindow();
    ~ShutdownProgressWindow();
    ShutdownProgressWindow(const ShutdownProgressWindow&) = delete;
    ShutdownProgressWindow& operator=(const ShutdownProgressWindow&) = delete;

private:
    void* m_window = nullptr;
};

} // namespace device_windows
