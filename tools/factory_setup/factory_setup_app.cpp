/*
 * Logs a new session, reconciles the two copies and opens the dialog only on a negative result,
 * which a failed repair gives as well as kNeedsOperator.
 */
#include "tools/factory_setup/factory_setup_app.h"

#include "tools/factory_setup/debug_log.h"
#include "tools/factory_setup/factory_setup_dlg.h"
#include "tools/factory_setup/instrument_id.h"

bool CFactorySetupApp::InitInstance() {
    factory_setup::WriteDebugLog(_T("\n\nNew session for FactorySetup tool"));
    CString error;
    if (factory_setup::ReconcileInstrumentID(CString(), error) >= 0) {
        return false;
    }
    CFactorySetupDlg dialog;
    dialog.DoModal();
    return false;
}
