// The login at start-up and the switch to another user, against the fake
// DeviceHost: what is sent, what the operator sees, and that a refusal at
// any step leaves the session as it was.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "local_records/credentials/builtin_ids.h"
#include "operator_panel/config_system/local_users.h"
#include "operator_panel/config_system/login_dialogs.h"
#include "operator_panel/config_system/security_audit_page.h"
#include "operator_panel/config_system/tests/security_fixture.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/test_support/fake_security_store.h"
#include "platform/os/host_path.h"
#include "shared_types/status/activity_controller.h"

namespace {

using panel_testing::PanelDriver;
using panel_testing::Reply;
using Login = CUserLoginDlg;

// Control id of the button in the main window that opens CSwitchUserDlg.
constexpr UINT kSwitchUserButton = 1012;
// The reason expected both for an unknown user and for a wrong password. The tests put it behind
// the heading of the login or of the switch.
const CString kInvalidUser(_T("[E.01.0001] Invalid user or password."));

// Drives the whole panel from its start: RunPanel launches it with the given arguments, and the
// lambda acts as the operator while the fake device answers. What counts afterwards is the list of
// requests received, the boxes shown and whether the main window ever ran. Handlers, users and
// modes are set on the device before RunPanel, because the panel may talk to it at once. Tests
// that loop over cases end each pass with TearDown and SetUp to start the next one with a new
// device.
class LoginTest : public panel_testing::PanelFixture {
protected:
    // Builds the full box text of a failed login from the reason, so a test states just the part
    // that varies.
    static CString Logon(const CString& reason) {
        return CString(_T("[E.02.0111] Unable to logon to the system.\nReason(s): \n\r")) + reason;
    }
    // Reads the state on the GUI thread and hands it back as a plain value. The dialog must still
    // exist, as no check for that is made here.
    static bool OkEnabled(const PanelDriver& panel, CWnd* dialog) {
        bool enabled = false;
        panel.OnGui([&] { enabled = dialog->GetDlgItem(IDOK)->IsWindowEnabled() != FALSE; });
        return enabled;
    }
    // Empty once the dialog is gone: a dialog that ends itself may go between two looks.
    static CString TextOf(const PanelDriver& panel, CWnd* dialog, UINT id) {
        CString text;
        panel.OnGui([&] {
            // The check and the read happen in one GUI call, so the dialog cannot vanish between
            // them. An empty result therefore has two meanings, and a test that cares whether the
            // dialog is still open has to ask that separately.
            if (ui_testing::IsLive(dialog))
                dialog->GetDlgItemText(static_cast<int>(id), text);
        });
        return text;
    }
    // Waits for the total number of boxes logged, not for new ones, so callers pass a running
    // count. More boxes than asked for also satisfy it.
    static bool WaitForBoxes(const PanelDriver& panel, std::size_t count) {
        return panel.WaitUntil([&] { return platform::ui::MessageBoxLog().size() >= count; });
    }
    // Creates the file at the host path that stands for the device path. The directories are made
    // first because an ofstream does not create them, and the temporary stream closes the file at
    // the end of its statement, before a panel can look for it.
    static void PutAutoLoginMarker() {
        const auto path = platform::HostPath::Resolve("\\NAND_FLASH\\QXCTOC\\auto-login.txt");
        ASSERT_TRUE(path);
        std::filesystem::create_directories(std::filesystem::path(*path).parent_path());
        std::ofstream(*path) << "ignored\n";
    }
};

TEST_F(LoginTest, OkNeedsTextBesidesBlanksAndEntriesAreSentAsTyped) {
    RunPanel(LocalArguments(), [&](PanelDriver& panel) {
        auto* login = panel.WaitForWindow<Login>();
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(TextOf(panel, login, Login::kOxidationMode), CString(_T("Wet-Chemistry")));
        EXPECT_EQ(TextOf(panel, login, Login::kInstrumentId), GetAuthenticatedInstrumentId());
        EXPECT_FALSE(OkEnabled(panel, login));
        // The blanks around the id are deliberate: the id is sent untrimmed and the device refuses
        // it as unknown, which shows that the dialog does not tidy up entries.
        panel.Type(login, Login::kUserId, _T(" admin "));
        panel.Type(login, Login::kPassword, _T("   "));
        EXPECT_FALSE(OkEnabled(panel, login));
        panel.Type(login, Login::kPassword, kPassword);
        EXPECT_TRUE(OkEnabled(panel, login));
        panel.Click(login, IDOK);
        ASSERT_TRUE(WaitForBoxes(panel, 1));
        // The password leaves the screen once sent; the user id stays.
        EXPECT_TRUE(panel.WaitUntil([&] { return TextOf(panel, login, Login::kPassword).IsEmpty(); }));
        EXPECT_EQ(TextOf(panel, login, Login::kUserId), CString(_T(" admin ")));
        // With the password emptied, OK falls back to disabled until a new one is typed.
        EXPECT_FALSE(OkEnabled(panel, login));
        ASSERT_TRUE(panel.LogIn(kUser, kPassword));
        EXPECT_NE(panel.WaitForMainWindow(), nullptr);
    });
    EXPECT_EQ(BoxTexts().front(), Logon(kInvalidUser));
    const auto validations = Device().RequestsOf(_T("ValidateLocalUser"));
    // Two validations, the refused one with blanks and the good one, but a single registration
    // below: a user is registered after being accepted.
    ASSERT_EQ(validations.size(), 2u);
    EXPECT_EQ(validations[0].m_strArg1, CString(_T(" admin ")));
    const auto registered = Device().RequestsOf(_T("RegisterUser"));
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].m_strArg1, CString(kUser));
    // The user type of a local login, the same 1 that the session reports as its type after a
    // switch.
    EXPECT_EQ(registered[0].m_strArg2, CString(_T("1")));
}

// A global user is validated through the device; a refusal, whether its
// code is negative or positive (the RSX PC's own), shows its reason and
// logs nobody in, whatever rights the answer carries.
TEST_F(LoginTest, AGlobalUserIsValidatedThroughTheDeviceAndItsRefusalShown) {
    const struct {
        int result;
        // One negative and one positive code, so a test for less than zero alone would let the
        // second row through.
        const TCHAR* reason;
    } rows[] = {{-1, _T("RSX PC cannot be reached.")}, {2, _T("The RSX PC does not know the user.")}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.result);
        Device().On(_T("ValidateGlobalUser"), [&](const CTOCRequestPacket&) {
            Reply reply = Reply::Result(row.result, row.reason);
            // A well-formed rights value goes along with the refusal, so the login has to fail on
            // the result code and not on unreadable rights.
            reply.out[0] = _T("0");
            return std::optional<Reply>(reply);
        });
        RunPanel(LocalArguments(), [&](PanelDriver& panel) {
            // The 2 selects the global login, which is why ValidateGlobalUser is asked and
            // ValidateLocalUser is not. A true result means that the entries were made and sent,
            // not that the user was accepted.
            ASSERT_TRUE(panel.LogIn(_T("lab"), _T("secret"), 2));
            ASSERT_TRUE(WaitForBoxes(panel, 1));
            EXPECT_NE(panel.WaitForWindow<Login>(), nullptr) << "the login stays open";
        });
        EXPECT_EQ(BoxTexts(), std::vector<CString>{Logon(row.reason)});
        EXPECT_EQ(Device().RequestsOf(_T("ValidateGlobalUser")).size(), 1u);
        EXPECT_TRUE(Device().RequestsOf(_T("ValidateLocalUser")).empty());
        EXPECT_TRUE(Device().RequestsOf(_T("RegisterUser")).empty());
        EXPECT_FALSE(RanMainWindow());
        // The checks above count requests and boxes for a single run. A new device and an empty
        // log keep the second row from seeing those of the first. The closing SetUp pairs with the
        // TearDown that the test framework runs at the end.
        TearDown();
        SetUp();
    }
}

// Each refusal the device gives a validation is shown with its own text,
// the login stays open and nothing is registered; the right password then
// logs in on the same link.
TEST_F(LoginTest, EachRefusalOfTheDeviceShowsItsTextAndKeepsTheLoginOpen) {
    // Answers validations for the fixture's user. It is declared outside the lambda so that it
    // lives as long as the panel runs.
    panel_testing::FakeSecurityStore store(Device());
    const struct {
        int result;
        const TCHAR* text;
    } rows[] = {
        {-1, _T("No such user.")},
        {-3, _T("Wrong password.")},
        {-4, _T("The user is disabled.")},
        {-6, _T("The user is locked out for another 30 seconds.")},
        {-103, _T("RSX PC cannot be reached.")},
    };
    RunPanel(LocalArguments(), [&](PanelDriver& panel) {
        std::size_t boxes = 0;
        for (const auto& row : rows) {
            store.ScriptValidation(kUser, row.result, row.text);
            ASSERT_TRUE(panel.LogIn(kUser, kPassword));
            // The count grows by one per row, from 1 to 5, because the log keeps the earlier boxes
            // of this one panel run.
            ASSERT_TRUE(WaitForBoxes(panel, ++boxes));
            EXPECT_EQ(BoxTexts().back(), Logon(row.text));
            EXPECT_NE(panel.WaitForWindow<Login>(), nullptr);
        }
        // Removes the scripted answer, so the same user and password are now judged on their
        // merits.
        store.ClearValidation(kUser);
        ASSERT_TRUE(panel.LogIn(kUser, kPassword));
        EXPECT_NE(panel.WaitForMainWindow(), nullptr);
    });
    // Five refusals and the final success make six validations; one of them leads to a
    // registration.
    EXPECT_EQ(Device().RequestsOf(_T("ValidateLocalUser")).size(), std::size(rows) + 1);
    EXPECT_EQ(Device().RequestsOf(_T("RegisterUser")).size(), 1u);
}

// A device in the solids mode ends the login with its notice: nothing is
// validated, registered or shut down.
TEST_F(LoginTest, TheSolidsModeEndsTheLogin) {
    // Set before the panel starts, as the login reports this mode by itself: the test types
    // nothing and just waits for the notice and the end.
    Device().SetOxidationMode(3);
    RunPanel(LocalArguments(), [&](PanelDriver& panel) {
        ASSERT_TRUE(WaitForBoxes(panel, 1));
        EXPECT_TRUE(panel.WaitUntil([&] { return panel.Ended(); }));
    });
    EXPECT_FALSE(RanMainWindow());
    EXPECT_EQ(BoxTexts(),
              std::vector<CString>{CString(_T("[X.02.9999] The device you are trying to connect is "
                                              "in Solid mode.\nThis mode is currently not "
                                              "implemented."))});
    EXPECT_TRUE(Device().RequestsOf(_T("ValidateLocalUser")).empty());
    EXPECT_TRUE(Device().RequestsOf(_T("RegisterUser")).empty());
    // Here the panel leaves without touching the device, unlike Cancel, which shuts it down.
    EXPECT_TRUE(Device().RequestsOf(_T("ShutDown")).empty());
}

TEST_F(LoginTest, RightsAreADecimalWithin32BitsOrTheLoginFails) {
    const struct {
        const TCHAR* rights;
        bool loggedIn;
        DWORD mask;
    } rows[] = {
        {_T("4294967295"), true, 0xFFFFFFFF},
        {_T("8388608"), true, 0x800000},
        {_T("4294967296"), false, 0},
        {_T("-1"), false, 0},
        {_T("12x"), false, 0},
        {_T(""), false, 0},
        {_T("0x10"), false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(CString(row.rights).ToUtf8());
        Device().On(_T("ValidateLocalUser"), [&](const CTOCRequestPacket&) {
            // The reply keeps its default result, a success, so the rights text alone decides the
            // outcome.
            Reply reply;
            reply.out[0] = row.rights;
            return std::optional<Reply>(reply);
        });
        DWORD rights = 0;
        RunPanel(LocalArguments(), [&](PanelDriver& panel) {
            ASSERT_TRUE(panel.LogIn(kUser, kPassword));
            if (row.loggedIn) {
                ASSERT_NE(panel.WaitForMainWindow(), nullptr);
                // Read while the panel is still running. In the refused rows the variable keeps
                // its 0, which is the mask those rows expect.
                rights = GetCurrentUserRights();
            } else {
                ASSERT_TRUE(WaitForBoxes(panel, 1));
            }
        });
        EXPECT_EQ(RanMainWindow(), row.loggedIn);
        EXPECT_EQ(rights, row.mask);
        if (!row.loggedIn) {
            // The operator sees the general error, not the text that could not be read.
            EXPECT_EQ(BoxTexts().front(),
                      Logon(_T("[E.02.0007] An unexpected error has occured.\nThe system will not be able to "
                               "process the operation requested.")));
        }
        TearDown();
        SetUp();
    }
}

// A text next to a successful result is information, not a refusal: the box comes first and the
// main window still follows. The rights 127 are valid, so nothing else can stop the login.
TEST_F(LoginTest, ATextWithASuccessIsShownBeforeTheLoginCloses) {
    Device().On(_T("ValidateLocalUser"), [](const CTOCRequestPacket&) {
        Reply reply;
        reply.out[0] = _T("127");
        reply.error = _T("Your password expires in 3 days.");
        return std::optional<Reply>(reply);
    });
    RunPanel(LocalArguments(), [&](PanelDriver& panel) {
        ASSERT_TRUE(panel.LogIn(kUser, kPassword));
        EXPECT_NE(panel.WaitForMainWindow(), nullptr);
    });
    ASSERT_FALSE(platform::ui::MessageBoxLog().empty());
    EXPECT_EQ(platform::ui::MessageBoxLog().front().text, CString(_T("Your password expires in 3 days.")));
    // The type combines buttons and icon, so the mask isolates the icon before it is compared.
    EXPECT_EQ(platform::ui::MessageBoxLog().front().type & MB_ICONMASK, MB_ICONINFORMATION);
}

TEST_F(LoginTest, TheAutoLoginMarkerLogsTheBuiltInUserInThroughTheNormalValidation) {
    for (const bool known : {true, false}) {
        SCOPED_TRACE(known);
        // The marker has to be there before the panel starts. No test code types anything for the
        // first validation, so that one can only come from the marker.
        PutAutoLoginMarker();
        const CString builtIn = builtin_ids::UserId();
        if (known) {
            // In the first pass the device knows the built-in user, with its id also as the
            // password. In the second pass it does not, and the automatic attempt ends like any
            // other refused login.
            Device().AddUser(builtIn, builtIn, 0x7F);
        }
        RunPanel(LocalArguments(), [&](PanelDriver& panel) {
            if (known) {
                EXPECT_NE(panel.WaitForMainWindow(), nullptr);
                EXPECT_EQ(GetCurrentUserId(), builtIn);
                EXPECT_EQ(GetCurrentUserRights(), 0x7Fu);
            } else {
                ASSERT_TRUE(WaitForBoxes(panel, 1));
                // Open for a manual login.
                ASSERT_TRUE(panel.LogIn(kUser, kPassword));
                EXPECT_NE(panel.WaitForMainWindow(), nullptr);
            }
        });
        const auto validations = Device().RequestsOf(_T("ValidateLocalUser"));
        ASSERT_FALSE(validations.empty());
        // Just the first validation is compared, because the pass with an unknown user adds a
        // second one for the manual login.
        EXPECT_EQ(validations[0].m_strArg1, builtIn);
        EXPECT_EQ(validations[0].m_strArg2, builtIn);
        if (!known) {
            EXPECT_EQ(BoxTexts().front(), Logon(kInvalidUser));
        }
        TearDown();
        SetUp();
    }
}

TEST_F(LoginTest, CancelAsksForTheCodeThenShutsTheDeviceDownAndEnds) {
    RunPanel(LocalArguments(), [&](PanelDriver& panel) {
        auto* login = panel.WaitForWindow<Login>();
        ASSERT_NE(login, nullptr);
        // Cancel in the prompt leaves the login as it was.
        panel.Type(login, Login::kUserId, _T("someone"));
        panel.Click(login, IDCANCEL);
        auto* access = panel.WaitForWindow<CCnfgSysQXAdminLoginDlg>();
        ASSERT_NE(access, nullptr);
        CString caption;
        panel.OnGui([&] { access->GetWindowText(caption); });
        EXPECT_EQ(caption, CString(_T("QX Administrative Access to Windows CE desktop")));
        panel.Click(access, IDCANCEL);
        // The prompt must be gone before Cancel is pressed again; otherwise the next wait could
        // return the old window.
        ASSERT_TRUE(panel.WaitUntil([&] { return !ui_testing::FindWindowOf<CCnfgSysQXAdminLoginDlg>(); }));
        EXPECT_TRUE(panel.Exists(login));
        EXPECT_EQ(TextOf(panel, login, Login::kUserId), CString(_T("someone")));
        // A wrong code keeps the prompt; the right one ends the panel.
        panel.Click(login, IDCANCEL);
        access = panel.WaitForWindow<CCnfgSysQXAdminLoginDlg>();
        ASSERT_NE(access, nullptr);
        panel.Type(access, CCnfgSysQXAdminLoginDlg::kAccessCode, _T("guess"));
        panel.Click(access, IDOK);
        ASSERT_TRUE(WaitForBoxes(panel, 1));
        // A wrong code costs nothing but a box. The same prompt is used again below, so it has to
        // survive the refusal.
        EXPECT_TRUE(Device().RequestsOf(_T("ShutDown")).empty());
        panel.Type(access, CCnfgSysQXAdminLoginDlg::kAccessCode, kAdminCode);
        panel.Click(access, IDOK);
        EXPECT_TRUE(panel.WaitUntil([&] { return panel.Ended(); }));
    });
    EXPECT_FALSE(RanMainWindow());
    // Exactly one shutdown for two presses of Cancel and two codes: it is sent for the right code
    // alone.
    EXPECT_EQ(Device().RequestsOf(_T("ShutDown")).size(), 1u);
    EXPECT_TRUE(Device().RequestsOf(_T("RegisterUser")).empty());
    EXPECT_EQ(
        BoxTexts().front(),
        CString(_T("[E.03.0486] Access to Windows CE desktop is denied.\nReason(s) : \n[E.03.0488] Invalid "
                   "QX Administrative Access code.")));
    // Disconnected: a later request is not sent.
    int result = 0;
    CString error, out1, out2, out3, out4, out5;
    // Sent after the panel has ended, to show that the connection was closed too; -1 reports that
    // the request did not go out.
    EXPECT_EQ(CUICommunication::SendRequest(_T("CORE"), _T("GetSystemDateTime"), 0, {}, {}, {}, {}, {},
                                            nullptr, nullptr, result, error, out1, out2, out3, out4, out5),
              -1);
}

// Adds a second user with fewer rights than the one RunLoggedIn signs in, so that a switch visibly
// changes both the id and the rights. A switch passes three steps in order, which the tests fail
// one at a time: validating the current user, validating the new one and the SwitchUser request.
class SwitchUserTest : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        Device().AddUser(_T("operator"), _T("Op-Pass-1"), 0x7F);
    }
    // Opens the dialog, fills it and presses OK, which shows a box. A done
    // switch closes the dialog; a refused one keeps it open with its
    // passwords emptied, and is cancelled here.
    void Switch(const PanelDriver& panel, COperatorPanelDlg& main, const CString& currentPassword,
                const CString& newUser, const CString& newPassword, std::size_t boxesAfter, bool done) {
        panel.Click(&main, kSwitchUserButton);
        auto* dialog = panel.WaitForWindow<CSwitchUserDlg>();
        ASSERT_NE(dialog, nullptr);
        // The dialog must name the user of the running session, which after an earlier switch is
        // no longer the one who logged in.
        EXPECT_EQ(TextOf(panel, dialog, CSwitchUserDlg::kCurrentUser), GetCurrentUserId());
        panel.Type(dialog, CSwitchUserDlg::kCurrentPassword, currentPassword);
        panel.Type(dialog, CSwitchUserDlg::kNewUser, newUser);
        panel.Type(dialog, CSwitchUserDlg::kNewPassword, newPassword);
        panel.Click(dialog, IDOK);
        // boxesAfter is the total for the whole panel run, so successive calls in a test pass 1,
        // 2, 3.
        ASSERT_TRUE(WaitForBoxes(panel, boxesAfter));
        // The box is logged while OK may still be at work. Waiting until the busy dialog is gone
        // keeps the reads below and the Cancel click from landing in the middle of it.
        panel.WaitUntil([] { return !IsBusyDialogShown(); });
        if (!done) {
            // Its box is up or answered: OK is over but for returning.
            EXPECT_TRUE(panel.Exists(dialog));
            EXPECT_TRUE(TextOf(panel, dialog, CSwitchUserDlg::kCurrentPassword).IsEmpty());
            EXPECT_TRUE(TextOf(panel, dialog, CSwitchUserDlg::kNewPassword).IsEmpty());
            panel.Click(dialog, IDCANCEL);
        }
        // Holds for both outcomes, so the next call can open a new dialog without meeting the old
        // one.
        EXPECT_TRUE(panel.WaitUntil([&] { return !panel.Exists(dialog); }));
    }
};

TEST_F(SwitchUserTest, ARefusalAtAnyStepKeepsTheOldSession) {
    // The device refuses the last step, which matters for the third attempt alone; the first two
    // fail at a validation before this request is sent.
    Device().On(_T("SwitchUser"), [](const CTOCRequestPacket&) {
        return std::optional<Reply>(Reply::Result(-3, _T("Switch refused.")));
    });
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        Switch(panel, main, _T("wrong"), _T("operator"), _T("Op-Pass-1"), 1, false);
        Switch(panel, main, kPassword, _T("operator"), _T("wrong"), 2, false);
        Switch(panel, main, kPassword, _T("operator"), _T("Op-Pass-1"), 3, false);
        // After three refusals the session still holds the old id and the old rights, so neither
        // is written before the final step succeeds.
        EXPECT_EQ(GetCurrentUserId(), CString(kUser));
        EXPECT_EQ(GetCurrentUserRights(), kAllRights);
        // The activity refused: nothing is validated. The device runs it, as
        // the panel hears with its next status: a mask set behind the life
        // line's back would be undone by that status.
        const std::size_t validations = Device().RequestsOf(_T("ValidateLocalUser")).size();
        Device().ChangeStatus([](CTOCStatusStruct& status) {
            status.SetOngoingActivityMask(1ull << CActivityController::SWITCH_USER);
        });
        // The panel learns of the activity from a later status. Clicking earlier could still find
        // the switch allowed and open the dialog.
        ASSERT_TRUE(panel.WaitUntil([] {
            return CActivityController::GetInstance()->IsExecutingActivity(
                       CActivityController::SWITCH_USER) != 0;
        }));
        panel.Click(&main, kSwitchUserButton);
        ASSERT_TRUE(WaitForBoxes(panel, 4));
        EXPECT_EQ(Device().RequestsOf(_T("ValidateLocalUser")).size(), validations);
    });
    const auto boxes = BoxTexts();
    const CString head(_T("[E.02.0107] Unable to change user.\nReason(s): \n\r"));
    EXPECT_EQ(boxes[0], head + _T("[E.02.0108] Failed to validate current user. \n\r") + kInvalidUser);
    EXPECT_EQ(boxes[1], head + _T("[E.02.0109] Failed to validate new User. \n\r") + kInvalidUser);
    // A refused SwitchUser request appears under the same heading as a failed validation of the
    // new user, with the device's text as the reason.
    EXPECT_EQ(boxes[2], head + _T("[E.02.0109] Failed to validate new User. \n\rSwitch refused."));
    // One request for three attempts, as the first two stopped at their validations.
    EXPECT_EQ(Device().RequestsOf(_T("SwitchUser")).size(), 1u);
}

TEST_F(SwitchUserTest, ADoneSwitchReplacesUserTypeAndRightsWhole) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        Switch(panel, main, kPassword, _T("operator"), _T("Op-Pass-1"), 1, true);
        EXPECT_EQ(GetCurrentUserId(), CString(_T("operator")));
        // The first user had all rights. A mask merged with the old one would still show them all,
        // so 0x7F proves that it was replaced.
        EXPECT_EQ(GetCurrentUserRights(), 0x7Fu);
        EXPECT_EQ(GetCurrentUserType(), 1);
        // Back to the same user id again: a switch to oneself is a switch.
        Switch(panel, main, _T("Op-Pass-1"), _T("operator"), _T("Op-Pass-1"), 2, true);
    });
    EXPECT_EQ(
        BoxTexts()[0],
        CString(_T("[N.02.0302] The current User has been switched and permissions adjusted accordingly.")));
    const auto switches = Device().RequestsOf(_T("SwitchUser"));
    // Both switches reached the device, so naming the current user again is not skipped as having
    // no effect.
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches[0].m_strArg1, CString(_T("operator")));
    EXPECT_EQ(switches[0].m_strArg2, CString(_T("1")));
    // After the switch the requests carry the new user.
    EXPECT_EQ(switches[1].m_strUserID, CString(_T("operator")));
    // Neither the login's nor the switch's passwords reached a file.
    security_testing::ExpectNoFileHolds(Root(), CString(kPassword).ToUtf8());
    security_testing::ExpectNoFileHolds(Root(), "Op-Pass-1");
}

// The security page opens the user list from its picture and its label,
// only for a user holding the right.
TEST_F(SwitchUserTest, TheSecurityPageOpensTheUserListBehindItsRight) {
    // Control id of the main window's button that leads to the security page.
    constexpr UINT kSecurityButton = 1013;
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        panel.Click(&main, kSecurityButton);
        CWnd* page = nullptr;
        // Finding the page is not enough, as it may exist while hidden; it has to be visible
        // before its controls are clicked.
        ASSERT_TRUE(panel.WaitUntil([&] {
            page = ui_testing::FindWindowOf<CSecurityAuditPage>();
            return page != nullptr && page->IsWindowVisible();
        }));
        // The picture and the label are two controls with ids of their own, and both must open the
        // list.
        for (const UINT control : {1008u, 1011u}) {
            panel.Click(page, control);
            auto* users = panel.WaitForWindow<CSALocalUserDlg>();
            ASSERT_NE(users, nullptr);
            // The list may still be loading when its window appears. OK is pressed after the busy
            // dialog has gone.
            panel.WaitUntil([] { return !IsBusyDialogShown(); });
            panel.Click(users, IDOK);
            ASSERT_TRUE(panel.WaitUntil([&] { return !panel.Exists(users); }));
        }
        // Changed on the GUI thread while the page is open, so the right must be checked at the
        // click and not when the page is shown.
        panel.OnGui([] { SetCurrentUserRights(0x7F); });
        panel.Click(page, 1011);
        // A total of 1 is enough because neither the login nor the two openings showed a box.
        ASSERT_TRUE(WaitForBoxes(panel, 1));
        EXPECT_EQ(ui_testing::FindWindowOf<CSALocalUserDlg>(), nullptr);
    });
    EXPECT_EQ(BoxTexts().back(),
              CString(_T("[E.02.0180] You are not authorized to modify local user settings. ")));
    // One request for each of the two openings. The refused click adds none, so the right is
    // checked before the device is asked.
    EXPECT_EQ(Device().RequestsOf(_T("FindAllLocalUsers")).size(), 2u);
}

} // namespace
