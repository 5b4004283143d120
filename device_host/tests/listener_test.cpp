// The listeners, the life line and the end of a connection, over real sockets.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "device_host/command_response_handler.h"
#include "device_host/port_guard.h"
#include "device_host/texts.h"
#include "device_host_test_support.h"
#include "socket_bridge/socket_bridge_interfaces.h"

namespace {

using device_host_test::DeviceHostTest;
using device_host_test::kWaitMs;
using pc_client::Session;

class ListenerTest : public DeviceHostTest {
protected:
    std::vector<std::filesystem::path> ExceptionFiles(const std::string& prefix) const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry :
             std::filesystem::directory_iterator(Host(records_test::RecordsTest::Db("")))) {
            if (entry.path().filename().string().rfind(prefix + "-", 0) == 0) {
                found.push_back(entry.path());
            }
        }
        return found;
    }
};

TEST_F(ListenerTest, TheLifeLineCountsTheCommandClientsAndAnswersPcsOnlyWithASession) {
    StartListeners();
    Session panel, pc;
    ConnectHost(panel);
    ASSERT_EQ(0, panel.LogIn(_T("admin"), _T("Secret-1"), 1));

    pc_client::LifeLine stranger;
    ASSERT_TRUE(stranger.Connect(pc_client::OwnAddress(), m_pcLifeLinePort));
    CTOCStatusStruct status;
    EXPECT_FALSE(stranger.Poll(status));

    ConnectPc(pc);
    ASSERT_EQ(0, pc.LogIn(_T("admin"), _T("Secret-1")));
    pc_client::LifeLine pcLine, panelLine;
    ASSERT_TRUE(pcLine.Connect(pc_client::OwnAddress(), m_pcLifeLinePort));
    ASSERT_TRUE(panelLine.Connect("127.0.0.1", m_hostLifeLinePort));
    ASSERT_TRUE(pcLine.Poll(status));
    EXPECT_EQ(2, status.GetLoggedInUserCount());

    pc.Close();
    ASSERT_TRUE(WaitForHandlers(*CPCCommandResponseListener::GetInstance(), 0));
    ASSERT_TRUE(panelLine.Poll(status));
    EXPECT_EQ(1, status.GetLoggedInUserCount());
}

// On a host whose only IPv4 address is the loop-back one the PC ports stay
// closed, and the user learns why once, on the console and in the run log;
// the panel's ports open as ever.
TEST_F(ListenerTest, WithoutANetworkAddressThePcPortsStayClosedAndTheUserIsTold) {
    std::vector<std::pair<std::string, RunLogType>> logged;
    CCoreInterface::SetRunLogService(
        [&](const CString& text, RunLogType type) { logged.emplace_back(text.ToUtf8(), type); });
    CServerSocketListener::SetNetworkAddressProbeForTesting([] { return true; });
    ::testing::internal::CaptureStderr();
    StartListeners();
    const std::string console = ::testing::internal::GetCapturedStderr();
    CServerSocketListener::SetNetworkAddressProbeForTesting(nullptr);

    Session panel, pc;
    ConnectHost(panel);
    EXPECT_EQ(0, panel.LogIn(_T("admin"), _T("Secret-1"), 1));
    EXPECT_FALSE(pc.Connect(pc_client::OwnAddress(), m_pcCommandPort));
    EXPECT_TRUE(CPCCommandResponseListener::GetInstance()->WaitTillStopped(kWaitMs));
    const std::string said = "the device has no network address of its own";
    EXPECT_NE(std::string::npos, console.find(said)) << console;
    std::vector<RunLogType> told;
    for (const auto& [text, type] : logged) {
        if (text.find(said) != std::string::npos) {
            told.push_back(type);
        }
    }
    EXPECT_EQ(std::vector<RunLogType>{RUNLOG_WARNING}, told) << "once, as a warning";
}

TEST_F(ListenerTest, APortInUseFailsTheStartWithItsNumber) {
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_hostCommandPort);
    ASSERT_EQ(0, bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, listen(holder, 1));
    CServerSocketListener& listener = *CHostCommandResponseListener::GetInstance();
    ASSERT_EQ(0, listener.Start());
    EXPECT_FALSE(listener.WaitTillStarted(2000));
    const std::string expected = "[E.01.0674] Failed to open CommandResponse Server Socket on Port " +
                                 std::to_string(m_hostCommandPort) + ".";
    EXPECT_EQ(0u, listener.GetLastErrorText().ToUtf8().rfind(expected, 0))
        << listener.GetLastErrorText().ToUtf8();
    close(holder);
}

// A command that throws leaves the dispatcher's exception file, without the
// password, and the next request is served.
TEST_F(ListenerTest, AThrowingCommandLeavesAnExceptionFileAndTheNextRequestIsServed) {
    StartListeners();
    CCoreInterface::SetRunLogService(
        [](const CString&, RunLogType) { throw std::runtime_error("log failed"); });
    Session session;
    ConnectHost(session);
    CTOCResponsePacket answer;
    EXPECT_FALSE(session.Core(_T("ValidateLocalUser"), {_T("admin"), _T("Secret-1")}, answer));
    CCoreInterface::SetRunLogService(nullptr);

    const auto files = ExceptionFiles("UserEndControllerException");
    ASSERT_EQ(1u, files.size());
    std::ifstream file(files.front());
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(std::string::npos,
              text.str().find("Service - [CORE]ValidateLocalUser\nUserID: \nKey1 = [admin]\n"
                              "Key2 = [***]\n"))
        << text.str();
    EXPECT_EQ(std::string::npos, text.str().find("Secret-1"));

    Session next;
    ConnectHost(next);
    EXPECT_EQ(0, next.LogIn(_T("admin"), _T("Secret-1"), 1));
}

TEST_F(ListenerTest, BrokenRequestsGetAnAnswerOrACloseAndTheListenerGoesOn) {
    StartListeners();
    Session session;
    ConnectHost(session);
    // Bytes that are no whole request are answered, never run.
    for (const std::vector<std::uint8_t>& garbage :
         {std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x01}, std::vector<std::uint8_t>(3000, 0x41)}) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(session.RequestBytes(garbage, bytes));
        CTOCResponsePacket answer;
        ASSERT_TRUE(pc_client::Load(answer, bytes));
        EXPECT_EQ(-1, answer.m_nResultCode);
        EXPECT_EQ(TOCGenUtil::LoadStringW(device_text::kRequestNotWhole).ToUtf8(),
                  answer.m_strErrorText.ToUtf8());
    }
    // A request with bytes after its end is not whole either.
    CTOCRequestPacket request;
    request.m_strService = _T("CORE");
    request.m_strCommand = _T("AuthenticateDevice");
    std::vector<std::uint8_t> trailing = pc_client::Store(request);
    trailing.push_back(0);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(session.RequestBytes(trailing, bytes));
    CTOCResponsePacket answer;
    ASSERT_TRUE(pc_client::Load(answer, bytes));
    EXPECT_EQ(-1, answer.m_nResultCode);

    // A frame longer than the transport takes ends the connection.
    pc_client::FramedLink oversized;
    ASSERT_TRUE(oversized.Connect("127.0.0.1", m_hostCommandPort));
    ASSERT_TRUE(oversized.SendRaw({0x7F, 0xFF, 0xFF, 0xFF, 0x00}));
    std::vector<std::uint8_t> none;
    EXPECT_FALSE(oversized.Receive(none));

    Session next;
    ConnectHost(next);
    EXPECT_EQ(0, next.LogIn(_T("admin"), _T("Secret-1"), 1));
}

// A full PC port takes a newcomer in place of a connection that has not
// proven itself: of the machine with most such connections, the one let in
// longest ago; a machine with one connection keeps it, though it came
// first. Once every connection has proven itself (here: answered life
// lines), a newcomer is closed at once.
TEST_F(ListenerTest, AFullPcPortLetsAStrangerOfTheBusiestMachineGiveWayButNoProvenConnection) {
    StartListeners();
    const int most = listeners::MaxPcClients();
    EXPECT_GT(most, 50);
    // From several machines (loop-back addresses stand for them), as many
    // of each as a port serves before they log in, after one of a machine
    // of its own.
    const auto machine = [](int n) { return "127.0.0." + std::to_string(10 + n / port_guard::kPerPeer); };
    const std::string newcomerMachine = machine(most + port_guard::kPerPeer);
    const auto authenticates = [](Session& session) {
        CTOCResponsePacket answer;
        return session.Core(_T("AuthenticateDevice"), {_T(""), _T("0"), _T("84")}, answer);
    };
    Session lone;
    ASSERT_TRUE(lone.Connect(pc_client::OwnAddress(), m_pcCommandPort, "127.0.0.9"));
    ASSERT_TRUE(authenticates(lone));
    std::vector<std::unique_ptr<Session>> strangers;
    for (int i = 0; i + 1 < most; ++i) {
        strangers.push_back(std::make_unique<Session>());
        ASSERT_TRUE(strangers.back()->Connect(pc_client::OwnAddress(), m_pcCommandPort, machine(i)));
        ASSERT_TRUE(authenticates(*strangers.back()));
    }
    Session pc;
    ASSERT_TRUE(pc.Connect(pc_client::OwnAddress(), m_pcCommandPort, newcomerMachine));
    EXPECT_TRUE(strangers.front()->Link().EndedWithin(kWaitMs)) << "the first of a full machine gives way";
    EXPECT_TRUE(authenticates(lone)) << "the lone machine's connection stays";
    ASSERT_EQ(0, pc.LogIn(_T("admin"), _T("Secret-1")));
    CTOCResponsePacket answer;
    EXPECT_TRUE(strangers.back()->Core(_T("AuthenticateDevice"), {_T(""), _T("0"), _T("84")}, answer));

    std::vector<std::unique_ptr<pc_client::LifeLine>> lines;
    CTOCStatusStruct status;
    for (int i = 0; i < most; ++i) {
        lines.push_back(std::make_unique<pc_client::LifeLine>());
        ASSERT_TRUE(lines.back()->Connect(pc_client::OwnAddress(), m_pcLifeLinePort, newcomerMachine));
        ASSERT_TRUE(lines.back()->Poll(status)) << i;
    }
    pc_client::LifeLine refused;
    ASSERT_TRUE(refused.Connect(pc_client::OwnAddress(), m_pcLifeLinePort, newcomerMachine));
    EXPECT_FALSE(refused.Poll(status));
    EXPECT_TRUE(lines.front()->Poll(status));
}

// A handler whose request ends the device: the answer goes out first, then
// the connection closes and the main dialog ends with 1.
class EndingHandler : public CClientHandler {
public:
    using CClientHandler::CClientHandler;
    int Process(const BYTE* request, int length, std::vector<BYTE>& response) override {
        response.assign(request, request + length);
        return kAnswerAndEndDevice;
    }
};

// A listener of the panel's kind on a port of its own, whose handlers the
// test makes.
class TestListener : public CServerSocketListener {
public:
    using Maker = std::function<CClientHandler*(IClientSocket*)>;
    TestListener(USHORT port, Maker maker)
        : CServerSocketListener(true), m_port(port), m_maker(std::move(maker)) {}
    CString GetBindAddress() const override { return _T("127.0.0.1"); }
    USHORT GetPort() const override { return m_port; }
    CClientHandler* CreateHandler(IClientSocket* connection) override { return m_maker(connection); }
    CString GetName() const override { return _T("Test Listener"); }

private:
    USHORT m_port;
    Maker m_maker;
};

TEST_F(ListenerTest, TheShutDownAnswerIsSentBeforeTheDeviceEnds) {
    TestListener listener(device_host_test::FreePort(),
                          [](IClientSocket* connection) { return new EndingHandler(connection); });
    ASSERT_EQ(0, listener.Start());
    ASSERT_TRUE(listener.WaitTillStarted(kWaitMs));
    pc_client::FramedLink link;
    ASSERT_TRUE(link.Connect("127.0.0.1", listener.GetPort()));
    ASSERT_TRUE(link.Send({1, 2, 3}));
    std::vector<std::uint8_t> answer;
    ASSERT_TRUE(link.Receive(answer));
    EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3}), answer);
    EXPECT_FALSE(link.Receive(answer));
    ASSERT_TRUE(m_dialogEnded.Wait(kWaitMs));
    EXPECT_EQ(1, m_dialogResult.load());
    listener.Stop();
    EXPECT_TRUE(listener.WaitTillStopped(kWaitMs));
}

// A listener that cannot make a handler ends its thread with an exception:
// the thread's exception file, the port given up, and a stop that is
// reported as abnormal.
TEST_F(ListenerTest, AListenerThreadThatThrowsLeavesItsExceptionFileAndGivesUpItsPort) {
    TestListener listener(device_host_test::FreePort(), [](IClientSocket* connection) -> CClientHandler* {
        connection->Release();
        throw std::runtime_error("no handler");
    });
    ASSERT_EQ(0, listener.Start());
    ASSERT_TRUE(listener.WaitTillStarted(kWaitMs));
    pc_client::FramedLink link;
    ASSERT_TRUE(link.Connect("127.0.0.1", listener.GetPort()));
    EXPECT_TRUE(link.EndedWithin(kWaitMs));

    platform::Event never(true, false);
    const auto refused = [&] {
        pc_client::FramedLink again;
        return !again.Connect("127.0.0.1", listener.GetPort());
    };
    for (int round = 0; round < 4000 && !refused(); ++round) {
        never.Wait(5);
    }
    EXPECT_TRUE(refused()) << "the port is closed once the thread has ended";
    const auto files = ExceptionFiles("LifeLineSocketListenerThreadException");
    ASSERT_EQ(1u, files.size());
    std::ifstream file(files.front());
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(0u,
              text.str().rfind("CLifeLineSocketListener::LifeLineSocketListenerCode \n\t{ThreadID - [", 0))
        << text.str();
    EXPECT_NE(std::string::npos, text.str().find("} : Encountered Exception at around ")) << text.str();

    listener.Stop();
    EXPECT_FALSE(listener.WaitTillStopped(0));
    EXPECT_EQ(TOCGenUtil::LoadStringW(device_text::kLifeLineNotStopped).ToUtf8(),
              listener.GetLastErrorText().ToUtf8());
}

} // namespace
