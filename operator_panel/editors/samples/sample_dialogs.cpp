/*
 * Opens the sample dialogs for the monitor, the sequence editor and the method editor, and
 * registers the functions that do so. The dialogs live only inside these functions, so what the
 * operator entered is copied into plain choice structures before they return. The screens thus
 * work with values and need not know the dialog classes.
 */
#include "operator_panel/editors/samples/sample_dialogs.h"

#include "operator_panel/editors/method/method_dialog_hooks.h"
#include "operator_panel/editors/samples/add_insert_samples_dlg.h"
#include "operator_panel/editors/samples/import_samples_dlg.h"
#include "operator_panel/editors/samples/react_detect_times_dlg.h"
#include "operator_panel/editors/sequence/sequence_dialog_hooks.h"
#include "operator_panel/monitor/add_samples_choice.h"

namespace {

std::optional<AddSamplesChoice> RunAddSamples(UINT templateId, CWnd* parent) {
    CAddInsertSamplesDlg dialog(templateId, parent);
    dialog.SetMonitorMode(TRUE);
    // Anything but OK gives no choice at all, which the caller can tell from a choice with default
    // values.
    if (dialog.DoModal() != IDOK) {
        return std::nullopt;
    }
    AddSamplesChoice choice;
    choice.sampleCount = dialog.m_nSamples;
    choice.incrementStart = dialog.m_nStartValue;
    choice.increment = dialog.m_bUseIncrementer;
    choice.sampleId = dialog.m_strSampleId;
    choice.sampleType = dialog.m_nSampleType;
    choice.priority = dialog.m_nPriority;
    choice.vial = dialog.m_nVial;
    choice.replicates = dialog.m_nReplicates;
    // A mass only for a solids method.
    choice.sampleMassMg = dialog.IsPrimarySolids() ? dialog.m_dMass : -1000.0;
    choice.method = dialog.m_strPrimary;
    choice.alternateMethod1 = dialog.m_strAlternate1;
    choice.alternateMethod2 = dialog.m_strAlternate2;
    choice.comment = dialog.m_strComments;
    choice.customerId = dialog.m_strCode;
    return choice;
}

sequence_dialogs::AddInsertChoice RunAddInsert(UINT templateId, BOOL insertAllowed) {
    CAddInsertSamplesDlg dialog(templateId);
    dialog.SetInsertAllowed(insertAllowed);
    sequence_dialogs::AddInsertChoice choice;
    choice.result = dialog.DoModal();
    // After another result the rows stay empty and only the result is meaningful.
    if (choice.result == IDOK) {
        dialog.GetSequenceRows(choice.samples);
        choice.append = dialog.IsAppendSelected();
        choice.massEntered = dialog.IsMassChanged();
        choice.solidsStandard = dialog.IsSolidsStandard();
    }
    return choice;
}

sequence_dialogs::ImportChoice RunImport(int insertPosition) {
    CImportSamplesDlg dialog;
    dialog.SetSelectedRow(insertPosition);
    sequence_dialogs::ImportChoice choice;
    choice.result = dialog.DoModal();
    if (choice.result == IDOK) {
        choice.fileName = dialog.GetFileName();
        choice.append = dialog.IsAppendSelected();
        // The import runs on the closed dialog, which still holds the method list it loaded at
        // opening. Without a file name nothing is read, and rows and error stay as they were made.
        if (!choice.fileName.IsEmpty()) {
            choice.readResult = dialog.ImportSamples(choice.fileName, choice.rows, choice.error);
        }
    }
    return choice;
}

} // namespace

void RegisterSampleDialogs() {
    SetAddSamplesDialog(&RunAddSamples);
    sequence_dialogs::SetAddInsertDialog(&RunAddInsert);
    sequence_dialogs::SetImportDialog(&RunImport);
    // The dialog works on the caller's method itself, so after IDOK the new times are already in
    // it.
    method_dialogs::SetTimesDialog([](UINT templateId, TOCMethodStruct& method) {
        return CEditorMthRDTimesDlg(templateId, &method).DoModal();
    });
}
