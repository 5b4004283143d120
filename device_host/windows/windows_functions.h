#pragma once

// What the windows library gives the device program: its windows behind
// plain functions, so that the program loads the window layer (and the
// libraries under it) only when there is a display to show them on. This
// header names no window class.
#include <functional>

#include "platform/core/cstring.h"
#include "platform/os/message_queue.h"
#include "platform/os/wintypes.h"

struct DeviceWindowsFunctions {
    // device_screen::Open.
    bool (*open)(const char* textModule);
    // The splash (CDeviceSplashWnd), without a parent.
    void (*enableSplashScreen)(bool enable);
    bool (*showSplashScreen)(UINT bitmapId);
    void (*hideSplashScreen)();
    // A top-most message box with an OK button.
    void (*showMessageBox)(const CString& text);
    // Runs the main dialog (CDeviceHostDlg::Run); its result.
    int (*runMainDialog)(const std::function<void(const platform::Message&)>& others);
    // The shut-down progress window (ShutdownProgress), from the first call
    // until the second, which waits for it to be gone.
    void* (*openProgress)();
    void (*closeProgress)(void* progress);
    // platform::ui::SetDisplayLostHandler.
    void (*setDisplayLostHandler)(std::function<void()> handler);
};

// The library and its exported function that returns the functions.
inline constexpr const char* kDeviceWindowsModule = "device_host_windows";
inline constexpr const char* kDeviceWindowsSymbol = "QxctocDeviceWindows";
