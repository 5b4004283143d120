/*
 * Tells from the session state whether the solids module is the sample introduction in use, and
 * fetches its settings record from CORE with a request.
 */
#include "operator_panel/monitor/solids_in_use.h"

#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "shared_types/records/sample_intro_settings.h"

bool IsSolidsInUse() {
    return IsSolidsModuleInstalled() && GetGlobalStatus().GetSampleIntroInUse() == SI_SOLIDS;
}

int FetchSolidsSettings(CTOCCnfgSolids& settings) {
    // Received into a local record, so that `settings` is assigned only once the request's return
    // value and `result` are both 0.
    CTOCCnfgSolids received;
    int result = 0;
    CString error, out1, out2, out3, out4, out5;
    if (CUICommunication::SendRequest(_T("CORE"), _T("GetSolidsCnfg"), 0, CString(), CString(), CString(),
                                      CString(), CString(), nullptr, &received, result, error, out1, out2,
                                      out3, out4, out5) != 0 ||
        result != 0)
        return -1;
    settings = received;
    return 0;
}
