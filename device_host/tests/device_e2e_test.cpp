// DeviceHost as a process beside the simulated instrument, on a temporary
// flash store at a high time scale: a PC logs in once the core is ready, and
// "ShutDown" ends the program with exit code 0.
#include <gtest/gtest.h>

#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "sim/pc_client/device_run.h"
#include "sim/pc_client/pc_session.h"

namespace {

constexpr const char* kPassword = "E2e-Pass-1";
constexpr int kReadySeconds = 180;
constexpr int kShutdownSeconds = 60;

bool LogInWhenReady(pc_client::Session& session, const pc_client::DeviceRun& run) {
    return pc_client::LogInWhenReady(session, pc_client::OwnAddress(), run.CommandPort(), _T("admin"),
                                     kPassword, kReadySeconds);
}

class DeviceEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.Ok());
        m_run.SetTimeScale(20);
        ASSERT_TRUE(m_run.Prepare(kPassword));
        ASSERT_GT(m_run.StartHost(), 0);
    }

    platform::testing::ScopedTempRoot m_root{"qxctoc-device-e2e"};
    pc_client::DeviceRun m_run{platform::testing::BuildBin(), m_root.Path().string(), QXCTOC_INI_FILE};
};

TEST_F(DeviceEndToEndTest, APcLogsInAndShutsTheDeviceDown) {
    pc_client::DeviceRun& run = m_run;
    pc_client::Session session;
    ASSERT_TRUE(LogInWhenReady(session, run));

    pc_client::LifeLine line;
    ASSERT_TRUE(line.Connect(pc_client::OwnAddress(), run.LifeLinePort()));
    CTOCStatusStruct status;
    ASSERT_TRUE(line.Poll(status));
    EXPECT_EQ(1, status.GetLoggedInUserCount());

    CTOCResponsePacket shutDown;
    ASSERT_TRUE(session.Core(_T("ShutDown"), {}, shutDown));
    EXPECT_EQ(0, shutDown.m_nResultCode) << shutDown.m_strErrorText.ToUtf8();
    EXPECT_EQ(0, run.WaitHost(kShutdownSeconds));
}

// SIGTERM ends the device as its "Shutdown" does, connected clients or not.
TEST_F(DeviceEndToEndTest, SigtermEndsTheDeviceCleanly) {
    pc_client::Session session;
    ASSERT_TRUE(LogInWhenReady(session, m_run));
    EXPECT_EQ(0, m_run.StopHost(kShutdownSeconds));
    CTOCResponsePacket answer;
    EXPECT_FALSE(session.Core(_T("GetReplNumberForCRDS"), {}, answer));
}

} // namespace
