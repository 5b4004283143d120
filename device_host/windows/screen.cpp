#include "device_host/windows/screen.h"

#include <atomic>
#include <filesystem>

#include "platform/os/display.h"
#include "platform/os/module.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/draw/bitmap_files.h"

namespace device_screen {
namespace {

std::atomic<bool> g_open{false};

} // namespace

bool Open(const char* moduleName) {
    if (g_open) {
        return true;
    }
    if (!platform::DisplayAvailable()) {
        return false;
    }
    // The templates live in the module: it stays loaded to the end.
    static platform::Module module;
    module = platform::Module::Load(moduleName);
    const auto table = module.GetProc<const DialogTemplate*(std::size_t*)>(QXCTOC_DIALOG_TABLE_SYMBOL);
    if (table == nullptr) {
        return false;
    }
    platform::ui::EnsureApplication();
    platform::ui::AddDialogTemplates(table);
    // The pictures are files named by number in a folder named after the
    // module, beside it.
    platform::ui::SetBitmapResourceFolder(
        (std::filesystem::path(module.FilePath()).parent_path() / moduleName).string());
    g_open = true;
    return true;
}

bool IsOpen() {
    return g_open;
}

} // namespace device_screen
