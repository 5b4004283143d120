#include "operator_panel/editors/samples/tests/lims_share.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "operator_panel/shell/ui_communication.h"
#include "platform/os/hosting_settings.h"
#include "platform/os/registry.h"
#include "shared_types/records/system_settings.h"

namespace lims_share {

bool Available() {
    const char* ci = std::getenv("CI");
    return export_test::SmbServer::Installed() || (ci != nullptr && std::string(ci) == "true");
}

bool Start(export_test::SmbServer& server, const std::vector<std::pair<std::string, std::string>>& files,
           std::string& reason) {
    if (!server.Start(reason)) {
        return false;
    }
    const auto folder = server.ShareFolder() / "in";
    std::filesystem::create_directories(folder);
    for (const auto& [name, text] : files) {
        std::ofstream(folder / name, std::ios::binary) << text;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(server.ShareFolder())) {
        std::filesystem::permissions(
            entry.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                              std::filesystem::perms::others_read | std::filesystem::perms::group_exec |
                              std::filesystem::perms::others_exec);
    }
    return true;
}

void UseSharePort(const export_test::SmbServer& server) {
    platform::RegistryKey hosting;
    ASSERT_EQ(0, platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine,
                                               platform::kHostingSettingsKey, hosting));
    ASSERT_EQ(0, hosting.SetDword("SmbPort", static_cast<DWORD>(server.Port())));
}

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
    panel.OnGui([&] {
        CString out1, out2, out3, out4, out5;
        sent = CUICommunication::SendRequest(_T("CORE"), _T("SetLIMSSettingsCnfg"), TOC_DT_CNFG_LIMS_SETTINGS,
                                             CString(), CString(), CString(), CString(), CString(), &settings,
                                             nullptr, result, error, out1, out2, out3, out4, out5);
    });
    ASSERT_EQ(sent, 0);
    ASSERT_EQ(result, 0) << error.ToUtf8();
}

} // namespace lims_share
