#include "device_host/device_windows.h"

#include <atomic>
#include <cstdio>

#include "device_host/windows/windows_functions.h"
#include "platform/os/display.h"
#include "platform/os/module.h"

namespace device_windows {
namespace {

// Set once the windows are open; read from any thread.
std::atomic<const DeviceWindowsFunctions*> g_functions{nullptr};

const DeviceWindowsFunctions* Functions() {
    return g_functions.load();
}

} // namespace

bool Open(const char* textModule) {
    if (IsOpen()) {
        return true;
    }
    if (!platform::DisplayAvailable()) {
        return false;
    }
    // Loaded to the end of the process, past the static objects' end: its
    // windows may outlive any caller, and what its own objects hold stays
    // in reach of the leak check at exit.
    static auto* const module = new platform::Module;
    *module = platform::Module::Load(kDeviceWindowsModule);
    const auto entry = module->GetProc<const DeviceWindowsFunctions*()>(kDeviceWindowsSymbol);
    if (entry == nullptr) {
        std::fprintf(stderr, "The device's windows could not be loaded: %s\n",
                     platform::Module::LoadError().c_str());
        return false;
    }
    const DeviceWindowsFunctions* functions = entry();
    if (!functions->open(textModule)) {
        return false;
    }
    g_functions = functions;
    return true;
}

bool IsOpen() {
    return Functions() != nullptr;
}

void SetDisplayLostHandler(std::function<void()> handler) {
    if (const DeviceWindowsFunctions* functions = Functions()) {
        functions->setDisplayLostHandler([handler = std::move(handler)] {
            // No window can be shown or closed any more.
            g_functions = nullptr;
            handler();
        });
    }
}

void EnableSplashScreen(bool enable) {
    if (const DeviceWindowsFunctions* functions = Functions()) {
        functions->enableSplashScreen(enable);
    }
}

bool ShowSplashScreen(UINT bitmapId) {
    const DeviceWindowsFunctions* functions = Functions();
    return functions != nullptr && functions->showSplashScreen(bitmapId);
}

void HideSplashScreen() {
    if (const DeviceWindowsFunctions* functions = Functions()) {
        functions->hideSplashScreen();
    }
}

void ShowMessageBox(const CString& text) {
    if (const DeviceWindowsFunctions* functions = Functions()) {
        functions->showMessageBox(text);
    }
}

int RunMainDialog(const std::function<void(const platform::Message&)>& others) {
    const DeviceWindowsFunctions* functions = Functions();
    return functions != nullptr ? functions->runMainDialog(others) : 0;
}

ShutdownProgressWindow::ShutdownProgressWindow() {
    if (const DeviceWindowsFunctions* functions = Functions()) {
        m_window = functions->openProgress();
    }
}

ShutdownProgressWindow::~ShutdownProgressWindow() {
    // Gone with its display, when that went away.
    if (const DeviceWindowsFunctions* functions = Functions(); m_window != nullptr && functions != nullptr) {
        functions->closeProgress(m_window);
    }
}

} // namespace device_windows
