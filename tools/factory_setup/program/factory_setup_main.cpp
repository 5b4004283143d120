// FactorySetup: run by a service engineer in the factory; reads no arguments.
#include "platform/ui/application.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/draw/bitmap_files.h"
#include "tools/factory_setup/factory_setup_app.h"
#include "tools/factory_setup/factory_setup_dlg.h"

#include <filesystem>

extern "C" const DialogTemplate* QxctocDialogTable(std::size_t* count);

int main() {
    platform::ui::EnsureApplication();
    // Templates and picture folder have to be set before InitInstance, which may open the dialog.
    platform::ui::AddDialogTemplates(&QxctocDialogTable);
    std::error_code error;
    // Pictures are found beside the executable, whatever the working directory is. If the link
    // cannot be read, the path is empty and the folder name alone remains, relative to the working
    // directory.
    platform::ui::SetBitmapResourceFolder(
        (std::filesystem::read_symlink("/proc/self/exe", error).parent_path() /
         CFactorySetupDlg::kPictureFolder)
            .string());
    CFactorySetupApp app;
    app.InitInstance();
    return 0;
}
