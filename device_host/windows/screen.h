#pragma once

// The screen of the device program's windows. Without a display the program
// never loads this library (device_windows.h): what its windows would show
// goes to the debug trace, and message boxes to standard error.
namespace device_screen {

// On the main thread, once the texts were loaded from the resource module:
// when there is a display, makes this thread the GUI thread and takes the
// module's dialog templates and pictures. True when windows can be shown.
bool Open(const char* moduleName);

// True once Open found a display.
bool IsOpen();

} // namespace device_screen
