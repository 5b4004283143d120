// The login against DeviceHost and the simulated instrument as processes:
// the access code that flash_layout laid out ends the device from the
// login, the device brakes wrong passwords on the panel's live link, and no
// file of the run holds a password or code that was typed.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "operator_panel/config_system/login_dialogs.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/device_fixture.h"

namespace {

using panel_testing::PanelDriver;

constexpr const char* kDevicePassword = "Security-E2e-1";
constexpr const char* kAccessCode = "Code-E2e-4711";
constexpr const char* kServiceCode = "Service-E2e-4711";

class SecurityEndToEndTest : public panel_testing::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        setenv("QXCTOC_ADMIN_ACCESS_CODE", kAccessCode, 1);
        setenv("QXCTOC_SERVICE_PASSWORD", kServiceCode, 1);
        StartDevice(kDevicePassword);
        unsetenv("QXCTOC_ADMIN_ACCESS_CODE");
        unsetenv("QXCTOC_SERVICE_PASSWORD");
        ASSERT_TRUE(WaitUntilReady());
    }
    // No file below the root holds the text, as UTF-8 or UTF-16.
    void ExpectNowhere(const std::string& secret) const {
        std::u16string wide(CString(secret.c_str()).Utf16());
        const std::string utf16(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Root())) {
            if (!entry.is_regular_file()) {
                continue;
            }
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path();
            EXPECT_EQ(bytes.find(utf16), std::string::npos) << entry.path();
        }
    }
};

TEST_F(SecurityEndToEndTest, CancelWithTheAccessCodeEndsTheDevice) {
    RunPanel(DeviceArguments(), [&](PanelDriver& panel) {
        auto* login = panel.WaitForWindow<CUserLoginDlg>(kReadySeconds * 1000);
        ASSERT_NE(login, nullptr);
        panel.Click(login, IDCANCEL);
        auto* access = panel.WaitForWindow<CCnfgSysQXAdminLoginDlg>();
        ASSERT_NE(access, nullptr);
        panel.Type(access, CCnfgSysQXAdminLoginDlg::kAccessCode, CString(kAccessCode));
        panel.Click(access, IDOK);
        EXPECT_TRUE(panel.WaitUntil([&] { return panel.Ended(); }, 60000));
    });
    EXPECT_EQ(m_run->WaitHost(60), 0);
    EXPECT_FALSE(RanMainWindow());
    ExpectNowhere(kAccessCode);
    ExpectNowhere(kServiceCode);
}

TEST_F(SecurityEndToEndTest, WrongPasswordsAreBrakedOnTheLiveLinkAndTheRightOneLogsInAfterTheDelay) {
    RunPanel(DeviceArguments(), [&](PanelDriver& panel) {
        std::size_t boxes = 0;
        // Five free attempts, then the device's lock-out text.
        for (int attempt = 0; attempt < 6; ++attempt) {
            ASSERT_TRUE(panel.LogIn(_T("admin"), _T("wrong")));
            ASSERT_TRUE(panel.WaitUntil([&] { return platform::ui::MessageBoxLog().size() > boxes; }, 60000));
            boxes = platform::ui::MessageBoxLog().size();
        }
        EXPECT_NE(platform::ui::MessageBoxLog().back().text.Find(_T("locked out")), -1)
            << platform::ui::MessageBoxLog().back().text.ToUtf8();
        // 30 s of the device's clock pass in 1.5 s; then the right password.
        panel.WaitUntil([] { return false; }, 3000);
        ASSERT_TRUE(panel.LogIn(_T("admin"), CString(kDevicePassword)));
        EXPECT_NE(panel.WaitForMainWindow(60000), nullptr);
    });
    EXPECT_TRUE(RanMainWindow());
    EXPECT_EQ(m_run->StopHost(60), 0);
    ExpectNowhere(kDevicePassword);
}

} // namespace
