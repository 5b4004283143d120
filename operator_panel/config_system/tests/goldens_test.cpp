// The security dialogs as the operator sees them, pixel for pixel.
#include <QGuiApplication>
#include <QImage>

#include "operator_panel/config_system/local_audit.h"
#include "operator_panel/config_system/local_audit_log.h"
#include "operator_panel/config_system/local_users.h"
#include "operator_panel/config_system/login_dialogs.h"
#include "operator_panel/config_system/password_prompt.h"
#include "operator_panel/config_system/tests/security_fixture.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/fake_security_store.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"

namespace {

using security_testing::PanelDriver;

// The folder comes from the build through a macro; the tests name only the picture within it.
const ui_testing::GoldenFolder kGoldens(SECURITY_GOLDEN_DIR);

class SecurityGoldensTest : public security_testing::SecurityFixture {
protected:
    void SetUp() override {
        SecurityFixture::SetUp();
        // Fonts and window drawing depend on the Qt platform plugin, so on any other one a pixel
        // comparison would fail without a change in the dialogs. The skip in SetUp also keeps the
        // test body from running.
        if (QGuiApplication::platformName() != QStringLiteral("offscreen")) {
            GTEST_SKIP() << "pictures are compared off screen";
        }
        // Fixed session values, so that whatever a dialog draws from them is the same in each run.
        SetAuthenticatedInstrumentId(_T("QX-0042"));
        SetDeviceOxidationMode(1);
        SetCurrentUserId(_T("admin"));
        SetCurrentUserType(1);
    }
    // The dialog's picture once it is shown, then the dialog cancelled.
    template <class Dialog>
    void Expect(Dialog& dialog, const std::string& golden,
                const std::function<void(PanelDriver&)>& fill = {}) {
        // Declared outside the script because the comparison comes after Run, when the dialog has
        // already ended.
        QImage picture;
        Run(dialog, [&](PanelDriver& panel) {
            // An empty std::function tests as false, so a call without fill takes the picture of
            // the dialog as it opened.
            if (fill) {
                fill(panel);
            }
            // The caret shows once the dialog holds the focus, which a loaded host gives it late.
            panel.WaitUntil([&] {
                // The focus normally sits on a control within the dialog, so its top-level parent
                // is compared and not the focused window itself.
                const CWnd* focus = CWnd::GetFocus();
                return focus != nullptr && focus->GetTopLevelParent() == &dialog;
            });
            // The picture is taken while the dialog is still up; EndDialog follows as a separate
            // step.
            panel.OnGui([&] { picture = GrabWindow(dialog); });
            panel.OnGui([&] { dialog.EndDialog(IDCANCEL); });
        });
        kGoldens.ExpectPng(golden, picture);
    }
};

TEST_F(SecurityGoldensTest, TheLoginAndSwitchDialogs) {
    CUserLoginDlg login;
    // The fields are filled before the wait for the focus, so the picture holds the typed text as
    // well as the caret.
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
    // No fill is given: this prompt is pictured untouched.
    Expect(settings, "admin_settings.png");
    CPasswordAuthenticationDlg password;
    Expect(password, "password_authentication.png");
}

TEST_F(SecurityGoldensTest, TheUserListAndItsEditDialog) {
    // All 32 right bits are set, so the picture does not vary with a missing right.
    SetCurrentUserRights(0xFFFFFFFF);
    // Declared before the dialogs and so destroyed after them: the store can answer for as long as
    // they exist.
    panel_testing::FakeSecurityStore store(Device());
    // Carl is the one disabled user, so the list's picture covers both states.
    store.SetUsers({{_T("Anna"), _T("pw-a"), _T("Operators"), TRUE},
                    {_T("admin"), _T("pw-b"), _T("Administrators"), TRUE},
                    {_T("Carl"), _T("pw-c"), _T("Operators"), FALSE}});
    store.AddGroup(_T("Administrators"), 0xFFFFFFFF);
    store.AddGroup(_T("Operators"), 0x7F);
    CSALocalUserDlg users;
    Expect(users, "local_users.png");
    // The edit dialog is handed a pointer to this local, which therefore has to outlive it. Its
    // values repeat Carl's row in the list: Operators, disabled.
    CTOCLocalUser carl;
    carl.m_strUserID = _T("Carl");
    carl.m_strGroupID = _T("Operators");
    carl.m_bEnabled = FALSE;
    CSALocalUserEditDlg edit(&carl, CSALocalUserEditDlg::kEdit);
    Expect(edit, "local_user_edit.png");
}

TEST_F(SecurityGoldensTest, TheAuditSettingsAndTheAuditLog) {
    SetCurrentUserRights(0xFFFFFFFF);
    panel_testing::FakeSecurityStore store(Device());
    store.SetPolicies({_T("Basic"), _T("Strict"), _T("None")});
    // Written in other letter case than the stored "Strict", so the picture also depends on the
    // match that ignores case.
    store.SetActivePolicy(_T("STRICT"));
    store.FillAuditLog(12, _T("admin"));
    CSALocalAuditDlg audit;
    Expect(audit, "local_audit.png");
    CSALocalAuditLogDlg log;
    Expect(log, "local_audit_log.png");
}

} // namespace
