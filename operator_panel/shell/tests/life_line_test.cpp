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
        PanelFixture::TearDown();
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
    // 700 ms answers, then 1,200 ms ones, judged on the device's ticks. A
    // cycle starts no sooner than a second after the one before: request k
    // comes at least k seconds after a tick read before the start, however
    // the host runs. After an answer the poller waits less than a whole
    // period: what is left of the second (300 ms), or nothing after a long
    // cycle. A sleep of a whole period after the answer stays above that
    // bound however the host runs, while a sound poller fails it only when a
    // request comes over 700 ms late. The tick count wraps a few cycles in.
    platform::Clock::SetTickForTesting(0xFFFFFFFFu - 2500);
    Device().SetLifeLineDelay(700);
    const DWORD before = platform::Clock::GetTickCount();
    ASSERT_EQ(CTOCUILifeLineDataPoller::Start(m_window.GetSafeHwnd()), 0);
    ASSERT_TRUE(Device().WaitForLifeLineRequests(4));
    Device().SetLifeLineDelay(1200);
    ASSERT_TRUE(Device().WaitForLifeLineRequests(Device().LifeLineRequestTicks().size() + 3));
    CTOCUILifeLineDataPoller::Stop();
    const std::vector<DWORD> requests = Device().LifeLineRequestTicks();
    const std::vector<DWORD> answers = Device().LifeLineAnswerTicks();
    for (std::size_t k = 0; k < requests.size(); ++k) {
        EXPECT_GE(requests[k] - before, CTOCUILifeLineDataPoller::kPeriodMs * k) << k;
    }
    for (std::size_t k = 0; k + 1 < requests.size() && k < answers.size(); ++k) {
        EXPECT_LT(requests[k + 1] - answers[k], CTOCUILifeLineDataPoller::kPeriodMs) << k;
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
