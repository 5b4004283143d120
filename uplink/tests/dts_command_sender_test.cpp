/*
 * Runs the command channel against a simulated RSX PC on loop-back and checks both what the caller
 * gets back and what the peer received. The fixture starts the simulator and writes its port into
 * the shared settings before a test first asks for the channel, because the channel reads the
 * place when it is created. A test then scripts the peer's reactions where it needs special ones,
 * connects, and sends requests through Ask. The last test replaces the simulator with a bare
 * listener to see that connecting ends in time.
 */
#include "shared_types/records/users.h"
#include "sim/rsx_pc/rsx_pc_simulator.h"
#include "uplink_test_support.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

using rsx_pc::Reaction;

class CommandSenderTest : public uplink_test::UplinkTest {
protected:
    void SetUp() override {
        UplinkTest::SetUp();
        ASSERT_TRUE(simulator_.Start());
        // The mask 0x2F comes back from a successful validation as the decimal text 47.
        simulator_.AddUser(_T("alice"), rsx_pc::GlobalUser{_T("secret"), 0x2F});
        // 0x1234 is 4660 in decimal; with the level 2 it makes up the answer to an unscripted
        // policy request.
        simulator_.SetAuditPolicy(0x1234, 2);
        CTOCDTSConfiguration::GetInstance()->SetRSXLPort(simulator_.Port());
        // With an hour to wait, a slow host does not turn an answer into a time-out; tests of the
        // time-out set a shorter one.
        CTOCDTSConfiguration::GetInstance()->SetDTSResponseTimeout(3600);
    }

    void TearDown() override {
        simulator_.Stop();
        UplinkTest::TearDown();
    }

    // Keeps two codes apart: returned tells whether the exchange worked, result is the code passed
    // back by reference. A refused password gives returned 0 and result -3.
    struct Reply {
        int returned = 0;
        int result = 0;
        CString out[6];
    };

    Reply Ask(CString subType, CString argument1 = CString(), CString argument2 = CString(), int dataType = 0,
              CObject* request = nullptr, CObject* response = nullptr) {
        Reply reply;
        reply.returned = CTOCDTSCommandSender::GetInstance()->SendReceive(
            _T("COMMAND"), subType, dataType, argument1, argument2, request, response, reply.result,
            reply.out[0], reply.out[1], reply.out[2], reply.out[3], reply.out[4], reply.out[5]);
        return reply;
    }

    // A failed assertion here leaves this helper only, not the test that called it.
    void Connect() {
        CString error;
        ASSERT_EQ(CTOCDTSCommandSender::GetInstance()->ConnectToPC(_T("vuq"), error), 0) << error;
    }

    rsx_pc::RsxPcSimulator simulator_;
};

TEST_F(CommandSenderTest, ValidatesGlobalUsersThroughTheRsxPc) {
    Connect();
    const Reply good = Ask(_T("ValidateGlobalUser"), _T("alice"), _T("secret"));
    EXPECT_EQ(good.returned, 0);
    EXPECT_EQ(good.result, 0);
    EXPECT_EQ(good.out[1], CString(_T("47")));
    // A refusal is still an answer: the caller reads the result.
    const Reply bad = Ask(_T("ValidateGlobalUser"), _T("alice"), _T("wrong"));
    EXPECT_EQ(bad.returned, 0);
    EXPECT_EQ(bad.result, -3);
    EXPECT_EQ(bad.out[0], CString(_T("Invalid password")));

    const std::vector<rsx_pc::ReceivedPacket> received = simulator_.Received();
    // Stops the test before the indexing below when a packet is missing.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].requestType, CString(_T("COMMAND")));
    EXPECT_EQ(received[0].requestSubType, CString(_T("ValidateGlobalUser")));
    EXPECT_EQ(received[0].instrumentId, CString(_T("TOC-0042")));
    EXPECT_EQ(received[0].oxidationMode, OXIDATION_MODE_WET_CHEMISTRY);
    EXPECT_EQ(received[0].arguments[0], CString(_T("alice")));
    EXPECT_EQ(received[0].arguments[1], CString(_T("secret")));
    EXPECT_EQ(received[0].dataPresent, 0);
    // Both requests went over the same connection, so the refusal did not end it.
    EXPECT_EQ(simulator_.AcceptedConnections(), 1);
}

TEST_F(CommandSenderTest, FetchesTheActivePolicyIntoTheCallersObject) {
    // These values differ from the simulator's own policy (0x1234, level 2), so finding them in
    // the caller's object shows that they came from the payload.
    auto policy = std::make_shared<CTOCLocalAuditPolicy>();
    policy->m_strPolicyName = _T("Global GLP");
    policy->m_dwAuditBitMask = 0x77;
    policy->m_nAuditLevel = 3;
    Reaction answer;
    answer.answer.results[0] = _T("4660");
    answer.answer.results[1] = _T("2");
    answer.answer.payload = policy;
    answer.answer.payloadType = 13;
    // One reaction is used up per request, in this order; the fourth request below finds the
    // script empty.
    simulator_.Script({Reaction::Accept(), Reaction::Of(Reaction::Kind::Split), answer});
    Connect();

    const Reply plain = Ask(_T("GetActiveGlobalAuditPolicy"));
    EXPECT_EQ(plain.returned, 0);
    EXPECT_EQ(plain.out[1], CString(_T("4660")));
    EXPECT_EQ(plain.out[2], CString(_T("2")));
    const Reply split = Ask(_T("GetActiveGlobalAuditPolicy"));
    EXPECT_EQ(split.returned, 0);
    EXPECT_EQ(split.out[1], CString(_T("4660")));

    CTOCLocalAuditPolicy request;
    CTOCLocalAuditPolicy mine;
    // The data type is 0 here, so the request object stays behind while the response object is
    // still filled.
    const Reply withObject = Ask(_T("GetActiveGlobalAuditPolicy"), CString(), CString(), 0, &request, &mine);
    EXPECT_EQ(withObject.returned, 0);
    EXPECT_EQ(mine.m_strPolicyName, CString(_T("Global GLP")));
    EXPECT_EQ(mine.m_dwAuditBitMask, 0x77u);
    EXPECT_EQ(mine.m_nAuditLevel, 3);
    // A request object goes with a data type only.
    EXPECT_EQ(simulator_.Received().back().dataPresent, 0);
    Ask(_T("GetActiveGlobalAuditPolicy"), CString(), CString(), 13, &request, nullptr);
    EXPECT_EQ(simulator_.Received().back().dataPresent, 1);
}

TEST_F(CommandSenderTest, ConnectionRulesAndFailures) {
    CTOCDTSCommandSender* channel = CTOCDTSCommandSender::GetInstance();
    // Has to come before the first Connect: without a connection the same code, -103, appears in
    // both places.
    const Reply unconnected = Ask(_T("ValidateGlobalUser"));
    EXPECT_EQ(unconnected.returned, -103);
    EXPECT_EQ(unconnected.result, -103);
    EXPECT_EQ(unconnected.out[0], CString(_T("[E.01.0177] Not connected to any RSX")));

    CString error;
    EXPECT_EQ(channel->ConnectToPC(CString(), error), -1);
    EXPECT_EQ(error, CString(_T("[E.01.0174] Unable to connect to RSX. UserID cannot be blank")));
    Connect();
    // A second connect is refused with -3 and leaves the open connection as it is, so the
    // Disconnect below still succeeds.
    EXPECT_EQ(channel->ConnectToPC(_T("vuq"), error), -3);
    EXPECT_EQ(error, CString(_T("[E.01.0175] Already connected to RSX at PC with IP: 127.0.0.1")));
    EXPECT_EQ(CTOCDTSCommandSender::Disconnect(), 0);
    EXPECT_EQ(CTOCDTSCommandSender::IsConnected(), 0);

    // The place is read once, when the channel is created.
    const std::uint16_t port = simulator_.Port();
    simulator_.Stop();
    // Any other valid port will do; 65535 steps down because 65536 would be refused. With the
    // simulator on 40000 the setting becomes 40001, yet the expected error names 40000.
    CTOCDTSConfiguration::GetInstance()->SetRSXLPort(port == 65535 ? 65534 : port + 1);
    EXPECT_EQ(channel->ConnectToPC(_T("vuq"), error), -4);
    CString expected;
    expected.Format(_T("[E.01.0176] Failed to connect to the RSX at IP 127.0.0.1, Port %u"),
                    static_cast<unsigned int>(port));
    EXPECT_EQ(error, expected);

    // The next GetInstance makes a new channel, which reads the address set below. Its 2000
    // characters exceed the 1023 that fit the connector's buffer, so the attempt fails before a
    // connector is created.
    CTOCDTSCommandSender::Release();
    CTOCDTSConfiguration::GetInstance()->SetRSXIPAddress(CString(2000, u'1'));
    EXPECT_EQ(CTOCDTSCommandSender::GetInstance()->ConnectToPC(_T("vuq"), error), -4);
    EXPECT_EQ(CTOCDTSCommandSender::IsConnected(), 0);
}

TEST_F(CommandSenderTest, ASilentOrBrokenPeerEndsTheRequest) {
    // Platform time runs 1000 times faster than the host's, so the 30 seconds set next pass in 30
    // ms.
    platform::Clock::SetScaleForTesting(1000);
    CTOCDTSConfiguration::GetInstance()->SetDTSResponseTimeout(30);
    simulator_.Script({Reaction::Of(Reaction::Kind::Silent), Reaction::Of(Reaction::Kind::Garbage)});
    Connect();
    const Reply silent = Ask(_T("ValidateGlobalUser"), _T("alice"), _T("secret"));
    EXPECT_EQ(silent.returned, -110);
    EXPECT_EQ(silent.result, -110);
    EXPECT_EQ(silent.out[0], CString(_T("[E.01.0179] Failed to receive the Response Packet")));
    // The time-out closed the socket, which is why the test has to connect again before its next
    // request.
    EXPECT_EQ(CTOCDTSCommandSender::IsConnected(), 0);
    // The silent request takes its reaction once the simulator has read it,
    // which a loaded host can hold past the 30 ms the channel waited.
    ASSERT_TRUE(simulator_.WaitForReceived(1, platform::Clock::WithHostFloor(60000)));

    // The broken answers must come in before the time-out, however loaded the
    // host: 30 s were 30 ms of host time.
    CTOCDTSConfiguration::GetInstance()->SetDTSResponseTimeout(3600);
    Connect();
    const Reply garbage = Ask(_T("ValidateGlobalUser"), _T("alice"), _T("secret"));
    // An unreadable answer has a code of its own and leaves result and the texts as Ask
    // initialised them, 0 and empty.
    EXPECT_EQ(garbage.returned, -109);
    EXPECT_EQ(garbage.result, 0);
    EXPECT_TRUE(garbage.out[0].IsEmpty());

    // Sent without a new Connect: an unreadable answer does not cost the connection.
    const Reply good = Ask(_T("ValidateGlobalUser"), _T("alice"), _T("secret"));
    EXPECT_EQ(good.returned, 0);
    EXPECT_EQ(good.out[1], CString(_T("47")));
}

TEST_F(CommandSenderTest, APeerThatNeverTakesTheConnectionIsGivenUp) {
    // A listener whose queue is full leaves further connection requests unanswered.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still 0 here, so the system picks a free one, which getsockname then reads back.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // This connection is never accepted and stays open until the end, so it keeps the listener's
    // queue full during both attempts.
    const int queued = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(queued, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    CTOCDTSConfiguration::GetInstance()->SetRSXLPort(ntohs(address.sin_port));
    // The response time-out also limits connecting.
    CTOCDTSConfiguration::GetInstance()->SetDTSResponseTimeout(1);

    // The system's own connection attempt would go on for minutes.
    const DWORD start = platform::Clock::GetTickCount();
    CString error;
    EXPECT_EQ(CTOCDTSCommandSender::GetInstance()->ConnectToPC(_T("vuq"), error), -4);
    CTOCDTSSender::GetInstance();
    EXPECT_EQ(CTOCDTSSender::ConnectToPC(_T("qxctoc"), error), -4);
    EXPECT_TRUE(error.Find(_T("[E.01.0176] Failed to connect to the RSX at IP 127.0.0.1")) == 0) << error;
    // Dividing by the scale turns platform milliseconds into host ones: both attempts together
    // must end within 30 seconds.
    EXPECT_LT((platform::Clock::GetTickCount() - start) / platform::Clock::Scale(), 30000.0);
    EXPECT_FALSE(CTOCDTSSender::IsConnected());
    close(queued);
    close(listener);
}

} // namespace
