// DeviceHost as a process on a throwaway display server, beside the
// simulated instrument: the display goes away while the device's stop is
// under way, and the program still ends with 0 and without a sanitizer's
// complaint.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/os/event.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/file_text.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/ui/testing/throwaway_display.h"
#include "sim/pc_client/device_run.h"
#include "sim/pc_client/pc_session.h"

namespace {

using platform::testing::FileText;

constexpr const char* kPassword = "Stop-Display-1";
constexpr int kReadySeconds = 180;
// At the device's own pace the stop's budget is a minute: a stop held up on
// the instrument lasts that long unless the display's loss ends it.
constexpr int kEndSeconds = 180;
constexpr int kTraceRounds = 3600;

TEST(StopDisplayLossTest, TheDisplayGoingAwayDuringTheStopStillEndsTheDeviceWithZero) {
    platform::testing::ScopedTempRoot root("qxctoc-stop-display");
    ASSERT_TRUE(root.Ok());
    ui_testing::ThrowawayDisplay display;
    ASSERT_FALSE(display.Name().empty());
    pc_client::DeviceRun run(platform::testing::BuildBin(), root.Path().string(), QXCTOC_INI_FILE);
    // With its panel, as a device starts: without one DeviceHost would wait
    // on the box that says so.
    run.SetDisplay(true);
    run.SetPanel(true);
    ASSERT_TRUE(run.Prepare(kPassword));
    setenv("DISPLAY", display.Name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const pid_t host = run.StartHost();
    unsetenv("DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    ASSERT_GT(host, 0);
    pc_client::Session session;
    ASSERT_TRUE(pc_client::LogInWhenReady(session, pc_client::OwnAddress(), run.CommandPort(), _T("admin"),
                                          CString(kPassword), kReadySeconds));

    // Once the shut-down is granted the instrument stops answering, so that
    // the core's stop waits on it: the stop is under way when the display
    // goes. (No fatal check until it answers again.)
    CTOCResponsePacket shutDown;
    ASSERT_TRUE(session.Core(_T("ShutDown"), {}, shutDown));
    ASSERT_EQ(0, shutDown.m_nResultCode) << shutDown.m_strErrorText.ToUtf8();
    kill(run.SimulatorPid(), SIGSTOP);
    // The main dialog has ended and the shut-down begun.
    const std::filesystem::path tracePath = root.Path() / "NAND_FLASH" / "qxctoc" / "Commands";
    const auto stopBegun = [&tracePath] {
        const std::string trace = FileText(tracePath);
        const std::size_t closing = trace.find("Closing core application");
        return closing == std::string::npos ? std::string::npos : trace.find("Splash screen closed", closing);
    };
    for (int round = 0; round < kTraceRounds && stopBegun() == std::string::npos; ++round) {
        platform::Event(true, false).Wait(50);
    }
    display.Kill();
    const int code = run.WaitHost(kEndSeconds);
    kill(run.SimulatorPid(), SIGCONT);

    const std::string output = FileText(root.Path() / "device_host.out");
    EXPECT_EQ(0, code) << output;
    EXPECT_EQ(std::string::npos, output.find("Sanitizer")) << output;
    const std::string trace = FileText(tracePath);
    const std::size_t stopped = stopBegun();
    ASSERT_NE(std::string::npos, stopped) << trace;
    // Found gone while the core's shut-down still waited on the instrument,
    // which would otherwise have run out the stop's budget.
    EXPECT_NE(std::string::npos, trace.find("The display went away", stopped)) << trace;
    EXPECT_EQ(std::string::npos, trace.find("[E.01.0483]")) << trace;
}

} // namespace
