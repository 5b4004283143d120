#pragma once

// The one Qt application of a process. The thread that first calls
// EnsureApplication becomes the GUI thread: every widget lives there.
#include "platform/os/wintypes.h"

namespace platform::ui {

// Makes the application if there is none (with the program's name as its only
// argument) and returns the GUI thread's id.
DWORD EnsureApplication();

// The GUI thread's id, 0 before EnsureApplication.
DWORD GuiThreadId();
bool IsGuiThread();

} // namespace platform::ui
