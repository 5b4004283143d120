// FactorySetup: run by a service engineer in the factory; reads no arguments.
#include "platform/ui/application.h"
#include "platform/ui/dialog_template.h"
#include "tools/factory_setup/factory_setup_app.h"

extern "C" const DialogTemplate* QxctocDialogTable(std::size_t* count);

int main() {
    platform::ui::EnsureApplication();
    platform::ui::AddDialogTemplates(&QxctocDialogTable);
    CFactorySetupApp app;
    app.InitInstance();
    return 0;
}
