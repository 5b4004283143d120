// The life-line poller: its one-second cycle, what it posts for each packet,
// and the one notice of a lost or unreadable life line.
#include "operator_panel/shell/life_line_poller.h"
#include "operator_panel/shell/registered_messages.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "platform/os/clock.h"
#include "platform/ui/testing/pump.h"

namespace {

using panel_testing::LifeLineMode;

TEST(SleepAfterCycleTest, TheRestOfTheSecondOrOneMillisecondOnceItIsOver) {
    const struct {
        DWORD start;
        DWORD now;
        DWORD sleep;
    } rows[] = {{1000, 2200, 1},          {1000, 1300, 700},         {1000, 2000, 0},      {1000, 1000, 1000},
                {0xFFFFFF00u, 0x3E8u, 1}, {0xFFFFFF00u, 0x2Cu, 700}, {0xFFFFFFFFu, 999, 0}};
    for (const auto& row : rows) {
        EXPECT_EQ(SleepAfterCycle(row.start, row.now), row.sleep) << row.start << " " << row.now;
    }
}

// Counts what the poller posts.
class PacketWindow : public CWnd {
public:
    std::atomic<int> packets{0};
    std::atomic<int> closed{0};
    std::atomic<WPARAM> wParam{0};
    std::atomic<LPARAM> lParam{0};

protected:
    LRESULT OnPacket(WPARAM w, LPARAM l) {
        wParam = w;
        lParam = l;
        ++packets;
        return 0;
    }
    LRESULT OnClosed(WPARAM, LPARAM) {
        ++closed;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PacketWindow, CWnd)
ON_REGISTERED_MESSAGE(UWM_LIFELINEPACKETRECEIVED, OnPacket)
ON_REGISTERED_MESSAGE(UWM_LIFELINESOCKEDCLOSED, OnClosed)
END_MESSAGE_MAP()

class LifeLineTest : public panel_testing::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        RegisterPanelMessages();
        CString message;
        ASSERT_EQ(CUICommunication::Connect(_T("OperatorPanel"), TRUE, _T("127.0.0.1"),
                                            Device().CommandPort(), Device().LifeLinePort(), message),
                  0);
        ASSERT_TRUE(m_window.CreateEx(0, nullptr, _T("Main"), WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    }
    void TearDown() override {
        CTOCUILifeLineDataPoller::Stop();
        CUICommunication::Disconnect();
        CUICommunication::StopCOMThread();
        m_window.DestroyWindow();
        platform::Clock::SetScaleForTesting(1);
        PanelFixture::TearDown();
    }
    // The gaps between the life-line requests that came, in platform ms.
    std::vector<DWORD> Gaps() {
        const std::vector<DWORD> ticks = Device().LifeLineRequestTicks();
        std::vector<DWORD> gaps;
        for (std::size_t i = 1; i < ticks.size(); ++i) {
            gaps.push_back(ticks[i] - ticks[i - 1]);
        }
        return gaps;
    }
    PacketWindow m_window;
};

TEST_F(LifeLineTest, EachPacketReplacesTheGlobalRecordAndPostsTheDetectorsModesAndSignals) {
    Device().ChangeStatus([](CTOCStatusStruct& status) {
        status.SetCO2DetectorMode(3);
        status.SetNitrogenDetectorMode(2);
        status.SetCO2DetectorSignal(65535);
        status.SetNitrogenDetectorSignal(0xBEEF);
        status.SetActvCnfgNm(_T("Lab A"));
    });
    ASSERT_EQ(CTOCUILifeLineDataPoller::Start(m_window.GetSafeHwnd()), 0);
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return m_window.packets >= 1; }));
    EXPECT_EQ(m_window.wParam.load(), WPARAM{0x0203});
    EXPECT_EQ(m_window.lParam.load(), LPARAM{0xBEEFFFFF});
    EXPECT_EQ(LatestStatus().GetActvCnfgNm(), CString(_T("Lab A")));
    // The request: "Request for packet" as UTF-16 with its terminating NUL.
    const std::vector<BYTE> request = Device().LastLifeLineRequest();
    ASSERT_EQ(request.size(), (18u + 1u) * 2u);
    EXPECT_EQ(request[0], 'R');
    EXPECT_EQ(request[1], 0);
    EXPECT_EQ(request[36], 0);
    EXPECT_EQ(request[37], 0);
}

TEST_F(LifeLineTest, ACycleIsOneSecondFromStartToStartAndALongOneIsFollowedAtOnce) {
    // A faster clock keeps the test short; the gaps are in platform time. The
    // tick count wraps a few cycles in.
    platform::Clock::SetScaleForTesting(2);
    platform::Clock::SetTickForTesting(0xFFFFFFFFu - 2500);
    Device().SetLifeLineDelay(300);
    ASSERT_EQ(CTOCUILifeLineDataPoller::Start(m_window.GetSafeHwnd()), 0);
    ASSERT_TRUE(Device().WaitForLifeLineRequests(4));
    Device().SetLifeLineDelay(1200);
    const std::size_t slowFrom = Device().LifeLineRequestTicks().size();
    ASSERT_TRUE(Device().WaitForLifeLineRequests(slowFrom + 3));
    const std::vector<DWORD> gaps = Gaps();
    // 300 ms answers: a 700 ms sleep keeps the period; 1,200 ms ones: 1 ms.
    // The bounds leave room for the jitter of the requests' way on a loaded
    // machine (at this scale 1 ms is 2 ms of the clock; a request held 50 ms
    // shortens the next gap by 100) but not for no sleep at all (300 ms) or a
    // sleep of a whole period after the answer (1,300 ms and 2,200 ms).
    for (std::size_t i = 0; i + 1 < slowFrom - 1; ++i) {
        EXPECT_GE(gaps[i], 900u) << i;
        EXPECT_LE(gaps[i], 1250u) << i;
    }
    for (std::size_t i = slowFrom; i < gaps.size(); ++i) {
        EXPECT_GE(gaps[i], 1150u) << i;
        EXPECT_LE(gaps[i], 1500u) << i;
    }
}

TEST_F(LifeLineTest, ALostOrUnreadableLifeLineIsToldOnceAndNoPacketFollows) {
    for (const LifeLineMode mode : {LifeLineMode::close, LifeLineMode::garbage}) {
        m_window.packets = 0;
        m_window.closed = 0;
        ASSERT_EQ(CTOCUILifeLineDataPoller::Start(m_window.GetSafeHwnd()), 0);
        ASSERT_TRUE(ui_testing::PumpUntil([&] { return m_window.packets >= 1; }));
        Device().SetLifeLineMode(mode);
        ASSERT_TRUE(ui_testing::PumpUntil([&] { return m_window.closed >= 1; }));
        const int packets = m_window.packets;
        ASSERT_TRUE(ui_testing::PumpUntil([] { return !CTOCUILifeLineDataPoller::IsRunning(); }));
        ui_testing::PumpTurns(20);
        EXPECT_EQ(m_window.closed, 1);
        EXPECT_EQ(m_window.packets, packets);
        CTOCUILifeLineDataPoller::Stop();
        CUICommunication::Disconnect();
        Device().SetLifeLineMode(LifeLineMode::answer);
        CString message;
        ASSERT_EQ(CUICommunication::Connect(_T("OperatorPanel"), TRUE, _T("127.0.0.1"),
                                            Device().CommandPort(), Device().LifeLinePort(), message),
                  0);
    }
}

TEST_F(LifeLineTest, WithoutALifeLineThePollerDoesNotStart) {
    CUICommunication::Disconnect();
    EXPECT_EQ(CTOCUILifeLineDataPoller::Start(m_window.GetSafeHwnd()), -1);
    ASSERT_EQ(platform::ui::MessageBoxLog().size(), 1u);
    EXPECT_EQ(
        platform::ui::MessageBoxLog()[0].text,
        CString(_T("[E.02.0207] Cannot start Lifeline poller.\nReason(s):\nLifeline socket is not properly "
                   "initialized.")));
}

TEST_F(LifeLineTest, AStopEndsAPollerWhoseDeviceFellSilent) {
    ASSERT_EQ(CTOCUILifeLineDataPoller::Start(m_window.GetSafeHwnd()), 0);
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return m_window.packets >= 1; }));
    Device().SetLifeLineMode(LifeLineMode::silent);
    const std::size_t before = Device().LifeLineRequestTicks().size();
    ASSERT_TRUE(Device().WaitForLifeLineRequests(before + 1));
    CTOCUILifeLineDataPoller::Stop();
    EXPECT_FALSE(CTOCUILifeLineDataPoller::IsRunning());
}

} // namespace
