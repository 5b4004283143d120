#pragma once

// DeviceHost's main dialog: without a display the main thread's message
// loop, with one a window of the main thread (windows/device_host_dlg.h).
// Other threads reach it only through these calls, as messages posted to
// the main thread.
#include <functional>

#include "platform/os/message_queue.h"
#include "platform/os/wintypes.h"

namespace main_dialog {

// Messages of the main dialog.
inline constexpr UINT kWriteDebugText = 0x404;
inline constexpr UINT kUpdateInstrumentId = 0x405;
// Ends the dialog; wParam the dialog's result.
inline constexpr UINT kEndDialog = 0x0400 + 0x1F0;

// Where the dialog's messages go: the main thread's queue while the dialog
// runs, or a test's own sink. Null: the dialog is not running. A sink set
// takes the end asked while there was none at once; null drops it.
using Sink = std::function<void(UINT message, WPARAM wParam)>;
void SetSink(Sink sink);

// Posts to the dialog; false when it does not run.
bool Post(UINT message, WPARAM wParam = 0);
// Ends the dialog with that result (1 after a shut-down request); asked
// before the dialog runs, the first such end waits for it and ends it as it
// starts.
void End(int result);

} // namespace main_dialog
