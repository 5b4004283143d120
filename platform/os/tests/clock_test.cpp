#include "platform/os/clock.h"
#include "platform/os/event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace platform {
namespace {

class ClockTest : public ::testing::Test {
protected:
    void TearDown() override { Clock::SetScaleForTesting(1.0); }
};

TEST_F(ClockTest, TickWrapsAroundAndDifferencesStayRight) {
    Clock::SetTickForTesting(0xFFFFFFFFu - 20);
    const DWORD before = Clock::GetTickCount();
    Clock::Sleep(60);
    const DWORD after = Clock::GetTickCount();
    EXPECT_LT(after, before) << "the counter should have wrapped";
    EXPECT_GE(static_cast<DWORD>(after - before), 60u);
    EXPECT_LT(static_cast<DWORD>(after - before), 5000u);
}

TEST_F(ClockTest, ScaledWaitsPassPlatformTimeFasterThanHostTime) {
    const std::function<void()> thirtySecondWaits[] = {
        [] { Clock::Sleep(30000); },
        [] {
            Event never(true, false);
            EXPECT_FALSE(never.Wait(30000));
        },
        [] {
            Event a(false, false), b(true, false);
            EXPECT_FALSE(WaitForAny({&a, &b}, 30000).has_value());
        },
    };
    Clock::SetScaleForTesting(100.0);
    for (const auto& wait : thirtySecondWaits) {
        const auto hostStart = std::chrono::steady_clock::now();
        const DWORD tickStart = Clock::GetTickCount();
        const auto unixStart = Clock::UnixTime();
        wait();
        const auto hostElapsed = std::chrono::steady_clock::now() - hostStart;
        EXPECT_GE(Clock::GetTickCount() - tickStart, 30000u);
        EXPECT_GE(Clock::UnixTime() - unixStart, 29);
        EXPECT_LT(hostElapsed, std::chrono::seconds(5));
    }
}

TEST_F(ClockTest, SetLocalTimeMovesTheDateButNotTheTicks) {
    const SystemTime saved = Clock::GetLocalTime();
    const DWORD tickBefore = Clock::GetTickCount();

    SystemTime wanted{};
    wanted.wYear = 2024;
    wanted.wMonth = 3;
    wanted.wDay = 5;
    wanted.wHour = 14;
    wanted.wMinute = 7;
    wanted.wSecond = 9;
    ASSERT_TRUE(Clock::SetLocalTime(wanted));

    const SystemTime now = Clock::GetLocalTime();
    EXPECT_EQ(now.wYear, 2024);
    EXPECT_EQ(now.wMonth, 3);
    EXPECT_EQ(now.wDay, 5);
    EXPECT_EQ(now.wDayOfWeek, 2) << "5 March 2024 was a Tuesday";
    EXPECT_EQ(now.wHour, 14);
    EXPECT_EQ(now.wMinute, 7);
    EXPECT_LE(now.wSecond - 9, 1);
    EXPECT_LT(Clock::GetTickCount() - tickBefore, 1000u);

    ASSERT_TRUE(Clock::SetLocalTime(saved));
}

TEST_F(ClockTest, SetLocalTimeRefusesImpossibleDates) {
    const SystemTime valid{2023, 2, 0, 28, 23, 59, 59, 999};
    SystemTime cases[] = {valid, valid, valid, valid, valid};
    cases[0].wMonth = 13;
    cases[1].wDay = 29; // 2023 is no leap year
    cases[2].wHour = 24;
    cases[3].wMinute = 60;
    cases[4].wMilliseconds = 1000;
    const auto before = Clock::UnixTime();
    for (const SystemTime& time : cases)
        EXPECT_FALSE(Clock::SetLocalTime(time));
    EXPECT_LE(Clock::UnixTime() - before, 1) << "a refused date must not move the clock";
}

} // namespace
} // namespace platform
