/*
 * Takes one factor out of the settings record that a local database request fills, and closes the
 * busy window before judging the answer.
 */
#include "operator_panel/shell/rw_weighting.h"

#include <cmath>

#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/ui_communication.h"
#include "shared_types/records/detection_settings.h"

float FetchReagentWaterWeightingFactor() {
    CTOCCnfgRWRBSettings settings;
    int result = 0;
    CString error, out1, out2, out3, out4, out5;
    ShowBusyDialogDefault();
    const int sent = CUICommunication::SendRequest(
        _T("LOCALDB"), _T("GetRWRBSettings"), /* CTOCCnfgRWRBSettings */ 68, CString(), CString(), CString(),
        CString(), CString(), nullptr, &settings, result, error, out1, out2, out3, out4, out5);
    HideBusyDialog();
    // The fallback comes from a freshly built record, since `settings` cannot be relied on after a
    // failed request.
    if (sent != 0 || result != 0 || !std::isfinite(settings.fReagentWaterWeightingFactor))
        return CTOCCnfgRWRBSettings().fReagentWaterWeightingFactor;
    return settings.fReagentWaterWeightingFactor;
}
