// DeviceHost with the panel laid out in its application folder, on a display
// server of the device's size, as a device starts: the panel gets its
// arguments, the login lies over DeviceHost's window and takes X input, and
// a PC's shut-down ends DeviceHost, whose progress window shows above the
// panel; the panel tells once that the device went, and SIGTERM ends it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>

#include "platform/os/event.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/ui/desktop.h"
#include "platform/ui/testing/gui_program.h"
#include "platform/ui/testing/screen.h"
#include "sim/pc_client/device_run.h"
#include "sim/pc_client/framed_link.h"
#include "sim/pc_client/pc_session.h"

namespace {

constexpr const char* kPassword = "Launch-E2e-1";
constexpr int kReadySeconds = 60;
// The device's own pace: its shut-down shows its progress window for as long
// as a device's does.
constexpr double kTimeScale = 1;

void Pause(DWORD ms) {
    platform::Event(true, false).Wait(ms);
}

// Polls `done` every 100 ms for at most `seconds`.
template <class Done> bool WaitFor(int seconds, Done done) {
    for (int round = 0; round < seconds * 10; ++round) {
        if (done()) {
            return true;
        }
        Pause(100);
    }
    return done();
}

// What a command prints on its standard output.
std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t read; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            text.append(buffer, read);
        }
        pclose(pipe);
    }
    return text;
}

std::vector<std::string> Words(const std::string& text, char separator) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; std::getline(in, word, separator);) {
        if (!word.empty()) {
            words.push_back(word);
        }
    }
    return words;
}

std::string FileText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The child of `parent` running the executable `program`; -1 when none.
pid_t ChildRunning(pid_t parent, const std::string& program) {
    const std::string wanted = std::filesystem::canonical(program).string();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path() / "exe", unreadable).string() != wanted) {
            continue;
        }
        const std::string stat = FileText(entry.path().string() + "/stat");
        const std::size_t close = stat.rfind(')');
        std::istringstream fields(close == std::string::npos ? std::string() : stat.substr(close + 2));
        char state = 0;
        pid_t ppid = -1;
        fields >> state >> ppid;
        if (ppid == parent) {
            return static_cast<pid_t>(std::stol(name));
        }
    }
    return -1;
}

// The visible top-level windows of a process whose caption matches the
// pattern ("" any).
std::vector<unsigned long> WindowsOf(pid_t process, const std::string& caption = "") {
    std::vector<unsigned long> windows;
    for (const std::string& word :
         Words(Output("xdotool search --all --onlyvisible --pid " + std::to_string(process) + " --name '" +
                      caption + "' 2>/dev/null"),
               '\n')) {
        windows.push_back(std::stoul(word));
    }
    return windows;
}

// The place of a window in the screen's stack: higher is nearer the viewer;
// -1 when the screen has no such window.
int StackIndex(unsigned long window) {
    // The root's children, the top one first.
    std::vector<unsigned long> stack;
    for (const std::string& line : Words(Output("xwininfo -root -children 2>/dev/null"), '\n')) {
        const std::size_t id = line.find("0x");
        if (id != std::string::npos && line.find("children") == std::string::npos &&
            line.find("root window") == std::string::npos) {
            stack.push_back(std::stoul(line.substr(id), nullptr, 16));
        }
    }
    const auto found = std::find(stack.begin(), stack.end(), window);
    return found == stack.end() ? -1 : static_cast<int>(stack.end() - found);
}

// The highest place of any of the windows.
int TopIndex(const std::vector<unsigned long>& windows) {
    int top = -1;
    for (const unsigned long window : windows) {
        top = std::max(top, StackIndex(window));
    }
    return top;
}

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(PanelLaunchTest, DeviceHostStartsThePanelWhichLogsInAndOutlivesTheDeviceOnce) {
    if (!platform::ui::OnDisplayServer()) {
        GTEST_SKIP() << "needs an X display server";
    }
    // The panel outlives DeviceHost: it becomes this process's child then.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string bin = platform::testing::BuildBin();
    platform::testing::ScopedTempRoot root("qxctoc-panel-launch");
    pc_client::DeviceRun run(bin, root.Path().string(), QXCTOC_INI_FILE);
    run.SetPanel(true);
    run.SetDisplay(true);
    run.SetTimeScale(kTimeScale);
    ASSERT_TRUE(run.Prepare(kPassword));
    ASSERT_GT(run.StartHost(), 0);
    const pid_t host = run.HostPid();

    pid_t panel = -1;
    const std::string output = root.Path().string() + "/device_host.out";
    ASSERT_TRUE(WaitFor(kReadySeconds, [&] {
        return (panel = ChildRunning(host, bin + "/operator_panel")) > 0;
    })) << FileText(output);
    std::vector<std::string> argv = Words(FileText("/proc/" + std::to_string(panel) + "/cmdline"), '\0');
    ASSERT_FALSE(argv.empty());
    argv.erase(argv.begin());
    EXPECT_EQ(argv,
              (std::vector<std::string>{"h:Device", "-S", "-PC" + std::to_string(run.PanelCommandPort()),
                                        "-PL" + std::to_string(run.PanelLifeLinePort())}));

    pc_client::Session pc;
    ASSERT_TRUE(pc_client::LogInWhenReady(pc, pc_client::OwnAddress(), run.CommandPort(), _T("admin"),
                                          CString(kPassword), kReadySeconds));
    pc_client::LifeLine line;
    ASSERT_TRUE(line.Connect(pc_client::OwnAddress(), run.LifeLinePort()));
    CTOCStatusStruct status;
    ASSERT_TRUE(line.Poll(status));
    const int before = status.GetLoggedInUserCount();

    // The login over DeviceHost's main dialog.
    std::vector<unsigned long> device;
    std::vector<unsigned long> login;
    ASSERT_TRUE(WaitFor(kReadySeconds, [&] {
        device = WindowsOf(host, "^TOC Device$");
        login = WindowsOf(panel, "^User Login$");
        return device.size() == 1 && login.size() == 1;
    }));
    EXPECT_GT(StackIndex(login.front()), StackIndex(device.front()));
    const QImage screen = ui_testing::GrabScreenWhen([](const QImage& shot) { return !shot.isNull(); });
    ASSERT_EQ(screen.size(), QSize(platform::ui::kScreenWidth, platform::ui::kScreenHeight));
    // Kept beside the build for a look at it.
    EXPECT_TRUE(screen.save(QString::fromStdString(bin + "/../panel_launch_login.png")));

    // The operator types at the login, as on the device's keyboard.
    const std::string window = std::to_string(login.front());
    Output("xdotool windowfocus --sync " + window + " type --delay 20 admin");
    Output("xdotool key Tab type --delay 20 '" + std::string(kPassword) + "'");
    Output("xdotool key Return");
    EXPECT_TRUE(WaitFor(kReadySeconds, [&] {
        return line.Poll(status) && status.GetLoggedInUserCount() == before + 1;
    })) << status.GetLoggedInUserCount();
    std::vector<unsigned long> main;
    ASSERT_TRUE(WaitFor(kReadySeconds, [&] { return !(main = WindowsOf(panel, "QXCTOC")).empty(); }));

    // A PC shuts the device down: its progress window (no caption) lies above
    // the panel while it stops.
    CTOCResponsePacket shutDown;
    ASSERT_TRUE(pc.Core(_T("ShutDown"), {}, shutDown));
    EXPECT_EQ(shutDown.m_nResultCode, 0) << shutDown.m_strErrorText.ToUtf8();
    bool progressAbove = false;
    WaitFor(60, [&] {
        std::vector<unsigned long> others = WindowsOf(host);
        others.erase(std::remove(others.begin(), others.end(), device.front()), others.end());
        progressAbove = progressAbove || TopIndex(others) > TopIndex(main);
        return progressAbove || kill(host, 0) != 0;
    });
    EXPECT_TRUE(progressAbove);
    EXPECT_EQ(run.WaitHost(60), 0) << FileText(output);

    // The panel tells once that the device went and waits on its box.
    const std::string lost = "[E.02.0196] Unable to retrieve the lifeline status information.";
    EXPECT_TRUE(WaitFor(60, [&] { return Count(FileText(output), lost) >= 1; }));
    Pause(3000);
    EXPECT_EQ(Count(FileText(output), lost), 1) << FileText(output);
    kill(panel, SIGTERM);
    int exit = 0;
    ASSERT_EQ(waitpid(panel, &exit, 0), panel);
    ASSERT_TRUE(WIFEXITED(exit)) << exit;
    EXPECT_EQ(WEXITSTATUS(exit), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.Path())) {
        EXPECT_EQ(entry.path().filename().string().find("Exception"), std::string::npos) << entry.path();
    }
}

} // namespace
