#pragma once

// The device program's own windows on the device's screen. Without a display
// the program shows none: what its windows would show goes to the debug
// trace (and message boxes to standard error), as its callers already do.
namespace device_windows {

// On the main thread, once the texts were loaded from the resource module:
// when there is a display, makes this thread the GUI thread and takes the
// module's dialog templates and pictures. True when windows can be shown.
bool Open(const char* moduleName);

// True once Open found a display.
bool IsOpen();

} // namespace device_windows
