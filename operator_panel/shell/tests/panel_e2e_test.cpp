// The panel in process against DeviceHost and the simulated instrument as
// processes, on their flash store at a high time scale: it logs in as the
// administrator, shows the device's status and tells once that the
// connection is lost when DeviceHost ends. The panel's program on the fake
// device: SIGTERM, and its display going away, end it with 0.
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/device_fixture.h"
#include "platform/os/clock.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/file_text.h"
#include "platform/ui/message_box.h"
#include "platform/ui/testing/throwaway_display.h"
#include "platform/ui/testing/x_input.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using panel_testing::PanelDriver;
using platform::testing::FileText;

constexpr const char* kDevicePassword = "Panel-E2e-1";
constexpr int kStopSeconds = 60;
constexpr UINT kUserLabel = 1019;
constexpr UINT kConfigName = 1023;
constexpr UINT kStatusLabel = 1021;
// How long the program on its own display may take to show its login, log
// in and end, in a loaded sanitizer build.
constexpr int kWindowRounds = 1800;
constexpr DWORD kLogInMs = 180000;
constexpr DWORD kEndMs = 180000;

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
        // A page whose fetch was under way may tell its failure before the
        // life line tells the loss.
        CString status;
        EXPECT_TRUE(panel.WaitUntil([&] {
            main->GetDlgItemText(kStatusLabel, status);
            return status == CString(_T("Connection Lost"));
        })) << status.ToUtf8();
        ASSERT_TRUE(panel.WaitUntil([] { return !platform::ui::MessageBoxLog().empty(); }));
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

// The panel's program started on the fake device, with the settings given
// in its environment in place of the test process's own (its standard error
// into `errors` when given); its process id, or -1.
pid_t StartProgram(const std::vector<std::string>& arguments, std::vector<std::string> settings,
                   const std::string& errors = std::string()) {
    const std::string program = platform::testing::BuildBin() + "/operator_panel";
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // Under ThreadSanitizer the program's drawing meets Qt's own pooled
    // threads, whose locking the sanitizer does not see; the shell's threads
    // are checked in this process.
    settings.push_back("TSAN_OPTIONS=report_bugs=0");
    std::vector<char*> environment;
    for (std::string& setting : settings) {
        environment.push_back(setting.data());
    }
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view name(*entry);
        const bool replaced = std::any_of(settings.begin(), settings.end(), [&](const std::string& setting) {
            return name.substr(0, name.find('=') + 1) == setting.substr(0, setting.find('=') + 1);
        });
        if (!replaced) {
            environment.push_back(*entry);
        }
    }
    environment.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errors.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    }
    pid_t child = -1;
    const int started =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? child : -1;
}

// The program's exit status once it has ended within `ms` of platform time;
// -1 when it has not (it is then killed).
int WaitForExit(pid_t child, DWORD ms) {
    int status = -1;
    const auto deadline = platform::Clock::HostDeadline(ms);
    while (waitpid(child, &status, WNOHANG) != child) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        platform::Clock::Sleep(50);
    }
    return status;
}

using ProgramTest = panel_testing::PanelFixture;

TEST_F(ProgramTest, EndsWithZeroOnSigtermAtItsLogin) {
    const pid_t child =
        StartProgram(LocalArguments(), {"QXCTOC_ROOT=" + Root().string(), "QT_QPA_PLATFORM=offscreen"});
    ASSERT_GT(child, 0);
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

// The display server goes away under the logged-in panel: the panel ends
// its session as its exit does (its life line and device links closed, its
// threads ended) and ends with 0, rather than in the exit handlers Qt runs
// under its threads, and leaves no exception file.
TEST_F(ProgramTest, TheDisplayGoingAwayEndsTheSessionWithZero) {
    ui_testing::ThrowawayDisplay display;
    ASSERT_FALSE(display.Name().empty());
    const std::string errors = (Root() / "panel.err").string();
    const pid_t child = StartProgram(
        LocalArguments(),
        {"QXCTOC_ROOT=" + Root().string(), "QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.Name()}, errors);
    ASSERT_GT(child, 0);
    const std::string x = "DISPLAY=" + display.Name() + " xdotool";
    std::string login;
    // A program that ended before its login showed is told at once, with why.
    int ended = -1;
    for (int round = 0; round < kWindowRounds && login.empty(); ++round) {
        login = ui_testing::CommandOutput(x + " search --all --onlyvisible --pid " + std::to_string(child) +
                                          " --name '^User Login$' 2>/dev/null");
        if (login.empty()) {
            if (waitpid(child, &ended, WNOHANG) == child) {
                FAIL() << "the panel ended (" << ended << ") before its login showed\n" << FileText(errors);
            }
            platform::Clock::Sleep(100);
        }
    }
    ASSERT_FALSE(login.empty()) << FileText(errors);
    const std::string window = login.substr(0, login.find('\n'));
    ui_testing::TypeLogin(x, window, CString(kUser).ToUtf8(), CString(kPassword).ToUtf8());
    // Logged in, with the main window's life line polling.
    ASSERT_TRUE(Device().WaitForRequests(_T("RegisterUser"), 1, kLogInMs)) << FileText(errors);
    const std::size_t polled = Device().LifeLineRequestTicks().size();
    ASSERT_TRUE(Device().WaitForLifeLineRequests(polled + 2, kLogInMs));

    display.Kill();
    const int status = WaitForExit(child, kEndMs);
    const std::string output = FileText(errors);
    ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_NE(output.find("the display went away"), std::string::npos) << output;
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Root())) {
        EXPECT_EQ(entry.path().filename().string().find("Exception"), std::string::npos) << entry.path();
    }
}

} // namespace
