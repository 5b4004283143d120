// FirstBoot: started by Launchpad from a stick (as INSTALL_Q750.EXE), then
// by itself from the RAM area with "FromRAM -" and its stick path.
#include "platform/os/device_hooks.h"
#include "platform/os/power.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_template.h"
#include "tools/first_boot/update_app.h"
#include "tools/first_boot/update_processes.h"

extern "C" const DialogTemplate* QxctocDialogTable(std::size_t* count);

int main() {
    std::string commandLine;
    GetCommandLineText(commandLine);
    platform::SetRebootHook(&platform::RecordRebootRequest);
    platform::ui::EnsureApplication();
    platform::ui::AddDialogTemplates(&QxctocDialogTable);
    CUpdateApp app(commandLine);
    app.InitInstance();
    return app.ExitInstance();
}
