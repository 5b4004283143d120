// The timer service on the platform clock, run fast through the time scale.
// Assertions are on platform time and counts, with slack for scheduling.
#include "platform/os/clock.h"
#include "platform/os/event.h"
#include "platform/os/tests/temp_root.h"
#include "shared_types/status/timer_ex.h"
#include "shared_types/tests/util_test_support.h"
#include "shared_types/util/civil_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using platform::Clock;

using util_test::LocalTime;

int SecondOfDay(const platform::SystemTime& time) {
    return time.wHour * 3600 + time.wMinute * 60 + time.wSecond;
}

// The start of a Friday, and times of that day in seconds from it.
const platform::SystemTime kStart = LocalTime(2024, 1, 5, 0, 0, 0);

platform::SystemTime StartPlus(std::int64_t seconds) {
    return LocalTime(2024, 1, 5, static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                     static_cast<int>(seconds % 60));
}

std::int64_t SecondsSinceStart() {
    return LocalSeconds(Clock::GetLocalTime()) - LocalSeconds(kStart);
}

// A root of its own: setting the device time stores a hosting setting.
class TimerServiceTest : public platform::testing::TempRootTest {
protected:
    void SetUp() override {
        TempRootTest::SetUp();
        m_scale = Clock::Scale();
        m_localTime = Clock::GetLocalTime();
        Clock::SetScaleForTesting(20);
        timers = CTimerEx::GetInstance();
    }
    void TearDown() override {
        CTimerEx::Release();
        Clock::SetScaleForTesting(m_scale);
        Clock::SetLocalTime(m_localTime);
        TempRootTest::TearDown();
    }

    // The platform times (seconds since 1970) at which the event fired until
    // `until`.
    static std::vector<std::int64_t> Firings(platform::Event& event, std::int64_t until) {
        std::vector<std::int64_t> times;
        while (Clock::UnixTime() < until) {
            if (event.Wait(200)) {
                times.push_back(Clock::UnixTime());
            }
        }
        return times;
    }

    // Sets the local time a few seconds before hour:00:00 of the day and
    // tells whether the event then fires within 30 s; when it does, checks
    // that it did not fire before the set time.
    static bool FiresAt(platform::Event& event, int year, int month, int day, int hour) {
        event.Reset();
        EXPECT_TRUE(Clock::SetLocalTime(LocalTime(year, month, day, hour - 1, 59, 55)));
        if (!event.Wait(30000)) {
            return false;
        }
        const platform::SystemTime now = Clock::GetLocalTime();
        EXPECT_EQ(day, now.wDay);
        EXPECT_GE(SecondOfDay(now), hour * 3600);
        return true;
    }

    CTimerEx* timers = nullptr;
    // The events outlive the timer service, which TearDown releases.
    platform::Event fired{false, false};
    platform::Event first{true, false};
    platform::Event second{false, false};

private:
    double m_scale = 1;
    platform::SystemTime m_localTime;
};

TEST_F(TimerServiceTest, ClockTimerFiresOncePerDayAndNotOnExcludedWeekendDays) {
    ASSERT_EQ(0, timers->AddClockTimer(1, &fired, 8, 0, 0));

    EXPECT_TRUE(FiresAt(fired, 2024, 1, 5, 8)); // Friday
    // Once only: nothing more in the following seconds.
    EXPECT_FALSE(fired.Wait(15000));
    // The list lock is free right after a firing.
    const DWORD start = Clock::GetTickCount();
    EXPECT_EQ(TRUE, timers->IsValidTimer(1));
    EXPECT_LT(Clock::GetTickCount() - start, 1500u);

    EXPECT_TRUE(FiresAt(fired, 2024, 1, 6, 8)); // Saturday
    ASSERT_EQ(0, timers->ExcludeWeekend(1));
    EXPECT_FALSE(FiresAt(fired, 2024, 1, 7, 8));  // Sunday
    EXPECT_FALSE(FiresAt(fired, 2024, 1, 13, 8)); // Saturday
    EXPECT_TRUE(FiresAt(fired, 2024, 1, 8, 8));   // Monday
    ASSERT_EQ(0, timers->IncludeWeekend(1));
    EXPECT_TRUE(FiresAt(fired, 2024, 1, 14, 8)); // Sunday
}

TEST_F(TimerServiceTest, ClockTimerFiresAcrossMidnight) {
    ASSERT_EQ(0, timers->AddClockTimer(1, &fired, 0, 0, 0));
    EXPECT_TRUE(Clock::SetLocalTime(LocalTime(2024, 2, 29, 23, 59, 55)));
    ASSERT_TRUE(fired.Wait(30000));
    const platform::SystemTime now = Clock::GetLocalTime();
    EXPECT_EQ(3, now.wMonth);
    EXPECT_EQ(1, now.wDay);
}

TEST_F(TimerServiceTest, IntervalTimerKeepsItsCadence) {
    // An hour's interval, with the clock moved to shortly before each due
    // time. Every firing is judged against the due times on the device's
    // clock: none comes early, and one half an interval late would take a
    // process held off the processor for a minute and a half at this scale.
    constexpr std::int64_t kInterval = 3600;
    ASSERT_TRUE(Clock::SetLocalTime(kStart));
    const std::int64_t added = SecondsSinceStart();
    ASSERT_EQ(0, timers->AddHMSTimer(2, &fired, 1, 0, 0));
    const auto nextFiring = [&] { return fired.Wait(kInterval * 1000) ? SecondsSinceStart() : -1; };
    for (std::int64_t k = 1; k <= 3; ++k) {
        const std::int64_t due = added + k * kInterval;
        ASSERT_TRUE(Clock::SetLocalTime(StartPlus(due - 2)));
        const std::int64_t at = nextFiring();
        EXPECT_GE(at, due) << k;
        EXPECT_LT(at, due + kInterval / 2) << k;
    }
    // A late pass: the clock moves past two due times and halfway to a
    // third. One firing follows it, and the next is due one interval after
    // the last due time passed, not one interval after the late pass.
    const std::int64_t late = added + 5 * kInterval + kInterval / 2;
    ASSERT_TRUE(Clock::SetLocalTime(StartPlus(late)));
    EXPECT_GE(nextFiring(), late);
    const std::int64_t due = added + 6 * kInterval;
    ASSERT_TRUE(Clock::SetLocalTime(StartPlus(due - 2)));
    const std::int64_t at = nextFiring();
    EXPECT_GE(at, due);
    EXPECT_LT(at, late + kInterval);
}

TEST_F(TimerServiceTest, ResetAndRescheduleMoveTheIntervalStart) {
    ASSERT_EQ(0, timers->AddHMSTimer(2, &fired, 0, 0, 5));
    Clock::Sleep(3000);
    const std::int64_t reset = Clock::UnixTime();
    ASSERT_EQ(0, timers->ResetTimer(2));
    ASSERT_TRUE(fired.Wait(20000));
    EXPECT_GE(Clock::UnixTime(), reset + 5);

    // An interval timer turned into a clock timer waits for its time of day.
    ASSERT_EQ(0, timers->Reschedule(2, CTimerEx::CLOCK_TIMER, 9, 0, 0));
    fired.Reset();
    EXPECT_TRUE(Clock::SetLocalTime(LocalTime(2024, 1, 5, 8, 0, 0)));
    EXPECT_FALSE(fired.Wait(8000));
    EXPECT_TRUE(FiresAt(fired, 2024, 1, 5, 9));
}

TEST_F(TimerServiceTest, StopwatchTimerFiresEverySecond) {
    const std::int64_t added = Clock::UnixTime();
    ASSERT_EQ(0, timers->AddStopwatchTimer(3, &fired));
    const std::vector<std::int64_t> times = Firings(fired, added + 20);
    EXPECT_GE(times.size(), 17u);
    EXPECT_LE(times.size(), 21u);
}

TEST_F(TimerServiceTest, UnknownAndDuplicateIds) {
    EXPECT_EQ(-1, timers->ReleaseTimer(99));
    EXPECT_EQ(-1, timers->ResetTimer(99));
    EXPECT_EQ(-1, timers->Reschedule(99, CTimerEx::HMS_TIMER, 0, 0, 1));
    EXPECT_EQ(-1, timers->ExcludeWeekend(99));
    EXPECT_EQ(-1, timers->IncludeWeekend(99));
    EXPECT_EQ(FALSE, timers->IsValidTimer(99));

    // Two timers under one id: operations act on the first.
    ASSERT_EQ(0, timers->AddStopwatchTimer(5, &first));
    ASSERT_EQ(0, timers->AddStopwatchTimer(5, &second));
    ASSERT_EQ(0, timers->ReleaseTimer(5));
    EXPECT_EQ(TRUE, timers->IsValidTimer(5));
    first.Reset();
    second.Reset();
    ASSERT_TRUE(second.Wait(5000));
    ASSERT_TRUE(second.Wait(5000));
    EXPECT_FALSE(first.Wait(0));
    ASSERT_EQ(0, timers->ReleaseTimer(5));
    EXPECT_EQ(FALSE, timers->IsValidTimer(5));
    EXPECT_EQ(-1, timers->ReleaseTimer(5));
}

TEST_F(TimerServiceTest, ReleaseForgetsTheTimers) {
    ASSERT_EQ(0, timers->AddStopwatchTimer(7, &fired));
    CTimerEx::Release();
    CTimerEx::Release();
    timers = CTimerEx::GetInstance();
    EXPECT_EQ(FALSE, timers->IsValidTimer(7));
}

} // namespace
