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
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>

#include "operator_panel/launch/launched_panel.h"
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
constexpr int kReadySeconds = 180;
// The device's own pace: its shut-down shows its progress window for as long
// as a device's does.
constexpr double kTimeScale = 1;

using panel_launch::FileText;
using panel_launch::StackIndex;
using panel_launch::TopIndex;
using panel_launch::WaitFor;
using panel_launch::WindowsOf;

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
        return (panel = panel_launch::ChildRunning(host, bin + "/operator_panel")) > 0;
    })) << FileText(output);
    std::vector<std::string> argv =
        panel_launch::Words(FileText("/proc/" + std::to_string(panel) + "/cmdline"), '\0');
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
    panel_launch::TypeLogin(login.front(), "admin", kPassword);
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
    platform::Event(true, false).Wait(3000);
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
