#pragma once

// The dialogs that the method editor opens on its method and that are built
// with other screens: the react/detect times dialog and the calibration
// dialog. Each runs modally on the method and returns its DoModal result;
// a test may set its own. By default the calibration dialog is the real one;
// the program sets the times dialog at its start (sample_dialogs.h). A
// dialog not set counts as cancelled, so the method stays as it was.
#include <functional>

#include "platform/ui/handles.h"

class TOCMethodStruct;

namespace method_dialogs {

using TimesDialog = std::function<INT_PTR(UINT templateId, TOCMethodStruct& method)>;
// `pagesChanged` receives the dialog's flag of changed calibration pages.
using CalibrationDialog =
    std::function<INT_PTR(UINT templateId, TOCMethodStruct& method, BOOL& pagesChanged)>;

void SetTimesDialog(TimesDialog dialog);
void SetCalibrationDialog(CalibrationDialog dialog);

INT_PTR RunTimesDialog(UINT templateId, TOCMethodStruct& method);
INT_PTR RunCalibrationDialog(UINT templateId, TOCMethodStruct& method, BOOL& pagesChanged);

} // namespace method_dialogs
