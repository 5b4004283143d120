/*
 * Opens each diagnostic test as a modal dialog.
 */
#include "operator_panel/maintenance/diagnostics/maint_diag_tests_dlg.h"

#include "operator_panel/maintenance/diagnostics/maint_leak_test_dlg.h"
#include "operator_panel/maintenance/diagnostics/maint_self_test_dlg.h"

BEGIN_MESSAGE_MAP(CMaintDiagTestsDlg, CGreyDialog)
ON_BN_CLICKED(1093, OnLeakTest)
ON_BN_CLICKED(1094, OnSelfTest)
END_MESSAGE_MAP()

void CMaintDiagTestsDlg::OnLeakTest() {
    CMaintLeakTestDlg(this).DoModal();
}

void CMaintDiagTestsDlg::OnSelfTest() {
    CMaintSelfTestDlg page;
    // Declared after the page, the guard is destroyed before it, so it does not outlive the dialog
    // whose address it was given.
    const CMaintSlotGuard slot(CMaintPage::ms_pSelfTestDlg, &page);
    page.DoModal();
}
