// The panel's start-up as the program runs it, against the fake device: the
// command line and ports, each way the start-up fails, the login, the
// registration and the headers of every request.
#include "operator_panel/config_system/login_dialogs.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"
#include "platform/ui/testing/gui_program.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <mutex>

namespace {

using panel_testing::PanelDriver;
using panel_testing::Reply;
using testing::ElementsAre;

using StartupTest = panel_testing::PanelFixture;

// The first three requests are checked one by one because the session is still being built while
// they go out; from the fourth on, each must carry the complete set of headers.
TEST_F(StartupTest, LogsInRegistersAndRunsTheMainWindowWithEveryRequestInTheSessionsHeaders) {
    // Set before the panel runs, since the panel learns the id while starting up and the second
    // request already carries it.
    Device().SetInstrumentId(_T("QXC-4711"));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CString caption;
        panel.OnGui([&] { main.GetWindowText(caption); });
        EXPECT_EQ(caption, CString(_T("QXCTOC [QXC-4711]")));
    });
    EXPECT_TRUE(RanMainWindow());
    // The start-up's own requests, the method editor's last method among
    // them; the monitor's pages fetch what they show after them, once the
    // first life-line packet arrived.
    std::vector<CString> commands = Device().Commands();
    // Cutting to the smaller of the two sizes keeps a short list short. Eleven commands become the
    // first eight, while five stay five instead of being padded with empty texts, so the
    // comparison shows what is missing.
    commands.resize(std::min<std::size_t>(commands.size(), 8));
    EXPECT_THAT(commands,
                ElementsAre(CString(_T("AuthenticateDevice")), CString(_T("ValidateLocalUser")),
                            CString(_T("RegisterUser")), CString(_T("GetReplNumberForCRDS")),
                            CString(_T("GetPreferencesCnfg")), CString(_T("CheckForCalibReminders")),
                            CString(_T("CheckForRgntReminders")), CString(_T("GetLastLoadedMethodName"))));
    const auto requests = Device().Requests();
    const CTOCRequestPacket& authenticate = requests[0];
    EXPECT_EQ(authenticate.m_strService, CString(_T("CORE")));
    EXPECT_EQ(authenticate.m_strArg1, CString());
    EXPECT_EQ(authenticate.m_strArg2, CString(_T("0")));
    EXPECT_EQ(authenticate.m_strArg3, CString(_T("84")));
    // No token can exist yet: SendRequest stores one when it reads the answer to RegisterUser.
    EXPECT_EQ(authenticate.m_strRegistrationToken, CString());
    const CTOCRequestPacket& validate = requests[1];
    EXPECT_EQ(validate.m_strArg1, CString(kUser));
    EXPECT_EQ(validate.m_strArg2, CString(kPassword));
    EXPECT_EQ(validate.m_strInstrumentID, CString(_T("QXC-4711")));
    const CTOCRequestPacket& registration = requests[2];
    EXPECT_EQ(registration.m_strArg1, CString(kUser));
    EXPECT_EQ(registration.m_strArg2, CString(_T("1")));
    // The user id is in the header of the registration itself, so the session's user has to be set
    // before RegisterUser is sent. The token is left unchecked here because it comes with this
    // request's answer.
    EXPECT_EQ(registration.m_strUserID, CString(kUser));
    // Index 3 is the first request after RegisterUser. The loop runs over the whole list, not just
    // the eight commands compared above, so requests of the monitor's pages are held to the same
    // headers.
    for (std::size_t i = 3; i < requests.size(); ++i) {
        SCOPED_TRACE(requests[i].m_strCommand.ToUtf8());
        EXPECT_EQ(requests[i].m_strUserID, CString(kUser));
        EXPECT_EQ(requests[i].m_strInstrumentID, CString(_T("QXC-4711")));
        EXPECT_EQ(requests[i].m_strRegistrationToken, CString(_T("SID-1")));
        EXPECT_EQ(requests[i].m_nOxidationMode, OXIDATION_MODE_WET_CHEMISTRY);
    }
}

// One way for the start-up to fail: how the panel is started, what the device does differently,
// and the text the operator must see last.
struct FailureRow {
    const char* name;
    std::vector<std::string> arguments; // empty: the fake's local link
    // Applied to the device before the panel starts; null leaves it as SetUp made it.
    std::function<void(panel_testing::FakeDeviceHost&)> device;
    // True for the rows whose refused request comes after the login; in the others the start-up
    // stops before a login is needed.
    bool logIn;
    const char* lastBox; // UTF-8
};

// The rows share one test body, so each needs a cleared message log before it and a newly set-up
// fixture after it.
TEST_F(StartupTest, EachFailureBeforeTheMainWindowShowsItsMessageAndEndsTheProgram) {
    // The rows follow the start-up's order: command line, connection, authentication,
    // registration, replicate number. A name of blanks counts as no name. The refused replicate
    // number comes after the registration, yet shows the same message number as a refused
    // authentication.
    const std::vector<FailureRow> rows{
        {"no connection name",
         {"-S"},
         nullptr,
         false,
         "[E.02.0195] Command line parameter not passed.\nUsage: OperatorPanel.exe h:<Connection name>"},
        {"an empty connection name",
         {"h:  ", "-S"},
         nullptr,
         false,
         "[E.02.0195] Command line parameter not passed.\nUsage: OperatorPanel.exe h:<Connection name>"},
        {"nothing listens on the ports",
         {"h:Device", "-S", "-PC1", "-PL2"},
         nullptr,
         false,
         "Failed to create COM object."},
        {"authentication refused",
         {},
         [](auto& device) { device.Answer(_T("AuthenticateDevice"), Reply::Result(-5, _T("refused"))); },
         false,
         "[E.02.0213] Failed to authenticate the Instrument.\nReason(s):\n\rrefused"},
        {"another interface version",
         {},
         [](auto& device) { device.SetInterfaceMatches(false); },
         false,
         "[E.02.0213] Failed to authenticate the Instrument.\nReason(s):Inconsistent Version of Device."},
        {"an oxidation mode outside 1 to 3",
         {},
         [](auto& device) { device.SetOxidationMode(4); },
         false,
         "[E.02.0213] Failed to authenticate the Instrument.\nReason(s):\n\r<invalid oxidation mode>"},
        {"registration refused",
         {},
         [](auto& device) { device.Answer(_T("RegisterUser"), Reply::Result(-2, _T("full"))); },
         true,
         "[E.02.0448] Unable to register user to the device.\nReason(s): \n\rfull \n"},
        {"replicate number refused",
         {},
         [](auto& device) { device.Answer(_T("GetReplNumberForCRDS"), Reply::Result(-1, _T("no CRDS"))); },
         true,
         "[E.02.0213] Failed to authenticate the Instrument.\nReason(s):\n\rno CRDS"},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this the wait below would end at once on a box left by the previous row.
        platform::ui::ClearMessageBoxLog();
        if (row.device) {
            row.device(Device());
        }
        RunPanel(row.arguments.empty() ? LocalArguments() : row.arguments, [&](PanelDriver& panel) {
            if (row.logIn) {
                EXPECT_TRUE(panel.LogIn(kUser, kPassword));
            }
            // The failure's box ends the start-up by itself.
            panel.WaitUntil([&] { return panel.Ended() || !platform::ui::MessageBoxLog().empty(); }, 10000);
        });
        EXPECT_FALSE(RanMainWindow());
        const auto boxes = platform::ui::MessageBoxLog();
        // This has to stop the test, because back() on an empty list is undefined.
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().text, CString(row.lastBox));
        // The mask keeps the icon bits alone, so MB_ICONSTOP | MB_TOPMOST still compares equal to
        // MB_ICONSTOP.
        EXPECT_EQ(boxes.back().type & MB_ICONMASK, MB_ICONSTOP);
        EXPECT_EQ(GetPanelMainWindow(), nullptr);
        // A fresh device for the next row.
        TearDown();
        // This also runs after the last row, which leaves a set-up fixture for the framework's own
        // TearDown.
        SetUp();
    }
}

TEST_F(StartupTest, ACancelledLoginEndsTheStartUpWithoutMessageOrRegistration) {
    RunPanel(LocalArguments(), [&](PanelDriver& panel) {
        CWnd* login = panel.WaitForWindow<CUserLoginDlg>();
        // A failed ASSERT leaves just this lambda; the expectations after RunPanel are still
        // checked.
        ASSERT_NE(login, nullptr);
        panel.Click(login, IDCANCEL);
    });
    EXPECT_FALSE(RanMainWindow());
    EXPECT_TRUE(Device().RequestsOf(_T("RegisterUser")).empty());
    EXPECT_TRUE(platform::ui::MessageBoxLog().empty());
}

TEST_F(StartupTest, ASolidsDeviceEndsAtTheLogin) {
    Device().SetOxidationMode(OXIDATION_MODE_SOLIDS);
    // The condition is never true, so this simply gives the panel a fixed time to run on before
    // the outcome is checked.
    RunPanel(LocalArguments(), [](PanelDriver& panel) { panel.WaitUntil([] { return false; }, 200); });
    EXPECT_FALSE(RanMainWindow());
    EXPECT_TRUE(Device().RequestsOf(_T("RegisterUser")).empty());
    ASSERT_EQ(platform::ui::MessageBoxLog().size(), 1u);
    // Only the start of the text is compared: the bracketed number takes 11 characters and " The
    // de" the other 7.
    EXPECT_EQ(platform::ui::MessageBoxLog()[0].text.Left(18), CString(_T("[X.02.9999] The de")));
}

TEST_F(StartupTest, ARefusedPasswordKeepsTheLoginOpenForAnotherTry) {
    RunPanel(LocalArguments(), [&](PanelDriver& panel) {
        ASSERT_TRUE(panel.LogIn(kUser, _T("wrong")));
        // The device must have received the wrong password, and the refusal's box must be logged,
        // before the second try; otherwise the two logins could overlap.
        ASSERT_TRUE(Device().WaitForRequests(_T("ValidateLocalUser")));
        EXPECT_TRUE(panel.WaitUntil([] { return !platform::ui::MessageBoxLog().empty(); }));
        ASSERT_TRUE(panel.LogIn(kUser, kPassword));
        EXPECT_NE(panel.WaitForMainWindow(), nullptr);
    });
    EXPECT_TRUE(RanMainWindow());
    // Entry 0 is the refusal, as it was logged before the second login was entered.
    EXPECT_EQ(
        platform::ui::MessageBoxLog()[0].text,
        CString(_T("[E.02.0111] Unable to logon to the system.\nReason(s): \n\r[E.01.0001] Invalid user or "
                   "password.")));
    // Exactly one registration shows that the refused try did not register as well.
    EXPECT_EQ(Device().RequestsOf(_T("RegisterUser")).size(), 1u);
}

TEST_F(StartupTest, OnlyTheForcedBusyTextAppearsDuringTheStartUp) {
    std::vector<CString> shown;
    std::mutex lock;
    for (const TCHAR* command : {_T("AuthenticateDevice"), _T("RegisterUser"), _T("GetPreferencesCnfg")}) {
        // The handler samples the busy text at the moment the request reaches the device. The
        // empty optional supplies no reply of its own, so the start-up goes on with the usual
        // answer. GetPreferencesCnfg matters most here, because LoadUserPreferences asks for a
        // busy text of its own, which must not replace the forced one.
        Device().On(command, [&](const CTOCRequestPacket&) {
            std::lock_guard held(lock);
            shown.push_back(GetBusyDialogText());
            return std::optional<Reply>();
        });
    }
    RunLoggedIn([](PanelDriver&, COperatorPanelDlg&) {});
    ASSERT_EQ(shown.size(), 3u);
    for (const CString& text : shown) {
        EXPECT_EQ(text, CString(_T("Busy...\n\r[N.02.0194] Initializing ...")));
    }
}

// The arguments name neither ports nor the local flag, so the main window can appear only if the
// panel found the fake's ports under this key.
TEST_F(StartupTest, WithoutTheLocalFlagThePanelTakesTheRegistrysPortsOnTheDevicesOwnAddress) {
    platform::RegistryKey key;
    ASSERT_EQ(platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine,
                                            "Software\\QXC\\QXCTOC\\Ports", key),
              0);
    // Ports are stored as text, the command port under CRSL and the life-line port under LLSL.
    key.SetString("CRSL", std::to_string(Device().CommandPort()));
    key.SetString("LLSL", std::to_string(Device().LifeLinePort()));
    RunPanel({"h:Lab"}, [&](PanelDriver& panel) {
        ASSERT_TRUE(panel.LogIn(kUser, kPassword));
        EXPECT_NE(panel.WaitForMainWindow(), nullptr);
    });
    EXPECT_TRUE(RanMainWindow());
}

} // namespace
