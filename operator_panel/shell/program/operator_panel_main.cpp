// OperatorPanel: the panel program DeviceHost starts ("h:Device -S -PC<port>
// -PL<port>"). Ends with 0, also when its display goes away under it; with 1
// when it has no display to start on.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "operator_panel/editors/samples/sample_dialogs.h"
#include "operator_panel/shell/operator_panel_app.h"
#include "platform/com/registration.h"
#include "platform/os/display.h"
#include "platform/os/host_file.h"
#include "platform/os/host_path.h"
#include "platform/os/power.h"
#include "platform/os/signal_watch.h"
#include "platform/ui/application.h"
#include "platform/ui/display_loss.h"
#include "platform/ui/gui_sanitizer_defaults.h"
#include "platform/ui/message_box.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// The device's power requests end the panel as the power going would; the
// request is left in the root's file "power_request" for scripts/run.
[[noreturn]] void PowerOff(const char* request) {
    platform::WriteHostFile(platform::HostPath::Root() + "/power_request", std::string(request) + "\n");
    std::fflush(nullptr);
    std::_Exit(0);
}

int Shutdown(int) {
    PowerOff("shutdown");
}

int Reboot() {
    PowerOff("reboot");
}

} // namespace

int main(int argc, char** argv) {
    // Before any thread exists, so that only the watcher sees the signals.
    platform::signal_watch::BlockTermination();
    if (!platform::DisplayAvailable()) {
        std::fprintf(stderr, "OperatorPanel needs a display ($DISPLAY or $QT_QPA_PLATFORM)\n");
        return 1;
    }
    // The modules beside the program are the ones the device image registers.
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    platform::RegisterServer((folder / "libsocket_bridge.so").string());
    platform::RegisterServer((folder / "libgrid.so").string());
    TOCGenUtil::SetSuspendFunctionPtr(&Shutdown);
    platform::SetRebootHook(&Reboot);
    // SIGTERM and SIGINT end the panel at once, without asking the device to
    // shut down: the panel keeps nothing that could be lost.
    platform::signal_watch::Start([] {
        std::fflush(nullptr);
        std::_Exit(0);
    });
    platform::ui::EnsureApplication();
    // Every box's text also goes to the debug output, as DeviceHost's do: a
    // device without a screen still tells why it stopped.
    platform::ui::SetMessageBoxEcho([](const platform::ui::MessageBoxRecord& box) {
        std::fprintf(stderr, "%s\n", box.text.ToUtf8().c_str());
        std::fflush(stderr);
    });
    RegisterSampleDialogs();
    COperatorPanelApp app(std::vector<std::string>(argv + 1, argv + argc));
    // Without its display the panel ends its session as its exit does (the
    // life line, the device links and their threads end), and then at once:
    // the windows and Qt's own objects went with the display, so no exit
    // handler may run.
    bool exiting = false;
    platform::ui::SetDisplayLostHandler([&app, &exiting] {
        std::fprintf(stderr, "OperatorPanel: the display went away; the panel ends.\n");
        // An exit already under way was waiting on the windows: it is over.
        const int result = exiting ? 0 : app.ExitInstance();
        platform::signal_watch::Stop();
        std::fflush(nullptr);
        std::_Exit(result);
    });
    app.InitInstance();
    exiting = true;
    const int result = app.ExitInstance();
    platform::signal_watch::Stop();
    return result;
}
