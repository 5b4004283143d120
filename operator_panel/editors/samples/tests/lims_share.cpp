/*
 * Fills a settings record with the import enabled, the share folder and the login of the test SMB
 * server, and sends it to the device as a request from the GUI thread.
 */
#include "operator_panel/editors/samples/tests/lims_share.h"

#include <gtest/gtest.h>

#include "operator_panel/shell/ui_communication.h"
#include "shared_types/records/system_settings.h"

namespace lims_share {

void SetImportSettings(panel_testing::PanelDriver& panel) {
    CTOCCnfgLIMSSettings settings;
    CTOCCnfgLIMSSettings::Initialize(settings);
    settings.bEnableLIMSImport = 1;
    settings.strLIMSImportDir = _T("\\\\127.0.0.1\\lims\\in");
    settings.strLIMSUserName = CString(export_test::SmbServer::kUser);
    settings.strLIMSPassword = CString(export_test::SmbServer::kPassword);
    int result = -1;
    int sent = -1;
    CString error;
    // The lambda writes to locals by reference, so it has to be finished before the checks below
    // read them.
    panel.OnGui([&] {
        CString out1, out2, out3, out4, out5;
        sent = CUICommunication::SendRequest(_T("CORE"), _T("SetLIMSSettingsCnfg"), TOC_DT_CNFG_LIMS_SETTINGS,
                                             CString(), CString(), CString(), CString(), CString(), &settings,
                                             nullptr, result, error, out1, out2, out3, out4, out5);
    });
    // Both values start at -1, so a request that never ran fails too. A failed ASSERT leaves only
    // this helper, not the calling test.
    ASSERT_EQ(sent, 0);
    ASSERT_EQ(result, 0) << error.ToUtf8();
}

} // namespace lims_share
