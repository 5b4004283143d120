// DeviceHost: the device program. Ends with 0 after a normal shut-down and
// with 1 when the device could not be started.
#include <filesystem>

#include "device_host/device_host_app.h"
#include "device_host/program/allocator_settings.h"
#include "platform/com/registration.h"
#include "platform/os/signal_watch.h"
// Its windows show on a display when there is one.
#include "platform/ui/gui_sanitizer_defaults.h"

int main() {
    // Before any thread exists, so that only the watcher sees the signals.
    platform::signal_watch::BlockTermination();
    device_host_allocator::Apply();
    // The socket module beside the program is the one the device image
    // registers.
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    platform::RegisterServer((folder / "libsocket_bridge.so").string());
    CDeviceHostApp app;
    app.InitInstance();
    return app.EndProcess(app.ExitInstance());
}
