#include "operator_panel/editors/sequence/sequence_dialog_hooks.h"

#include <string>

#include "operator_panel/widgets/stand_in_calls.h"
#include "platform/ui/dialog.h"

namespace sequence_dialogs {
namespace {

AddInsertDialog& AddInsert() {
    static AddInsertDialog dialog;
    return dialog;
}

ImportDialog& Import() {
    static ImportDialog dialog;
    return dialog;
}

} // namespace

void SetAddInsertDialog(AddInsertDialog dialog) {
    AddInsert() = std::move(dialog);
}

void SetImportDialog(ImportDialog dialog) {
    Import() = std::move(dialog);
}

AddInsertChoice RunAddInsertDialog(UINT templateId, BOOL insertAllowed) {
    if (AddInsert()) {
        return AddInsert()(templateId, insertAllowed);
    }
    stand_in::Record("CAddInsertSamplesDlg::DoModal " + std::to_string(templateId) + " " +
                     std::to_string(insertAllowed));
    return {};
}

ImportChoice RunImportDialog(int insertPosition) {
    if (Import()) {
        return Import()(insertPosition);
    }
    stand_in::Record("CImportSamplesDlg::DoModal " + std::to_string(insertPosition));
    return {};
}

} // namespace sequence_dialogs
