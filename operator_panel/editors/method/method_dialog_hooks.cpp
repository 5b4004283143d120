/*
 * Keeps one replaceable function for each of two dialogs and runs it on the caller's method,
 * falling back to a cancel result or to the built-in calibration dialog when none is set.
 */
#include "operator_panel/editors/method/method_dialog_hooks.h"

#include "operator_panel/editors/calibration/method_calib_dlg.h"
#include "platform/ui/dialog.h"

namespace method_dialogs {
namespace {

TimesDialog& Times() {
    static TimesDialog dialog;
    return dialog;
}

// Created on first use, so setting it during another file's static initialization works too.
CalibrationDialog& Calibration() {
    static CalibrationDialog dialog;
    return dialog;
}

} // namespace

void SetTimesDialog(TimesDialog dialog) {
    Times() = std::move(dialog);
}

void SetCalibrationDialog(CalibrationDialog dialog) {
    Calibration() = std::move(dialog);
}

INT_PTR RunTimesDialog(UINT templateId, TOCMethodStruct& method) {
    if (Times()) {
        return Times()(templateId, method);
    }
    return IDCANCEL;
}

INT_PTR RunCalibrationDialog(UINT templateId, TOCMethodStruct& method, BOOL& pagesChanged) {
    // Cleared first, so a replacement that leaves the flag alone reports no change.
    pagesChanged = FALSE;
    if (Calibration()) {
        return Calibration()(templateId, method, pagesChanged);
    }
    CEditorMthCalibDlg dialog(templateId, &method);
    const INT_PTR result = dialog.DoModal();
    pagesChanged = dialog.IsCalibrationChanged();
    return result;
}

} // namespace method_dialogs
