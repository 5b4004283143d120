// The entry through which the device program reaches its windows once it
// has loaded this library (windows_functions.h).
#include "device_host/windows/device_host_dlg.h"
#include "device_host/windows/screen.h"
#include "device_host/windows/shutdown_progress.h"
#include "device_host/windows/splash_window.h"
#include "device_host/windows/windows_functions.h"
#include "platform/ui/display_loss.h"
#include "platform/ui/message_box.h"

extern "C" const DeviceWindowsFunctions* QxctocDeviceWindows() {
    // Built on the first call and shared by later ones, so callers must not free it. The entries
    // match the fields of DeviceWindowsFunctions by position: a change of order there must be
    // repeated here. Lambdas without captures convert to the plain function pointers.
    static const DeviceWindowsFunctions functions{
        &device_screen::Open,
        &CDeviceSplashWnd::EnableSplashScreen,
        [](UINT bitmapId) { return CDeviceSplashWnd::ShowSplashScreen(bitmapId, nullptr); },
        &CDeviceSplashWnd::HideSplashScreen,
        [](const CString& text) { platform::ui::ShowMessageBox(nullptr, text, nullptr, MB_OK | MB_TOPMOST); },
        [](const std::function<void(const platform::Message&)>& others) {
            CDeviceHostDlg dialog;
            // Blocks until the dialog ends, for example with 1 for the Shutdown button or 2 for
            // Escape.
            return static_cast<int>(dialog.Run(others));
        },
        []() -> void* { return new ShutdownProgress; },
        [](void* progress) { delete static_cast<ShutdownProgress*>(progress); },
        &platform::ui::SetDisplayLostHandler,
    };
    return &functions;
}
