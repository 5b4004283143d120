// The wire frame, checked against a plain socket at the far end.
#include "bridge_test_support.h"
#include "platform/os/clock.h"
#include "platform/os/event.h"
#include "socket_bridge/frame.h"

#include <thread>

namespace bridge_test {
namespace {

// A module connection accepted from a plain client socket.
class FramingTest : public BridgeTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(BridgeTest::SetUp());
        Ref<IServerSocket> server;
        USHORT port = 0;
        ASSERT_NO_FATAL_FAILURE(Listen(u"127.0.0.1", server, port));
        // The plain connect completes from the listener's queue before Accept is called, so one
        // thread can do both steps in this order.
        peer_ = RawSocket::Connect("127.0.0.1", port);
        ASSERT_TRUE(peer_.IsValid());
        ASSERT_EQ(Accept(server.get(), connection_), S_OK);
        server->Close();
    }

    RawSocket peer_;
    Ref<IClientSocket> connection_;
};

TEST_F(FramingTest, MessageGoesOutAsLengthCountingItselfThenTheBytes) {
    const std::vector<unsigned char> message = Pattern(10);
    ASSERT_EQ(SendMessage(connection_.get(), message), S_OK);
    // Ten message bytes plus the four of the length field make 14, or 0x0E in the last length
    // byte.
    const std::vector<unsigned char> wire = peer_.ReadExactly(14);
    ASSERT_EQ(wire.size(), 14u);
    EXPECT_EQ(std::vector<unsigned char>(wire.begin(), wire.begin() + 4),
              (std::vector<unsigned char>{0x00, 0x00, 0x00, 0x0E}));
    EXPECT_EQ(std::vector<unsigned char>(wire.begin() + 4, wire.end()), message);
}

TEST_F(FramingTest, FrameArrivingOneByteAtATimeIsDeliveredWhole) {
    const std::vector<unsigned char> frame = Frame(Pattern(37));
    std::thread writer([&] {
        for (unsigned char byte : frame) {
            // RawSocket::Connect turned off send delay, so the bytes tend to travel separately.
            // The receiver has to gather the length field piecemeal as well as the message.
            peer_.WriteAll({byte});
        }
    });
    std::vector<unsigned char> message;
    EXPECT_EQ(ReceiveMessage(connection_.get(), message), S_OK);
    writer.join();
    EXPECT_EQ(message, Pattern(37));
}

TEST_F(FramingTest, FramesOfOneSegmentComeOutOfSeparateReceives) {
    std::vector<unsigned char> both = Frame(Pattern(5, 1));
    const std::vector<unsigned char> second = Frame(Pattern(300, 2));
    // Joined into one write of 9 + 304 = 313 bytes, so the first Receive may read past its own
    // frame and must keep the surplus for the next one.
    both.insert(both.end(), second.begin(), second.end());
    ASSERT_TRUE(peer_.WriteAll(both));
    // Were the second Receive to read the socket, it would meet the end.
    peer_.ShutdownWrite();
    std::vector<unsigned char> message;
    ASSERT_EQ(ReceiveMessage(connection_.get(), message), S_OK);
    EXPECT_EQ(message, Pattern(5, 1));
    ASSERT_EQ(ReceiveMessage(connection_.get(), message), S_OK);
    EXPECT_EQ(message, Pattern(300, 2));
    EXPECT_EQ(ReceiveMessage(connection_.get(), message), E_FAIL);
}

TEST_F(FramingTest, EmptyMessageIsDeliveredAsZeroBytes) {
    ASSERT_TRUE(peer_.WriteAll(Frame({})));
    BYTE* data = nullptr;
    // Starts at -1 so that a length of 0 proves the call wrote it. An empty message still yields a
    // non-null block, which the caller frees like any other.
    INT length = -1;
    ASSERT_EQ(connection_->Receive(&data, &length), S_OK);
    EXPECT_EQ(length, 0);
    EXPECT_NE(data, nullptr);
    CoTaskMemFree(data);

    // Null data is allowed when the length is 0; with a positive length it is refused, as
    // SendRefusesWhatCannotBeAFrame checks. The frame is then just a length field holding 4.
    ASSERT_EQ(connection_->Send(nullptr, 0), S_OK);
    EXPECT_EQ(peer_.ReadExactly(4), LengthField(4));
}

TEST_F(FramingTest, ReceiveAfterThePeerClosedFails) {
    ASSERT_TRUE(peer_.WriteAll(Frame(Pattern(8))));
    // Assigning an empty RawSocket closes the descriptor. The frame already written is still
    // delivered before the end of the stream.
    peer_ = RawSocket();
    std::vector<unsigned char> message;
    EXPECT_EQ(ReceiveMessage(connection_.get(), message), S_OK);
    // A non-null dummy, so the check below proves that a failed Receive sets the pointer to null.
    BYTE* data = reinterpret_cast<BYTE*>(&message);
    INT length = 5;
    EXPECT_EQ(connection_->Receive(&data, &length), E_FAIL);
    EXPECT_EQ(data, nullptr);
}

TEST_F(FramingTest, PeerClosingInsideAFrameFailsTheReceive) {
    std::vector<unsigned char> partial = Frame(Pattern(100));
    // Of the 104-byte frame, the length field and 56 of the 100 message bytes remain.
    partial.resize(60);
    ASSERT_TRUE(peer_.WriteAll(partial));
    peer_ = RawSocket();
    std::vector<unsigned char> message;
    EXPECT_EQ(ReceiveMessage(connection_.get(), message), E_FAIL);
}

TEST_F(FramingTest, SendRefusesWhatCannotBeAFrame) {
    char data[4] = {};
    EXPECT_EQ(connection_->Send(data, -1), E_FAIL);
    EXPECT_EQ(connection_->Send(nullptr, 4), E_FAIL);
    std::vector<char> tooLong(socket_bridge::kMaxMessageBytes + 1);
    EXPECT_EQ(connection_->Send(tooLong.data(), static_cast<INT>(tooLong.size())), E_FAIL);
    // Nothing of them reached the wire.
    ASSERT_EQ(connection_->Send(data, 1), S_OK);
    // The stream keeps its order, so bytes from a refused Send would arrive first and spoil this
    // comparison.
    EXPECT_EQ(peer_.ReadExactly(5), Frame({0}));
}

// Length fields that no frame may carry: each fails on a fresh connection.
class BadLengthTest : public FramingTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(BadLengthTest, LengthFieldOutOfRangeFailsTheReceive) {
    std::vector<unsigned char> wire = LengthField(GetParam());
    // Bytes follow the length field and the peer stays open, so the failure has to come from the
    // length itself and not from the end of the stream.
    const std::vector<unsigned char> filler = Pattern(64);
    wire.insert(wire.end(), filler.begin(), filler.end());
    ASSERT_TRUE(peer_.WriteAll(wire));
    std::vector<unsigned char> message;
    EXPECT_EQ(ReceiveMessage(connection_.get(), message), E_FAIL);
}

// 0, 1 and 3 are less than the four bytes the length field itself takes, kMaxFrameBytes + 1 is the
// first value too large, and 0xFFFFFFFF is the largest the field can hold.
INSTANTIATE_TEST_SUITE_P(Framing, BadLengthTest,
                         ::testing::Values(0u, 1u, 3u, socket_bridge::kMaxFrameBytes + 1, 0xFFFFFFFFu));

// The connection's receive limits, on a clock 100 times faster than the host's.
class ReceiveLimitsTest : public FramingTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FramingTest::SetUp());
        // Set only after the connection exists, so the setup runs at normal speed. At this scale a
        // 10-second limit passes in about 100 ms of host time.
        platform::Clock::SetScaleForTesting(kScale);
        ASSERT_EQ(connection_->QueryInterface(IID_IClientSocketLimits, limits_.out()), S_OK);
    }
    void TearDown() override {
        limits_.Reset();
        // The scale is shared by the whole process and would otherwise carry over into later
        // tests.
        platform::Clock::SetScaleForTesting(1);
        FramingTest::TearDown();
    }

    // Lets `ms` of platform time pass.
    static void Pass(DWORD ms) { platform::Event(true, false).Wait(ms); }

    static constexpr double kScale = 100;
    static constexpr ULONG kSecond = 1000;
    Ref<IClientSocketLimits> limits_;
};

TEST_F(ReceiveLimitsTest, AFrameLongerThanTheLimitFailsThisAndEveryLaterReceive) {
    // The limit covers the whole frame including its length field: 100 + 4 = 104 just fits, while
    // 101 + 4 = 105 is one too many. The third frame would fit by itself but can no longer be
    // reached.
    ASSERT_EQ(limits_->SetReceiveLimits(0, 0, 104), S_OK);
    const std::vector<unsigned char> fits = Frame(Pattern(100));
    std::vector<unsigned char> wire = fits;
    for (const std::vector<unsigned char>& next : {Frame(Pattern(101)), fits}) {
        wire.insert(wire.end(), next.begin(), next.end());
    }
    ASSERT_TRUE(peer_.WriteAll(wire));
    std::vector<unsigned char> message;
    EXPECT_EQ(ReceiveMessage(connection_.get(), message), S_OK);
    EXPECT_EQ(message, Pattern(100));
    EXPECT_EQ(ReceiveMessage(connection_.get(), message), E_FAIL);
    EXPECT_EQ(ReceiveMessage(connection_.get(), message), E_FAIL) << "the stream is left mid-frame";
}

TEST_F(ReceiveLimitsTest, LiftedLimitsLetALargeFrameThrough) {
    ASSERT_EQ(limits_->SetReceiveLimits(kSecond, kSecond, 64), S_OK);
    // Zeros replace the limits set just before. The pause then outlasts both one-second limits,
    // and the 1 MiB message far exceeds the 64-byte one, so a limit left in force would fail the
    // Receive.
    ASSERT_EQ(limits_->SetReceiveLimits(0, 0, 0), S_OK);
    Pass(3 * kSecond);
    const std::vector<unsigned char> large = Pattern(1024 * 1024);
    // Written from a second thread because a frame this large may not fit the socket buffers until
    // Receive drains them.
    std::thread writer([&] { peer_.WriteAll(Frame(large)); });
    std::vector<unsigned char> message;
    EXPECT_EQ(ReceiveMessage(connection_.get(), message), S_OK);
    writer.join();
    EXPECT_TRUE(message == large);
}

TEST_F(ReceiveLimitsTest, OnlyTheNextFrameIsTimedFromNow) {
    ASSERT_EQ(limits_->SetReceiveLimits(10 * kSecond, 0, 0), S_OK);
    ASSERT_TRUE(peer_.WriteAll(Frame(Pattern(5))));
    ULONG frameBytes = 0;
    ASSERT_EQ(limits_->PeekFrameLength(&frameBytes), S_OK);
    // The peeked length counts the field itself: 5 + 4 = 9.
    EXPECT_EQ(frameBytes, 9u);
    std::vector<unsigned char> message;
    ASSERT_EQ(ReceiveMessage(connection_.get(), message), S_OK) << "a peek leaves the frame";
    EXPECT_EQ(message, Pattern(5));
    // Later frames may come whenever they like.
    Pass(20 * kSecond);
    ASSERT_TRUE(peer_.WriteAll(Frame(Pattern(6))));
    EXPECT_EQ(ReceiveMessage(connection_.get(), message), S_OK);
    EXPECT_EQ(message, Pattern(6));
}

TEST_F(ReceiveLimitsTest, APeerThatSendsNothingFailsTheReceiveInTime) {
    ASSERT_EQ(limits_->SetReceiveLimits(10 * kSecond, 0, 0), S_OK);
    std::vector<unsigned char> message;
    EXPECT_EQ(ReceiveMessage(connection_.get(), message), E_FAIL);
    EXPECT_EQ(ReceiveMessage(connection_.get(), message), E_FAIL);
}

TEST_F(ReceiveLimitsTest, AFrameThatStopsHalfWayFailsTheReceiveInTime) {
    ASSERT_EQ(limits_->SetReceiveLimits(0, 10 * kSecond, 0), S_OK);
    // Long before the frame starts, it is not timed.
    Pass(20 * kSecond);
    std::vector<unsigned char> half = Frame(Pattern(100));
    // Leaves the complete length field and 3 of the 100 message bytes, so the peek can report 104
    // although the frame never completes.
    half.resize(7);
    ASSERT_TRUE(peer_.WriteAll(half));
    ULONG frameBytes = 0;
    ASSERT_EQ(limits_->PeekFrameLength(&frameBytes), S_OK);
    EXPECT_EQ(frameBytes, 104u);
    std::vector<unsigned char> message;
    EXPECT_EQ(ReceiveMessage(connection_.get(), message), E_FAIL);
    // After the timeout the connection stays failed: even the length that was readable before is
    // refused.
    EXPECT_EQ(limits_->PeekFrameLength(&frameBytes), E_FAIL);
}

TEST_F(BridgeTest, LargestFrameTravelsWholeBetweenTwoConnections) {
    Ref<IClientSocket> client;
    Ref<IClientSocket> accepted;
    ASSERT_NO_FATAL_FAILURE(ConnectedPair(client, accepted));
    const std::vector<unsigned char> largest = Pattern(socket_bridge::kMaxMessageBytes, 3);
    // Starts as a failure, so S_OK can only come from the sender thread; it is read after join.
    HRESULT sent = E_FAIL;
    // Far more than the socket buffers hold: the send completes only as the
    // other side reads.
    std::thread sender([&] { sent = SendMessage(client.get(), largest); });
    std::vector<unsigned char> message;
    EXPECT_EQ(ReceiveMessage(accepted.get(), message), S_OK);
    sender.join();
    EXPECT_EQ(sent, S_OK);
    EXPECT_TRUE(message == largest);
    // Small frames after it still come through.
    ASSERT_EQ(SendMessage(client.get(), Pattern(3)), S_OK);
    EXPECT_EQ(ReceiveMessage(accepted.get(), message), S_OK);
    EXPECT_EQ(message, Pattern(3));
}

} // namespace
} // namespace bridge_test
