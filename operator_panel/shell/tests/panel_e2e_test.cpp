// The panel in process against DeviceHost and the simulated instrument as
// processes, on their flash store at a high time scale: it logs in as the
// administrator, shows the device's status and tells once that the
// connection is lost when DeviceHost ends.
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/device_fixture.h"
#include "platform/os/clock.h"
#include "platform/os/tests/build_bin.h"
#include "platform/ui/message_box.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

namespace {

using panel_testing::PanelDriver;

constexpr const char* kDevicePassword = "Panel-E2e-1";
constexpr int kStopSeconds = 60;
constexpr UINT kUserLabel = 1019;
constexpr UINT kConfigName = 1023;
constexpr UINT kStatusLabel = 1021;

class PanelEndToEndTest : public panel_testing::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        StartDevice(kDevicePassword);
    }
};

TEST_F(PanelEndToEndTest, LogsInShowsTheStatusAndTellsOnceWhenTheDeviceEnds) {
    ASSERT_TRUE(WaitUntilReady());
    RunPanel(DeviceArguments(), [&](PanelDriver& panel) {
        ASSERT_TRUE(panel.LogIn(_T("admin"), CString(kDevicePassword)));
        COperatorPanelDlg* main = panel.WaitForMainWindow(kReadySeconds * 1000);
        ASSERT_NE(main, nullptr);
        // A packet of the device's status reached the status bar.
        ASSERT_TRUE(panel.WaitUntil([] { return GetGlobalStatus().GetLoggedInUserCount() >= 1; }));
        CString user, config;
        panel.OnGui([&] {
            main->GetDlgItemText(kUserLabel, user);
            main->GetDlgItemText(kConfigName, config);
            EXPECT_EQ(config, GetGlobalStatus().GetActvCnfgNm());
        });
        EXPECT_EQ(user, CString(_T("admin")));
        // The factory layout holds the preferences: the panel starts with
        // nothing to complain about.
        EXPECT_EQ(BoxTexts(), std::vector<CString>{});
        platform::ui::ClearMessageBoxLog();
        EXPECT_EQ(m_run->StopHost(kStopSeconds), 0);
        ASSERT_TRUE(panel.WaitUntil([] { return !platform::ui::MessageBoxLog().empty(); }));
        CString status;
        panel.OnGui([&] { main->GetDlgItemText(kStatusLabel, status); });
        EXPECT_EQ(status, CString(_T("Connection Lost")));
        // Later cycles add nothing.
        panel.WaitUntil([] { return false; }, 3000);
    });
    // The life line tells it once; a page whose fetch was under way when the
    // device went tells its failed send or receive.
    const CString lifeLine(_T("[E.02.0196] Unable to retrieve the lifeline status "
                              "information.\nReason(s):\nThe device might be closed."));
    const std::vector<CString> boxes = BoxTexts();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), lifeLine), 1);
    for (const CString& box : boxes)
        EXPECT_TRUE(box == lifeLine || box.Find(_T("[E.02.0427] Failed to send the request packet.")) >= 0 ||
                    box.Find(_T("[E.02.0423] Failed to receive response from the device.")) >= 0)
            << box.ToUtf8();
}

using ProgramTest = panel_testing::PanelFixture;

TEST_F(ProgramTest, EndsWithZeroOnSigtermAtItsLogin) {
    const std::string program = platform::testing::BuildBin() + "/operator_panel";
    std::vector<std::string> words{program};
    for (const std::string& argument : LocalArguments()) {
        words.push_back(argument);
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // Under ThreadSanitizer the program's drawing meets Qt's own pooled
    // threads, whose locking the sanitizer does not see; the shell's threads
    // are checked in this process.
    std::vector<std::string> settings{"QXCTOC_ROOT=" + Root().string(), "QT_QPA_PLATFORM=offscreen",
                                      "TSAN_OPTIONS=report_bugs=0"};
    std::vector<char*> environment;
    for (std::string& setting : settings) {
        environment.push_back(setting.data());
    }
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view name(*entry);
        if (name.rfind("QXCTOC_ROOT=", 0) != 0 && name.rfind("QT_QPA_PLATFORM=", 0) != 0 &&
            name.rfind("TSAN_OPTIONS=", 0) != 0) {
            environment.push_back(*entry);
        }
    }
    environment.push_back(nullptr);
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environment.data()), 0);
    // Authenticated: the login dialog is up next.
    const bool authenticated = Device().WaitForRequests(_T("AuthenticateDevice"));
    platform::Clock::Sleep(500);
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(authenticated);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Device().RequestsOf(_T("RegisterUser")).empty());
}

} // namespace
