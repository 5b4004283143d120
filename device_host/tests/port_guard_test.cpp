// What a connection may do on the ports before it has logged in, over real
// sockets: peers that send nothing or half a request are closed in time, a
// PC's port serves few such connections of one address at once and has the
// others wait, a PC waits at its login as long as its user likes, requests
// before login are small, guesses made at once are counted before they are
// checked, and large requests share one budget; a well-behaved client is
// served throughout. Loop-back addresses other than 127.0.0.1 stand for
// other machines.
#include <atomic>
#include <thread>

#include "device_host/port_guard.h"
#include "device_host/texts.h"
#include "device_host_test_support.h"
#include "local_records/credentials/login_throttle.h"
#include "platform/os/clock.h"

namespace {

using device_host_test::DeviceHostTest;
using pc_client::FramedLink;
using pc_client::Session;

// Host milliseconds within which a connection the device drops must end.
constexpr int kEndMs = 20000;

std::vector<std::uint8_t> LengthField(std::uint32_t length) {
    return {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

class PortGuardTest : public DeviceHostTest {
protected:
    void SetUp() override {
        DeviceHostTest::SetUp();
        StartListeners();
    }
    void TearDown() override {
        platform::Clock::SetScaleForTesting(1);
        DeviceHostTest::TearDown();
    }

    static bool Authenticates(Session& session) {
        CTOCResponsePacket answer;
        return session.Core(_T("AuthenticateDevice"), {_T(""), _T("0"), _T("84")}, answer) &&
               answer.m_nResultCode == 0;
    }
    // A logged-in request is answered (what it answers needs the core).
    static bool Serves(Session& session) {
        CTOCResponsePacket answer;
        return session.Core(_T("GetSystemInfo"), {}, answer);
    }
    void ConnectPcFrom(Session& session, const std::string& from) const {
        ASSERT_TRUE(session.Connect(pc_client::OwnAddress(), m_pcCommandPort, from));
    }
};

TEST_F(PortGuardTest, PeersThatSendNothingOrHalfARequestAreClosedInTime) {
    Session pc;
    ConnectPc(pc);
    ASSERT_EQ(0, pc.LogIn(_T("admin"), _T("Secret-1")));
    pc_client::LifeLine panelLine;
    ASSERT_TRUE(panelLine.Connect("127.0.0.1", m_hostLifeLinePort));
    // Fifteen seconds pass in half a second.
    platform::Clock::SetScaleForTesting(30);

    FramedLink idleCommand, idleLine, halfPc, halfPanel;
    ASSERT_TRUE(idleCommand.Connect(pc_client::OwnAddress(), m_pcCommandPort, "127.0.0.2"));
    ASSERT_TRUE(idleLine.Connect(pc_client::OwnAddress(), m_pcLifeLinePort, "127.0.0.2"));
    ASSERT_TRUE(halfPc.Connect(pc_client::OwnAddress(), m_pcCommandPort, "127.0.0.3"));
    ASSERT_TRUE(halfPanel.Connect("127.0.0.1", m_hostCommandPort));
    std::vector<std::uint8_t> half = LengthField(port_guard::kFrameBytes);
    half.insert(half.end(), {1, 2, 3});
    ASSERT_TRUE(halfPc.SendRaw(half));
    ASSERT_TRUE(halfPanel.SendRaw(half));
    // The panel waits at its login as long as its operator likes.
    Session panelAtLogin;
    ConnectHost(panelAtLogin);
    ASSERT_TRUE(Authenticates(panelAtLogin));
    for (FramedLink* peer : {&idleCommand, &idleLine, &halfPc, &halfPanel}) {
        EXPECT_TRUE(peer->EndedWithin(kEndMs));
        EXPECT_TRUE(Serves(pc)) << "the logged-in PC is served meanwhile";
    }
    // The panel's life line and login wait for its user, however long.
    CTOCStatusStruct status;
    EXPECT_TRUE(panelLine.Poll(status));
    EXPECT_TRUE(Authenticates(panelAtLogin));
    // A session is not timed: it may pause as long as it likes.
    platform::Event(true, false).Wait(2 * port_guard::kFirstFrameMs);
    EXPECT_TRUE(Serves(pc));
}

// A PC's panel whose operator takes ten minutes at the login dialog (in a
// second here) then logs in: no timer ends a connection that waits for a
// person.
TEST_F(PortGuardTest, APcThatWaitsTenMinutesAtItsLoginThenLogsIn) {
    Session pc;
    ConnectPcFrom(pc, "127.0.0.4");
    ASSERT_TRUE(Authenticates(pc));
    platform::Clock::SetScaleForTesting(600);
    platform::Event(true, false).Wait(10 * 60 * 1000);
    platform::Clock::SetScaleForTesting(1);
    EXPECT_EQ(0, pc.LogIn(_T("admin"), _T("Secret-1")));
}

// A ninth connection of an address whose eight others have not logged in
// waits for its turn rather than being closed: its request is answered once
// one of them has logged in. Another machine is served meanwhile.
TEST_F(PortGuardTest, APcPortServesFewConnectionsOfOneAddressAtOnceAndTheOthersWaitTheirTurn) {
    std::vector<std::unique_ptr<Session>> sessions;
    for (int i = 0; i < port_guard::kPerPeer; ++i) {
        sessions.push_back(std::make_unique<Session>());
        ConnectPcFrom(*sessions.back(), "127.0.0.2");
        ASSERT_TRUE(Authenticates(*sessions.back())) << i;
    }
    Session ninth;
    ConnectPcFrom(ninth, "127.0.0.2");
    std::atomic<bool> answered{false};
    std::thread waiting([&] { answered = Authenticates(ninth); });

    Session other;
    ConnectPcFrom(other, "127.0.0.3");
    EXPECT_TRUE(Authenticates(other));
    EXPECT_FALSE(answered) << "the ninth connection is served before its turn";
    ASSERT_EQ(0, sessions.front()->LogIn(_T("admin"), _T("Secret-1")));
    waiting.join();
    EXPECT_TRUE(answered);
}

TEST_F(PortGuardTest, RequestsBeforeLoginAreSmallAndAfterItAsLargeAsTheTransportTakes) {
    for (const bool pc : {false, true}) {
        // Bytes that are no request are answered; the length decides.
        Session fits, tooLong;
        pc ? ConnectPc(fits) : ConnectHost(fits);
        pc ? ConnectPc(tooLong) : ConnectHost(tooLong);
        std::vector<std::uint8_t> answer;
        EXPECT_TRUE(fits.RequestBytes(std::vector<std::uint8_t>(port_guard::kFrameBytes - 4, 0x41), answer));
        EXPECT_FALSE(
            tooLong.RequestBytes(std::vector<std::uint8_t>(port_guard::kFrameBytes - 3, 0x41), answer));

        ASSERT_EQ(0, fits.LogIn(_T("admin"), _T("Secret-1"), pc ? pc_client::kRemoteLogin : 1));
        CTOCResponsePacket large;
        EXPECT_TRUE(fits.Core(_T("GetSystemInfo"), {CString(u'x', 512 * 1024)}, large));
    }
}

// Guesses from many machines at once: five are checked, the rest meet the
// lock-out, whatever the order in which their checks end.
TEST_F(PortGuardTest, GuessesMadeAtOnceFromManyMachinesAreCountedBeforeTheyAreChecked) {
    constexpr int kGuesses = 48;
    std::vector<std::unique_ptr<Session>> guessers;
    for (int i = 0; i < kGuesses; ++i) {
        guessers.push_back(std::make_unique<Session>());
        ConnectPcFrom(*guessers.back(), "127.0.0." + std::to_string(10 + i / port_guard::kPerPeer));
    }
    std::vector<int> results(kGuesses, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kGuesses; ++i) {
        threads.emplace_back([&, i] {
            CTOCResponsePacket answer;
            results[static_cast<std::size_t>(i)] =
                guessers[static_cast<std::size_t>(i)]->Core(_T("ValidateLocalUser"),
                                                            {_T("admin"), _T("guess")}, answer)
                    ? answer.m_nResultCode
                    : 1;
        });
    }
    Session served;
    ConnectPc(served);
    EXPECT_TRUE(Authenticates(served));
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(LoginThrottle::kFreeAttempts, std::count(results.begin(), results.end(), -3));
    EXPECT_EQ(kGuesses - LoginThrottle::kFreeAttempts, std::count(results.begin(), results.end(), -6));
}

TEST(LoadBudgetTest, ALargeRequestWaitsUntilItsLengthFitsTheBudget) {
    constexpr std::size_t kMiB = 1024 * 1024;
    port_guard::Load first = port_guard::Load::Reserve(20 * kMiB);
    platform::Event taken(true, false);
    std::thread second([&] {
        port_guard::Load load = port_guard::Load::Reserve(16 * kMiB);
        taken.Set();
    });
    // Small requests never wait.
    port_guard::Load small = port_guard::Load::Reserve(port_guard::kSmallFrameBytes);
    EXPECT_FALSE(taken.Wait(200));
    first.Release();
    EXPECT_TRUE(taken.Wait(device_host_test::kWaitMs));
    second.join();
}

} // namespace
