/*
 * Keeps the editor's two dialog functions in function-local statics, made on first use, so a
 * setter may run even during static initialisation. Until one is set, its Run function returns a
 * default choice, whose result is IDCANCEL.
 */
#include "operator_panel/editors/sequence/sequence_dialog_hooks.h"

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
    return {};
}

ImportChoice RunImportDialog(int insertPosition) {
    if (Import()) {
        return Import()(insertPosition);
    }
    return {};
}

} // namespace sequence_dialogs
