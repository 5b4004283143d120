// DeviceHost: the device program. Ends with 0 after a normal shut-down and
// with 1 when the device could not be started.
#include <malloc.h>

#include <filesystem>

#include "device_host/device_host_app.h"
#include "platform/com/registration.h"
#include "platform/os/signal_watch.h"
// Its windows show on a display when there is one.
#include "platform/ui/gui_sanitizer_defaults.h"

namespace {
constexpr int kMemoryArenas = 4;
// Blocks from this size on are taken from the system and given back when freed.
constexpr int kLargeBlockBytes = 1024 * 1024;
} // namespace

int main() {
    // Before any thread exists, so that only the watcher sees the signals.
    platform::signal_watch::BlockTermination();
    // The dispatcher serves one request at a time, so a client's handler
    // thread gains little from a memory arena of its own; each arena would
    // keep what its thread freed long after the client has gone.
    mallopt(M_ARENA_MAX, kMemoryArenas);
    // A large request and its copies go back to the system once served, so
    // the memory of requests served at once does not stay with the handler
    // threads that served them (the allocator would otherwise keep such
    // blocks once it has seen one freed).
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
    // The socket module beside the program is the one the device image
    // registers.
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    platform::RegisterServer((folder / "libsocket_bridge.so").string());
    CDeviceHostApp app;
    app.InitInstance();
    return app.EndProcess(app.ExitInstance());
}
