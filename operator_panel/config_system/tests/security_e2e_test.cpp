// The login against DeviceHost and the simulated instrument as processes:
// the access code that flash_layout laid out ends the device from the
// login, the device brakes wrong passwords on the panel's live link, a user
// added on screen logs in and is switched to, a cleared audit log keeps the
// entry naming who cleared it, and no file of the run holds a password or
// code that was typed.
#include <cstdlib>

#include "operator_panel/config_system/local_audit_log.h"
#include "operator_panel/config_system/local_users.h"
#include "operator_panel/config_system/login_dialogs.h"
#include "operator_panel/config_system/security_audit_page.h"
#include "operator_panel/config_system/tests/security_fixture.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/device_fixture.h"

namespace {

using panel_testing::PanelDriver;

constexpr const char* kDevicePassword = "Security-E2e-1";
constexpr const char* kAccessCode = "Code-E2e-4711";
constexpr const char* kServiceCode = "Service-E2e-4711";
constexpr const char* kNewPassword = "Dora-E2e-Pw-5";
constexpr const char* kEditedPassword = "Dora-E2e-Pw-6";
// The main window's buttons and the security page's labels.
constexpr UINT kMainSwitchUser = 1012;
constexpr UINT kMainSecurity = 1013;
constexpr UINT kPageUsersLabel = 1011;
constexpr UINT kPageAuditLogLabel = 1013;

class SecurityEndToEndTest : public panel_testing::DeviceFixture {
protected:
    static bool Idle(const PanelDriver& panel) {
        return panel.WaitUntil([] { return !IsBusyDialogShown(); }, 60000);
    }
    // Logs in as the administrator and opens the security page.
    static CWnd* SecurityPage(const PanelDriver& panel) {
        if (!panel.LogIn(_T("admin"), CString(kDevicePassword))) {
            return nullptr;
        }
        COperatorPanelDlg* main = panel.WaitForMainWindow(60000);
        if (main == nullptr) {
            return nullptr;
        }
        Idle(panel);
        panel.Click(main, kMainSecurity);
        CWnd* page = nullptr;
        panel.WaitUntil([&] {
            page = ui_testing::FindWindowOf<CSecurityAuditPage>();
            return page != nullptr && page->IsWindowVisible();
        });
        return page;
    }
    // Clicks the control until the window it opens comes: the device's
    // power-up after the login refuses changes of users and switches with a
    // message until it is over, and the panel learns of it only from the
    // life line.
    template <class Window> static Window* OpenWhenAllowed(const PanelDriver& panel, CWnd* owner, UINT id) {
        for (int attempt = 0; attempt < 120; ++attempt) {
            const std::size_t boxes = platform::ui::MessageBoxLog().size();
            panel.Click(owner, id);
            Window* window = nullptr;
            panel.WaitUntil(
                [&] {
                    window = ui_testing::FindWindowOf<Window>();
                    return (window != nullptr && window->IsWindowVisible()) ||
                           platform::ui::MessageBoxLog().size() > boxes;
                },
                60000);
            if (window != nullptr && panel.Exists(window)) {
                Idle(panel);
                return window;
            }
            panel.WaitUntil([] { return false; }, 1000);
        }
        return nullptr;
    }
    static CString TextOf(const PanelDriver& panel, CWnd* window, UINT id) {
        CString text;
        panel.OnGui([&] { window->GetDlgItemText(static_cast<int>(id), text); });
        return text;
    }
    void SetUp() override {
        DeviceFixture::SetUp();
        setenv("QXCTOC_ADMIN_ACCESS_CODE", kAccessCode, 1);
        setenv("QXCTOC_SERVICE_PASSWORD", kServiceCode, 1);
        StartDevice(kDevicePassword, m_timeScale);
        unsetenv("QXCTOC_ADMIN_ACCESS_CODE");
        unsetenv("QXCTOC_SERVICE_PASSWORD");
        ASSERT_TRUE(WaitUntilReady());
    }
    void ExpectNowhere(const std::string& secret) const {
        security_testing::ExpectNoFileHolds(Root(), secret);
    }

    double m_timeScale = kTimeScale;
};

// The device's lock-out lasts 30 s of its clock from the last failure: at
// the fixture's pace 1.5 s of host time, which a loaded host could spend
// between two attempts, and the lock would be over before the attempt that
// should meet it. At twice the real pace the lock holds 15 s.
class SecurityLockOutTest : public SecurityEndToEndTest {
protected:
    static constexpr double kLockOutTimeScale = 2;
    static constexpr DWORD kLockOutMs = 30000;

    SecurityLockOutTest() { m_timeScale = kLockOutTimeScale; }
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

TEST_F(SecurityLockOutTest, WrongPasswordsAreBrakedOnTheLiveLinkAndTheRightOneLogsInAfterTheDelay) {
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
        // The lock-out passes on the device's clock; then the right password.
        panel.WaitUntil([] { return false; }, static_cast<DWORD>(kLockOutMs / kLockOutTimeScale) + 1000);
        ASSERT_TRUE(panel.LogIn(_T("admin"), CString(kDevicePassword)));
        EXPECT_NE(panel.WaitForMainWindow(60000), nullptr);
    });
    EXPECT_TRUE(RanMainWindow());
    EXPECT_EQ(m_run->StopHost(60), 0);
    ExpectNowhere(kDevicePassword);
}

TEST_F(SecurityEndToEndTest, AUserAddedAndEditedOnScreenIsSwitchedToAndLogsIn) {
    RunPanel(DeviceArguments(), [&](PanelDriver& panel) {
        CWnd* page = SecurityPage(panel);
        ASSERT_NE(page, nullptr);
        auto* users = OpenWhenAllowed<CSALocalUserDlg>(panel, page, kPageUsersLabel);
        ASSERT_NE(users, nullptr);
        auto* edit = OpenWhenAllowed<CSALocalUserEditDlg>(panel, users, CSALocalUserDlg::kAddUser);
        ASSERT_NE(edit, nullptr);
        panel.Type(edit, CSALocalUserEditDlg::kUserId, _T("dora"));
        panel.OnGui([&] {
            auto* group = dynamic_cast<CComboBox*>(edit->GetDlgItem(CSALocalUserEditDlg::kGroup));
            group->SelectString(-1, _T("Operators"));
            edit->SendMessage(WM_COMMAND, MAKEWPARAM(CSALocalUserEditDlg::kGroup, CBN_SELCHANGE),
                              reinterpret_cast<LPARAM>(group->GetSafeHwnd()));
            edit->CheckDlgButton(CSALocalUserEditDlg::kDisabled, BST_UNCHECKED);
        });
        panel.Type(edit, CSALocalUserEditDlg::kPassword, CString(kNewPassword));
        panel.Type(edit, CSALocalUserEditDlg::kConfirm, CString(kNewPassword));
        panel.Click(edit, IDOK);
        ASSERT_TRUE(panel.WaitUntil([&] { return !panel.Exists(edit); }, 60000));
        // Listed again from the device, the new user first.
        CString listed;
        panel.WaitUntil([&] {
            auto* list = dynamic_cast<CListBox*>(users->GetDlgItem(CSALocalUserDlg::kUsers));
            if (list->GetCount() > 0) {
                list->GetText(0, listed);
            }
            return listed == _T("dora  (Operators)") && !IsBusyDialogShown();
        });
        EXPECT_EQ(listed, CString(_T("dora  (Operators)")));
        // An edit gives the new user another password.
        panel.OnGui([&] {
            auto* list = dynamic_cast<CListBox*>(users->GetDlgItem(CSALocalUserDlg::kUsers));
            list->SetCurSel(0);
            users->SendMessage(WM_COMMAND, MAKEWPARAM(CSALocalUserDlg::kUsers, LBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(list->GetSafeHwnd()));
        });
        edit = OpenWhenAllowed<CSALocalUserEditDlg>(panel, users, CSALocalUserDlg::kEditUser);
        ASSERT_NE(edit, nullptr);
        panel.Type(edit, CSALocalUserEditDlg::kPassword, CString(kEditedPassword));
        panel.Type(edit, CSALocalUserEditDlg::kConfirm, CString(kEditedPassword));
        panel.Click(edit, IDOK);
        ASSERT_TRUE(panel.WaitUntil([&] { return !panel.Exists(edit); }, 60000));
        Idle(panel);
        panel.Click(users, IDOK);
        ASSERT_TRUE(panel.WaitUntil([&] { return !panel.Exists(users); }));
        // The new user logs in through the switch, which the device validates.
        auto* change = OpenWhenAllowed<CSwitchUserDlg>(panel, panel.WaitForMainWindow(), kMainSwitchUser);
        ASSERT_NE(change, nullptr);
        panel.Type(change, CSwitchUserDlg::kCurrentPassword, CString(kDevicePassword));
        panel.Type(change, CSwitchUserDlg::kNewUser, _T("dora"));
        panel.Type(change, CSwitchUserDlg::kNewPassword, CString(kEditedPassword));
        panel.Click(change, IDOK);
        ASSERT_TRUE(panel.WaitUntil([&] { return !panel.Exists(change); }, 60000));
        EXPECT_EQ(GetCurrentUserId(), CString(_T("dora")));
    });
    EXPECT_EQ(platform::ui::MessageBoxLog().back().text,
              CString(_T("[N.02.0302] The current User has been switched and permissions adjusted "
                         "accordingly.")));
    // The next start logs the new user in directly.
    panel_testing::ResetPanelState();
    platform::ui::ClearMessageBoxLog();
    RunPanel(DeviceArguments(), [&](PanelDriver& panel) {
        ASSERT_TRUE(panel.LogIn(_T("dora"), CString(kEditedPassword)));
        EXPECT_NE(panel.WaitForMainWindow(60000), nullptr);
        EXPECT_EQ(GetCurrentUserId(), CString(_T("dora")));
    });
    EXPECT_TRUE(RanMainWindow());
    EXPECT_EQ(m_run->StopHost(60), 0);
    ExpectNowhere(kDevicePassword);
    ExpectNowhere(kNewPassword);
    ExpectNowhere(kEditedPassword);
}

TEST_F(SecurityEndToEndTest, AClearedAuditLogKeepsTheEntryNamingWhoClearedIt) {
    constexpr const char* kWrongPassword = "Not-The-Pw-3";
    RunPanel(DeviceArguments(), [&](PanelDriver& panel) {
        // A failed login is audited whatever the policy: the log is not empty.
        ASSERT_TRUE(panel.LogIn(_T("admin"), CString(kWrongPassword)));
        ASSERT_TRUE(panel.WaitUntil([] { return !platform::ui::MessageBoxLog().empty(); }, 60000));
        CWnd* page = SecurityPage(panel);
        ASSERT_NE(page, nullptr);
        auto* log = OpenWhenAllowed<CSALocalAuditLogDlg>(panel, page, kPageAuditLogLabel);
        ASSERT_NE(log, nullptr);
        int before = 0;
        panel.OnGui([&] { before = log->Grid().GetRowCount(); });
        EXPECT_GT(before, 1) << "the failed login's entry";
        panel.Click(log, CSALocalAuditLogDlg::kClearLog);
        // The question answered Yes; then the reloaded log, whose one entry is the clear's (the
        // failed login's entry may have been the only one before, so the count alone says nothing).
        const CString cleared = _T("[N.01.0701] Audit Log has been cleared by admin");
        int rows = 0;
        ASSERT_TRUE(panel.WaitUntil(
            [&] {
                rows = log->Grid().GetRowCount();
                bool clearEntry = false;
                for (int column = 0; rows == 2 && column < log->Grid().GetColumnCount(); ++column)
                    clearEntry = clearEntry || log->Grid().GetItemTextEx(1, column) == cleared;
                return clearEntry && !IsBusyDialogShown();
            },
            60000))
            << rows << " " << (BoxTexts().empty() ? std::string() : BoxTexts().back().ToUtf8());
        CString user;
        panel.OnGui([&] { user = log->Grid().GetItemTextEx(1, 2); });
        EXPECT_EQ(user, CString(_T("admin")));
        panel.Click(log, IDCANCEL);
        ASSERT_TRUE(panel.WaitUntil([&] { return !panel.Exists(log); }));
    });
    EXPECT_EQ(m_run->StopHost(60), 0);
    ExpectNowhere(kWrongPassword);
    ExpectNowhere(kDevicePassword);
}

} // namespace
