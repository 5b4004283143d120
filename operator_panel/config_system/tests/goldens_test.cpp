// The security dialogs as the operator sees them, pixel for pixel.
#include <QGuiApplication>
#include <QImage>

#include "operator_panel/config_system/login_dialogs.h"
#include "operator_panel/config_system/password_prompt.h"
#include "operator_panel/config_system/tests/security_fixture.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"

namespace {

using security_testing::PanelDriver;

const ui_testing::GoldenFolder kGoldens(SECURITY_GOLDEN_DIR);

class SecurityGoldensTest : public security_testing::SecurityFixture {
protected:
    void SetUp() override {
        SecurityFixture::SetUp();
        if (QGuiApplication::platformName() != QStringLiteral("offscreen")) {
            GTEST_SKIP() << "pictures are compared off screen";
        }
        SetAuthenticatedInstrumentId(_T("QX-0042"));
        SetDeviceOxidationMode(1);
        SetCurrentUserId(_T("admin"));
        SetCurrentUserType(1);
    }
    // The dialog's picture once it is shown, then the dialog cancelled.
    template <class Dialog>
    void Expect(Dialog& dialog, const std::string& golden,
                const std::function<void(PanelDriver&)>& fill = {}) {
        QImage picture;
        Run(dialog, [&](PanelDriver& panel) {
            if (fill) {
                fill(panel);
            }
            panel.OnGui([&] { picture = GrabWindow(dialog); });
            panel.OnGui([&] { dialog.EndDialog(IDCANCEL); });
        });
        kGoldens.ExpectPng(golden, picture);
    }
};

TEST_F(SecurityGoldensTest, TheLoginAndSwitchDialogs) {
    CUserLoginDlg login;
    Expect(login, "user_login.png", [&](PanelDriver& panel) {
        panel.Type(&login, CUserLoginDlg::kUserId, _T("admin"));
        panel.Type(&login, CUserLoginDlg::kPassword, _T("secret"));
    });
    CSwitchUserDlg switchUser;
    Expect(switchUser, "switch_user.png", [&](PanelDriver& panel) {
        panel.Type(&switchUser, CSwitchUserDlg::kCurrentPassword, _T("secret"));
        panel.Type(&switchUser, CSwitchUserDlg::kNewUser, _T("operator"));
    });
}

TEST_F(SecurityGoldensTest, TheAccessAndServicePrompts) {
    CCnfgSysQXAdminLoginDlg access(ADMIN_ACCESS_SETTINGS);
    Expect(access, "admin_access.png", [&](PanelDriver& panel) {
        panel.Type(&access, CCnfgSysQXAdminLoginDlg::kAccessCode, _T("code"));
    });
    CCnfgSysQXAdminSettingsDlg settings;
    Expect(settings, "admin_settings.png");
    CPasswordAuthenticationDlg password;
    Expect(password, "password_authentication.png");
}

} // namespace
