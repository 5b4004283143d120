// Stand-ins for the settings dialogs not built yet: each records
// "Class::DoModal <template>" (stand_in_calls.h) and opens nothing. A
// dialog's opener moves to config_dialog_openers.cpp once it is built.
#include "operator_panel/config_system/pages/config_dialog_openers.h"

#include <string>

#include "operator_panel/widgets/stand_in_calls.h"

namespace config_dialogs {
namespace {
void Record(const char* className, UINT templateId) {
    stand_in::Record(std::string(className) + "::DoModal " + std::to_string(templateId));
}
} // namespace

void OpenSyringePump() {
    Record("CCnfgAdvSyringePumpDlg", 309);
}

} // namespace config_dialogs
