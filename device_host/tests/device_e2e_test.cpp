// DeviceHost as a process beside the simulated instrument, on a temporary
// flash store at a high time scale: a PC logs in once the core is ready, and
// "ShutDown" ends the program with exit code 0; the factory's records bring
// the device up through Power Up; the simulator's control socket changes
// what the start-up reads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/event.h"
#include "platform/os/registry.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/file_text.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/ui/testing/throwaway_display.h"
#include "sim/pc_client/device_run.h"
#include "sim/pc_client/pc_session.h"

namespace {

using platform::testing::FileText;
using ui_testing::ThrowawayDisplay;

constexpr const char* kPassword = "E2e-Pass-1";
constexpr int kReadySeconds = 180;
constexpr int kShutdownSeconds = 60;

bool LogInWhenReady(pc_client::Session& session, const pc_client::DeviceRun& run) {
    return pc_client::LogInWhenReady(session, pc_client::OwnAddress(), run.CommandPort(), _T("admin"),
                                     kPassword, kReadySeconds);
}

constexpr int kPowerUpActivity = 55;

bool PoweringUp(const CTOCStatusStruct& status) {
    return (status.GetOngoingActivityMask() & (1ULL << kPowerUpActivity)) != 0;
}

// Polls the life line until the status record is `done`; false when the line
// fails, or after two minutes, which only a hang reaches.
bool PollUntil(pc_client::LifeLine& line, CTOCStatusStruct& status,
               const std::function<bool(const CTOCStatusStruct&)>& done) {
    for (int poll = 0; poll < 600; ++poll) {
        if (!line.Poll(status)) {
            return false;
        }
        if (done(status)) {
            return true;
        }
        platform::Event(true, false).Wait(200);
    }
    return false;
}

bool Holds(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& text : texts) {
        if (text.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class DeviceEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.Ok());
        m_run.SetTimeScale(20);
        ASSERT_TRUE(m_run.Prepare(kPassword));
    }

    // Starts DeviceHost, logs the session in once the core serves, and the
    // status record then.
    CTOCStatusStruct StartAndLogIn(pc_client::Session& session) {
        CTOCStatusStruct status;
        EXPECT_GT(m_run.StartHost(), 0);
        pc_client::LifeLine line;
        EXPECT_TRUE(LogInWhenReady(session, m_run) &&
                    line.Connect(pc_client::OwnAddress(), m_run.LifeLinePort()) && line.Poll(status));
        return status;
    }

    // The device's debug trace.
    std::filesystem::path TracePath() const { return m_root.Path() / "NAND_FLASH" / "qxctoc" / "Commands"; }

    platform::testing::ScopedTempRoot m_root{"qxctoc-device-e2e"};
    pc_client::DeviceRun m_run{platform::testing::BuildBin(), m_root.Path().string(), QXCTOC_INI_FILE};
};

TEST_F(DeviceEndToEndTest, APcLogsInAndShutsTheDeviceDown) {
    ASSERT_GT(m_run.StartHost(), 0);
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
    EXPECT_EQ(std::string::npos, FileText(TracePath()).find("[E.01.0483]"));
}

// What scripts/run waits for: once a connection without a session finds
// the core started, a login's first core request is served, and the debug
// trace holds the platform time of every start-up step.
TEST_F(DeviceEndToEndTest, TheCoreServesOnceItIsFoundStarted) {
    ASSERT_GT(m_run.StartHost(), 0);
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

    const std::string trace = FileText(TracePath());
    for (const char* step :
         {"[InitializeInstrument] Step times: files and settings", "peripherals", "firmware versions",
          "[CoreStarterProc] Step times: UpdateDTSConfigSettings", "InitializeInstrument",
          "RestoreActiveAuditSettings", "InitializeStateMachine"}) {
        EXPECT_NE(std::string::npos, trace.find(step)) << step;
    }
}

// SIGTERM ends the device as its "Shutdown" does, connected clients or not.
TEST_F(DeviceEndToEndTest, SigtermEndsTheDeviceCleanly) {
    ASSERT_GT(m_run.StartHost(), 0);
    pc_client::Session session;
    ASSERT_TRUE(LogInWhenReady(session, m_run));
    EXPECT_EQ(0, m_run.StopHost(kShutdownSeconds));
    CTOCResponsePacket answer;
    EXPECT_FALSE(session.Core(_T("GetReplNumberForCRDS"), {}, answer));
}

// An instrument that stops answering during the shut-down keeps the core's
// threads busy past the stop's budget: the program then ends with 0 without
// releasing (or destroying at its exit) anything those threads still use.
TEST_F(DeviceEndToEndTest, AStopPastItsBudgetEndsTheProgramWithoutReleasingUnderRunningThreads) {
    pc_client::Session session;
    StartAndLogIn(session);
    ASSERT_FALSE(HasFailure());
    kill(m_run.SimulatorPid(), SIGSTOP);
    const int code = m_run.StopHost(kShutdownSeconds);
    kill(m_run.SimulatorPid(), SIGCONT);
    const std::string output = FileText(m_root.Path() / "device_host.out");
    EXPECT_EQ(0, code) << output;
    EXPECT_EQ(std::string::npos, output.find("Sanitizer")) << output;
    // The stop did overrun: the core's shut-down timed out.
    EXPECT_NE(std::string::npos, FileText(TracePath()).find("[E.01.0483]"));
}

// DeviceHost on a display whose server goes away under its main dialog (the
// panel it launched goes with it): the device shuts down as it does
// without a display and ends with 0, rather than in the exit handlers Qt
// would run under its threads.
TEST_F(DeviceEndToEndTest, TheDisplayGoingAwayShutsTheDeviceDown) {
    ThrowawayDisplay display;
    ASSERT_FALSE(display.Name().empty());
    setenv("DISPLAY", display.Name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    m_run.SetDisplay(true);
    m_run.SetPanel(true);
    ASSERT_TRUE(m_run.LayOut(kPassword));
    pc_client::Session session;
    StartAndLogIn(session);
    unsetenv("DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    ASSERT_FALSE(HasFailure());
    for (int round = 0;
         round < 200 && FileText(TracePath()).find("Launching UI for Core") == std::string::npos; ++round) {
        platform::Event(true, false).Wait(50);
    }
    display.Kill();
    const int code = m_run.WaitHost(kShutdownSeconds);
    const std::string output = FileText(m_root.Path() / "device_host.out");
    EXPECT_EQ(0, code) << output;
    EXPECT_EQ(std::string::npos, output.find("Sanitizer")) << output;
    const std::string trace = FileText(TracePath());
    EXPECT_NE(std::string::npos, trace.find("shutdown in progress", trace.find("The display went away")))
        << trace;
}

// What the factory lays out lets the device start whole: its active
// configuration is restored, the default methods are found, the transfer
// and audit settings are restored, and Power Up runs in a chamber; the run
// log holds no warning or error, nor does the status bar, nor a page said
// to be modified.
TEST_F(DeviceEndToEndTest, AFactoryLayoutStartsWithoutComplaintsAndPowersUp) {
    pc_client::Session session;
    const CTOCStatusStruct status = StartAndLogIn(session);
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(PoweringUp(status) || status.GetStateMsg(SM_FIRST).ToUtf8() == "Standby")
        << status.GetStateMsg(SM_FIRST).ToUtf8();
    const std::vector<std::string> log = pc_client::RunLogTexts(session);
    for (const char* complaint :
         {"[E.01.0718]", "[E.01.0679]", "[W.01.0614]", "[W.01.0638]", "[E.01.0347]"}) {
        EXPECT_FALSE(Holds(log, complaint)) << complaint;
        EXPECT_EQ(std::string::npos, status.GetDtldStatusMsg().ToUtf8().find(complaint)) << complaint;
    }
    for (const std::string& complaint : pc_client::RunLogComplaints(session)) {
        ADD_FAILURE() << "the run log holds \"" << complaint << '"';
    }
    // The restored configuration changes no page: no entry says one changed.
    EXPECT_FALSE(Holds(log, "[N.01.0319]"));
    EXPECT_EQ(MSG_TYPE_TEXT, status.GetStatusMsgType()) << status.GetDtldStatusMsg().ToUtf8();
}

// The instrument lost while the device powers up raises a system error that
// aborts Power Up; once the device rests in Standby, the status record still
// holds the error's text beside its flag, for a PC that reads it later.
TEST_F(DeviceEndToEndTest, ALostInstrumentLeavesTheErrorsTextBesideItsFlagInStandby) {
    pc_client::Session session;
    CTOCStatusStruct status = StartAndLogIn(session);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(PoweringUp(status)) << status.GetStateMsg(SM_FIRST).ToUtf8();
    ASSERT_EQ(0, kill(m_run.SimulatorPid(), SIGKILL));
    pc_client::LifeLine line;
    ASSERT_TRUE(line.Connect(pc_client::OwnAddress(), m_run.LifeLinePort()));
    PollUntil(line, status, [](const CTOCStatusStruct& now) {
        return now.IsSystemError() && !PoweringUp(now) && now.GetStateMsg(SM_FIRST).ToUtf8() == "Standby";
    });
    ASSERT_TRUE(status.IsSystemError()) << status.GetStateMsg(SM_FIRST).ToUtf8();
    ASSERT_EQ("Standby", status.GetStateMsg(SM_FIRST).ToUtf8());
    EXPECT_NE(std::string::npos, status.GetLastSysErrMsg().ToUtf8().find("[System Error]"))
        << "the flag is set with the text \"" << status.GetLastSysErrMsg().ToUtf8() << '"';
}

// A register set through the control socket as soon as the simulator is
// ready is what DeviceHost's start-up reads: here a rotary autosampler of
// firmware revision 12, which the factory's rotary configuration refuses, so
// that the device starts without a configuration and Power Up finds no
// chamber. Once the sampler reports a revision it accepts, activating the
// configuration starts Power Up, without which no run could proceed.
TEST_F(DeviceEndToEndTest, ARegisterSetAtOnceIsReadAtStartUpAndALaterActivationPowersUp) {
    const std::string firmware = R"({"command":"set_register","address":"0x34","register":0,"value":%d})";
    const auto setFirmware = [&](int value) {
        std::string request = firmware;
        request.replace(request.find("%d"), 2, std::to_string(value));
        return m_run.Control(request);
    };
    EXPECT_EQ(R"({"ok":true})", setFirmware(1203));
    pc_client::Session session;
    CTOCStatusStruct status = StartAndLogIn(session);
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(std::string::npos,
              status.GetDtldStatusMsg().ToUtf8().find("[E.01.0760] Incompatible Firmware Revision <12>"))
        << status.GetDtldStatusMsg().ToUtf8();
    // The start-up's power-up mark goes once the state machine, which starts
    // after the core serves, has found no chamber and logged so.
    pc_client::LifeLine line;
    ASSERT_TRUE(line.Connect(pc_client::OwnAddress(), m_run.LifeLinePort()));
    EXPECT_TRUE(PollUntil(line, status, [](const CTOCStatusStruct& now) { return !PoweringUp(now); }));
    EXPECT_TRUE(Holds(pc_client::RunLogTexts(session), "[E.01.0679]"));

    EXPECT_EQ(R"({"ok":true})", setFirmware(203));
    CTOCResponsePacket activated;
    ASSERT_TRUE(session.Core(_T("SetActiveConfig"), {_T("DefaultConfig")}, activated));
    EXPECT_EQ(0, activated.m_nResultCode) << activated.m_strErrorText.ToUtf8();
    // The status record shows the activity from its next update on.
    EXPECT_TRUE(PollUntil(line, status, PoweringUp)) << status.GetStateMsg(SM_FIRST).ToUtf8();
}

// The device name, which the device keeps as one copy of its identifier,
// changed behind DeviceHost's back.
void SetDeviceName(const std::string& name) {
    platform::RegistryKey key;
    ASSERT_EQ(0, platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine, "Ident", key));
    ASSERT_EQ(0, key.SetString("Name", name));
}

// "AuthenticateDevice" with an identifier to verify (or, with verify 0, to
// learn): its result and the identifier it answers.
std::pair<int, std::string> Authenticate(pc_client::Session& session, LPCTSTR id, LPCTSTR verify) {
    CTOCResponsePacket answer;
    if (!session.Core(_T("AuthenticateDevice"), {id, verify, _T("84")}, answer)) {
        return {-1000, ""};
    }
    return {answer.m_nResultCode, answer.m_strResult2.ToUtf8()};
}

// The network settings wrote another device name while DeviceHost was down
// (the layout gave both copies "QX-0001"): the start reports the
// disagreement as a warning in the run log rather than taking the device
// name for the identifier, and while the copies disagree no identifier
// verifies. The identifier file kept its identifier: with the name back, it
// verifies again. Once the file is lost, nothing verifies either.
TEST_F(DeviceEndToEndTest, AnotherDeviceNameIsReportedAndNoIdentifierVerifiesWhileACopyIsAmiss) {
    platform::Registry::ReloadForTesting();
    SetDeviceName("QX-0002");
    pc_client::Session session;
    StartAndLogIn(session);
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(Holds(pc_client::RunLogTextsOfType(session, RUNLOG_WARNING),
                      "Inconsistent Instrument ID. The Instrument ID might have been tampered. Contact QX "
                      "Service personnel."));
    EXPECT_EQ(std::make_pair(0, std::string("<<Not Assigned>>")), Authenticate(session, _T(""), _T("0")));
    for (LPCTSTR id : {_T("QX-0001"), _T("QX-0002"), _T("")}) {
        EXPECT_EQ(-1, Authenticate(session, id, _T("1")).first) << CString(id).ToUtf8();
    }

    SetDeviceName("QX-0001");
    EXPECT_EQ(std::make_pair(0, std::string("QX-0001")), Authenticate(session, _T("QX-0001"), _T("1")));

    std::filesystem::remove(m_root.Path() / "NAND_FLASH" / "qxctoc" / "Database" /
                            "DeviceHostInstrumentID.cnf");
    EXPECT_EQ(std::make_pair(0, std::string("<<Not Assigned>>")), Authenticate(session, _T(""), _T("0")));
    for (LPCTSTR id : {_T("QX-0001"), _T("QX-0002"), _T("")}) {
        EXPECT_EQ(-1, Authenticate(session, id, _T("1")).first) << CString(id).ToUtf8();
    }
}

// A start after a run that never ended (its mark still in the database)
// says so in the run log as a warning, and clears the mark.
TEST_F(DeviceEndToEndTest, AStartAfterAnAbnormalEndWarnsOfIt) {
    const std::filesystem::path mark =
        m_root.Path() / "NAND_FLASH" / "qxctoc" / "Database" / "W" / "RUNSTARTED";
    ASSERT_TRUE(std::filesystem::is_directory(mark.parent_path()));
    std::ofstream{mark};
    pc_client::Session session;
    StartAndLogIn(session);
    ASSERT_FALSE(HasFailure());
    const std::string text = "[W.01.0482] The last Sequence Run was abnormally terminated.";
    EXPECT_TRUE(Holds(pc_client::RunLogTextsOfType(session, RUNLOG_WARNING), text));
    EXPECT_FALSE(Holds(pc_client::RunLogTextsOfType(session, RUNLOG_ERROR), text));
    EXPECT_FALSE(std::filesystem::exists(mark));
}

} // namespace
