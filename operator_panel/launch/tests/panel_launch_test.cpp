// DeviceHost with the panel laid out in its application folder, on a display
// server of the device's size, as a device starts: the panel gets its
// arguments, the login lies over DeviceHost's window and takes X input, its
// Exit dialog (and the box that refuses it during the power-up) shows centred
// above it, and a PC's shut-down ends DeviceHost, whose progress window shows
// above the panel; the panel tells once in a centred box that the device
// went, and SIGTERM ends it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>

#include "operator_panel/launch/launched_panel.h"
#include "operator_panel/launch/tests/stack_watch.h"
#include "platform/os/event.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/file_text.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/ui/desktop.h"
#include "platform/ui/testing/gui_program.h"
#include "platform/ui/testing/screen.h"
#include "platform/ui/testing/x_input.h"
#include "sim/pc_client/device_run.h"
#include "sim/pc_client/framed_link.h"
#include "sim/pc_client/pc_session.h"

namespace {

constexpr const char* kPassword = "Launch-E2e-1";
constexpr int kReadySeconds = 180;
// The device's own pace: its shut-down shows its progress window for as long
// as a device's does.
constexpr double kTimeScale = 1;

using panel_launch::StackIndex;
using panel_launch::WaitFor;
using panel_launch::WindowsOf;
using platform::testing::FileText;

using panel_launch::Place;
using panel_launch::PlaceOf;
using panel_launch::ShownWindowsOf;

constexpr int kWidth = platform::ui::kScreenWidth;
constexpr int kHeight = platform::ui::kScreenHeight;
constexpr QRgb kCaption = qRgb(0x00, 0x00, 0x80);
// The main window's Exit button, in the middle of its place on the screen
// (the window's template at 1.5 pixels a dialog unit).
constexpr int kExitButtonX = 445;
constexpr int kExitButtonY = 28;
// Exit is refused during the device's power-up: taps until the panel has
// heard of its end.
constexpr int kExitTaps = 10;
// A message box's button: its middle lies this far above the box's lower
// edge (frame, margin and half the button).
constexpr int kBoxButtonRise = 26;
constexpr int kPowerUpActivity = 55;
constexpr int kPowerUpSeconds = 600;

bool WithinTheScreen(unsigned long window) {
    const Place place = PlaceOf(window);
    return place.x >= 0 && place.y >= 0 && place.x + place.width <= kWidth &&
           place.y + place.height <= kHeight;
}

// Twice the centre: a window of odd size centred on the screen is half a
// pixel off.
int DoubleCentreX(const Place& place) {
    return 2 * place.x + place.width;
}
int DoubleCentreY(const Place& place) {
    return 2 * place.y + place.height;
}

// A box or dialog of the panel: within the screen, centred on it (a window
// of odd size is half a pixel off), and above the panel's main window.
void ExpectCentredAbove(unsigned long window, unsigned long main, const char* what) {
    const Place place = PlaceOf(window);
    EXPECT_TRUE(WithinTheScreen(window)) << what;
    EXPECT_NEAR(DoubleCentreX(place), kWidth, 1) << what;
    EXPECT_NEAR(DoubleCentreY(place), kHeight, 1) << what;
    EXPECT_GT(StackIndex(window), StackIndex(main)) << what;
}

// The panel's windows shown besides its main window.
std::vector<unsigned long> OthersShown(pid_t panel, unsigned long main) {
    std::vector<unsigned long> others = ShownWindowsOf(panel);
    others.erase(std::remove(others.begin(), others.end(), main), others.end());
    return others;
}

// A click at a place of the screen, as a touch there.
void ClickAt(int x, int y) {
    ui_testing::CommandOutput("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                              " click 1");
}

// Starts the help viewer from the device's root as the panel does, on the
// same display and device layout.
pid_t StartHelpViewer(const std::string& root, const std::string& page) {
    const std::string program = root + "/peghelp.exe";
    const pid_t viewer = fork();
    if (viewer == 0) {
        setenv("QXCTOC_ROOT", root.c_str(), 1);
        execl(program.c_str(), program.c_str(), page.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return viewer;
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
    EXPECT_TRUE(WithinTheScreen(device.front()));
    // The panel shows its login, centred across the screen, over its splash,
    // which is centred; nothing else of the panel stays up (the start-up's
    // busy window has gone).
    std::vector<unsigned long> panelShown;
    EXPECT_TRUE(WaitFor(10, [&] { return (panelShown = ShownWindowsOf(panel)).size() == 2; }))
        << panelShown.size() << " windows of the panel shown";
    const Place loginPlace = PlaceOf(login.front());
    EXPECT_TRUE(WithinTheScreen(login.front()));
    EXPECT_NEAR(DoubleCentreX(loginPlace), kWidth, 1);
    for (const unsigned long window : panelShown) {
        if (window != login.front()) {
            EXPECT_LT(StackIndex(window), StackIndex(login.front()));
            EXPECT_NEAR(DoubleCentreX(PlaceOf(window)), kWidth, 1);
            EXPECT_NEAR(DoubleCentreY(PlaceOf(window)), kHeight, 1);
        }
    }
    // The picture once the login is painted (its caption at both ends).
    const QImage screen = ui_testing::GrabScreenWhen([&](const QImage& shot) {
        const int row = loginPlace.y + platform::ui::kDialogFrameWidth + 2;
        return !shot.isNull() && shot.pixel(loginPlace.x + 6, row) == kCaption &&
               shot.pixel(loginPlace.x + loginPlace.width - 6, row) == kCaption;
    });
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
    // The main window fills the screen, alone of the panel's windows once
    // the busy window of its start has gone.
    const Place mainPlace = PlaceOf(main.front());
    EXPECT_EQ(std::vector<int>({mainPlace.x, mainPlace.y, mainPlace.width, mainPlace.height}),
              std::vector<int>({0, 0, kWidth, kHeight}));
    EXPECT_TRUE(WaitFor(10, [&] { return ShownWindowsOf(panel) == main; })) << ShownWindowsOf(panel).size();
    EXPECT_GT(StackIndex(main.front()), StackIndex(device.front()));

    // The help viewer, as the panel starts it, shows above the panel over
    // the whole screen; OK in its caption closes it, and the panel is on top
    // again.
    const pid_t viewer =
        StartHelpViewer(root.Path().string(), "\\NAND_FLASH\\qxctoc\\Help\\Rd-Sequence.html");
    ASSERT_GT(viewer, 0);
    std::vector<unsigned long> help;
    EXPECT_TRUE(WaitFor(60, [&] { return !(help = ShownWindowsOf(viewer)).empty(); }));
    if (!help.empty()) {
        EXPECT_GT(StackIndex(help.front()), StackIndex(main.front()));
        const Place helpPlace = PlaceOf(help.front());
        EXPECT_EQ(std::vector<int>({helpPlace.x, helpPlace.y, helpPlace.width, helpPlace.height}),
                  std::vector<int>({0, 0, kWidth, kHeight}));
        ui_testing::GrabScreenWhen([&](const QImage& shot) {
            return !shot.isNull() && shot.pixel(kWidth / 2, platform::ui::kCaptionHeight / 2) == kCaption;
        });
        const int okX = kWidth - platform::ui::kDialogFrameWidth - platform::ui::kCaptionButtonInset -
                        platform::ui::kCaptionButtonWidth / 2;
        const int okY = platform::ui::kDialogFrameWidth + platform::ui::kCaptionHeight / 2;
        ui_testing::CommandOutput("xdotool mousemove " + std::to_string(okX) + " " + std::to_string(okY) +
                                  " click 1");
    }
    int viewerExit = -1;
    EXPECT_TRUE(WaitFor(30, [&] { return waitpid(viewer, &viewerExit, WNOHANG) == viewer; }));
    if (viewerExit == -1) {
        kill(viewer, SIGKILL);
        waitpid(viewer, &viewerExit, 0);
    }
    EXPECT_TRUE(WIFEXITED(viewerExit) && WEXITSTATUS(viewerExit) == 0) << viewerExit;
    EXPECT_GT(StackIndex(main.front()), StackIndex(device.front()));
    EXPECT_EQ(ShownWindowsOf(panel), main);

    // Exit on the main window: refused with a box while the device powers
    // up, then the exit dialog; each centred above the panel. Cancel closes
    // the dialog and leaves the panel as it was.
    std::vector<unsigned long> exitDialog;
    for (int tap = 0; tap < kExitTaps && exitDialog.empty() && !HasFailure(); ++tap) {
        ClickAt(kExitButtonX, kExitButtonY);
        std::vector<unsigned long> shown;
        ASSERT_TRUE(WaitFor(60, [&] { return !(shown = OthersShown(panel, main.front())).empty(); }))
            << "Exit showed nothing";
        exitDialog = WindowsOf(panel, "^Exit$");
        if (!exitDialog.empty()) {
            break;
        }
        std::printf("Exit refused during the power-up: the box checked, then Exit again\n");
        ExpectCentredAbove(shown.front(), main.front(), "the refusal box");
        // OK, the box's one button, lies centred across its foot.
        const Place box = PlaceOf(shown.front());
        ClickAt(box.x + box.width / 2, box.y + box.height - kBoxButtonRise);
        EXPECT_TRUE(WaitFor(60, [&] { return OthersShown(panel, main.front()).empty(); }));
        // The panel hears of the power-up's end with the device's next packet.
        EXPECT_TRUE(WaitFor(kPowerUpSeconds, [&] {
            return line.Poll(status) && (status.GetOngoingActivityMask() & (1ULL << kPowerUpActivity)) == 0;
        }));
    }
    ASSERT_EQ(exitDialog.size(), 1U);
    ExpectCentredAbove(exitDialog.front(), main.front(), "the exit dialog");
    ui_testing::CommandOutput("xdotool windowfocus --sync " + std::to_string(exitDialog.front()) +
                              " key Escape");
    EXPECT_TRUE(WaitFor(60, [&] { return ShownWindowsOf(panel) == main; })) << ShownWindowsOf(panel).size();

    // A PC shuts the device down: its progress window (no caption) lies above
    // the panel while it stops. It shows only for the stop, so the screen's
    // changes are watched from before the request.
    panel_launch::StackWatch stack;
    ASSERT_TRUE(stack.Connected());
    EXPECT_FALSE(stack.WaitForShownAbove(device.front(), main.front(), 0))
        << "a device window before the stop";
    CTOCResponsePacket shutDown;
    ASSERT_TRUE(pc.Core(_T("ShutDown"), {}, shutDown));
    EXPECT_EQ(shutDown.m_nResultCode, 0) << shutDown.m_strErrorText.ToUtf8();
    EXPECT_TRUE(stack.WaitForShownAbove(device.front(), main.front(), 60));
    EXPECT_EQ(run.WaitHost(60), 0) << FileText(output);

    // The panel tells once that the device went and waits on its box,
    // centred above it.
    const std::string lost = "[E.02.0196] Unable to retrieve the lifeline status information.";
    EXPECT_TRUE(WaitFor(60, [&] { return Count(FileText(output), lost) >= 1; }));
    std::vector<unsigned long> lostBox;
    EXPECT_TRUE(WaitFor(60, [&] { return !(lostBox = OthersShown(panel, main.front())).empty(); }));
    if (!lostBox.empty()) {
        ExpectCentredAbove(lostBox.front(), main.front(), "the connection-lost box");
    }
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
