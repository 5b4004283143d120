// DeviceHost as a process beside the simulated instrument, on a temporary
// flash store at a high time scale: a PC logs in once the core is ready, and
// "ShutDown" ends the program with exit code 0.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/os/event.h"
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

// What scripts/run waits for: once a connection without a session finds
// the core started, a login's first core request is served, and the debug
// trace holds the platform time of every start-up step.
TEST_F(DeviceEndToEndTest, TheCoreServesOnceItIsFoundStarted) {
    bool started = false;
    for (int attempt = 0; attempt < kReadySeconds * 20 && !started; ++attempt) {
        pc_client::Session probe;
        started =
            probe.Connect(pc_client::OwnAddress(), m_run.CommandPort()) && pc_client::CoreStarted(probe);
        if (!started) {
            platform::Event(true, false).Wait(50);
        }
    }
    ASSERT_TRUE(started);
    pc_client::Session session;
    ASSERT_TRUE(session.Connect(pc_client::OwnAddress(), m_run.CommandPort()));
    ASSERT_EQ(0, session.LogIn(_T("admin"), kPassword));
    CTOCResponsePacket answer;
    ASSERT_TRUE(session.Core(pc_client::kCoreProbe, {}, answer));
    EXPECT_EQ(0, answer.m_nResultCode) << answer.m_strErrorText.ToUtf8();

    std::ifstream file(m_root.Path() / "NAND_FLASH" / "qxctoc" / "Commands");
    const std::string trace((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const char* step :
         {"[InitializeInstrument] Step times: files and settings", "peripherals", "firmware versions",
          "[CoreStarterProc] Step times: UpdateDTSConfigSettings", "InitializeInstrument",
          "RestoreActiveAuditSettings", "InitializeStateMachine"}) {
        EXPECT_NE(std::string::npos, trace.find(step)) << step;
    }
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
