#include "platform/os/clock.h"
#include "platform/os/clock_follow.h"
#include "platform/os/event.h"
#include "platform/os/process.h"
#include "platform/os/tests/processor_hog.h"
#include "platform/os/tests/temp_root.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <thread>

namespace platform {
namespace {

// A root of its own: setting the device time stores a hosting setting.
class ClockTest : public testing::TempRootTest {
protected:
    void TearDown() override {
        FollowProcessForTesting(false);
        Clock::SetScaleForTesting(1.0);
        TempRootTest::TearDown();
    }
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
    for (const bool follow : {false, true}) {
        FollowProcessForTesting(follow);
        for (const auto& wait : thirtySecondWaits) {
            const auto hostStart = std::chrono::steady_clock::now();
            const DWORD tickStart = Clock::GetTickCount();
            const auto unixStart = Clock::UnixTime();
            wait();
            const auto hostElapsed = std::chrono::steady_clock::now() - hostStart;
            EXPECT_GE(Clock::GetTickCount() - tickStart, 30000u) << follow;
            EXPECT_GE(Clock::UnixTime() - unixStart, 29) << follow;
            EXPECT_LT(hostElapsed, std::chrono::seconds(5)) << follow;
        }
    }
}

TEST_F(ClockTest, AWaitWithAHostFloorLastsItsSpanInHostTimeToo) {
    const struct {
        double scale;
        DWORD ms;
        DWORD platformMs;
    } rows[] = {{1, 90000, 90000},         {20, 90000, 1800000},          {0.5, 1000, 1000},
                {100, INFINITE, INFINITE}, {1e6, 10000000, INFINITE - 1}, {2.5, 3, 8}};
    for (const auto& row : rows) {
        Clock::SetScaleForTesting(row.scale);
        EXPECT_EQ(row.platformMs, Clock::WithHostFloor(row.ms)) << row.scale << " " << row.ms;
    }
    Clock::SetScaleForTesting(100.0);
    Event never(true, false);
    const auto hostStart = std::chrono::steady_clock::now();
    EXPECT_FALSE(never.Wait(Clock::WithHostFloor(300)));
    EXPECT_GE(std::chrono::steady_clock::now() - hostStart, std::chrono::milliseconds(300));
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

// The device's time is one for all its processes, across restarts: a
// process started after the time was set reads the same time.
TEST_F(ClockTest, AnotherProcessReadsTheTimeThatWasSet) {
    const SystemTime wanted{2031, 7, 0, 4, 10, 20, 30, 0};
    ASSERT_TRUE(Clock::SetLocalTime(wanted));
    const std::int64_t setAt = Clock::UnixTime();
    InstallHelper("NAND_FLASH/qxctoc", "OsTestHelper");
    const std::string out = Host("time.txt").string();
    Process other = Process::Start("\\NAND_FLASH\\qxctoc\\OsTestHelper.exe",
                                   "unixtime \"" + m_root.string() + "\" \"" + out + "\"");
    ASSERT_TRUE(other.IsValid());
    ASSERT_TRUE(other.Wait(INFINITE));
    DWORD code = 1;
    ASSERT_TRUE(other.GetExitCode(code));
    ASSERT_EQ(code, 0u);
    const std::int64_t theirs = std::atoll(ReadHost("time.txt").c_str());
    EXPECT_GE(theirs, setAt);
    EXPECT_LE(theirs, Clock::UnixTime());
    // Far from the host's own clock, which stays as it was.
    EXPECT_GT(std::llabs(theirs - static_cast<std::int64_t>(std::time(nullptr))), 86400);
}

// A clock that follows its process stands still while the host holds the
// process off the processor, and a wait on it still lasts its whole
// platform time: here 100 s at scale 100, of which the host stops the
// process for half a second.
TEST_F(ClockTest, AProcessHeldOffTheProcessorDoesNotLoseItsWaitsWhenItsClockFollowsIt) {
    InstallHelper("NAND_FLASH/qxctoc", "OsTestHelper");
    const std::string out = Host("wait.txt").string();
    Process other = Process::Start("\\NAND_FLASH\\qxctoc\\OsTestHelper.exe", "followwait \"" + out + "\"");
    ASSERT_TRUE(other.IsValid());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(out + ".ready") && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(0, ::kill(other.Id(), SIGSTOP));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(0, ::kill(other.Id(), SIGCONT));
    ASSERT_TRUE(other.Wait(INFINITE));
    DWORD code = 1;
    ASSERT_TRUE(other.GetExitCode(code));
    ASSERT_EQ(0u, code);
    long long platformMs = 0;
    long long hostMs = 0;
    ASSERT_EQ(2, std::sscanf(ReadHost("wait.txt").c_str(), "%lld %lld", &platformMs, &hostMs));
    EXPECT_GE(platformMs, 100000);
    // 1 s of waiting, plus the half second the host stopped the process,
    // less at most the step the clock counts of a gap.
    EXPECT_GE(hostMs, 1000 + 500 - 2 * kMaxHostStepMs);
}

// The host holds a thread off the processor without holding the clock's
// beat: the clock stands still for the time the thread waited, so that what
// the thread does is not late by the clock; and it goes on once the
// processor is free. Three threads sharing one processor each wait about two
// thirds of the time: at scale 100 the clock counts about a third of 100
// times the host's time.
// The clock's floor, never slower than the host's, holds while its beat
// runs: a host loaded from outside may hold the beat off too, and the clock
// then leaves uncounted what the beat was late by beyond its step.
TEST_F(ClockTest, AFollowingClockStandsStillWhileAThreadOfItsProcessWaitsForAProcessor) {
    Clock::SetScaleForTesting(100.0);
    FollowProcessForTesting(true);
    const std::int64_t uncountedBefore = UncountedHostMsForTesting();
    const auto hostStart = std::chrono::steady_clock::now();
    const DWORD tickStart = Clock::GetTickCount();
    testing::HogOneProcessor(std::chrono::milliseconds(600));
    const DWORD platformMs = Clock::GetTickCount() - tickStart;
    const auto hostMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - hostStart)
            .count();
    // A beat late at the last reading counts its gap at the beat after,
    // however long the host holds that beat off.
    std::int64_t uncountedMs = UncountedHostMsForTesting() - uncountedBefore;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         platformMs + uncountedMs + 1 < hostMs && std::chrono::steady_clock::now() < end;
         uncountedMs = UncountedHostMsForTesting() - uncountedBefore)
        std::this_thread::sleep_for(std::chrono::milliseconds(kMaxHostStepMs));
    EXPECT_LT(platformMs, 100 * hostMs / 2);
    EXPECT_GE(platformMs + uncountedMs + 1, hostMs)
        << "never slower than the host's clock while its beat runs (" << uncountedMs << " ms uncounted)";
    // The processor free again, the clock runs at its scale.
    const auto sleepStart = std::chrono::steady_clock::now();
    Clock::Sleep(20000);
    EXPECT_LT(std::chrono::steady_clock::now() - sleepStart, std::chrono::seconds(10));
}

// A wait on a following clock sleeps through the host time it lasts, whenever
// between two of the clock's beats it starts: short waits over and over (as
// a poll is) cost the waiting thread little of the processor. Waits that
// woke too early spun to their end instead, on every wait shorter than the
// time since the clock's last beat.
TEST_F(ClockTest, WaitsOnAFollowingClockSleepInsteadOfSpinning) {
    Clock::SetScaleForTesting(10.0);
    FollowProcessForTesting(true);
    const auto threadCpu = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    const auto cpuStart = threadCpu();
    const auto hostStart = std::chrono::steady_clock::now();
    for (int wait = 0; wait < 40; ++wait) {
        Clock::Sleep(50);
    }
    const auto cpu = threadCpu() - cpuStart;
    const auto host = std::chrono::steady_clock::now() - hostStart;
    EXPECT_LT(cpu, host / 10) << std::chrono::duration_cast<std::chrono::milliseconds>(cpu).count()
                             << " ms of the processor in "
                             << std::chrono::duration_cast<std::chrono::milliseconds>(host).count()
                             << " ms of waiting";
}

// The processes of one simulated device share one clock: one of them held
// off the processor holds the others' time too. A sleep of 60 s of platform
// time at scale 100 takes 0.6 s of the host's alone, but longer while
// another process on the clock waits for a processor for 3 s.
TEST_F(ClockTest, ProcessesOnOneClockStandStillWhileAnyOfThemWaitsForAProcessor) {
    InstallHelper("NAND_FLASH/qxctoc", "OsTestHelper");
    const std::string clockFile = Host("clock").string();
    const std::string hogging = Host("hogging").string();
    const std::string slept = Host("slept.txt").string();
    Process hog = Process::Start("\\NAND_FLASH\\qxctoc\\OsTestHelper.exe",
                                 "sharedhog \"" + clockFile + "\" 3000 \"" + hogging + "\"");
    ASSERT_TRUE(hog.IsValid());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(hogging) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Process sleeper = Process::Start("\\NAND_FLASH\\qxctoc\\OsTestHelper.exe",
                                     "sharedsleep \"" + clockFile + "\" 60000 \"" + slept + "\"");
    ASSERT_TRUE(sleeper.IsValid());
    for (Process* helper : {&sleeper, &hog}) {
        ASSERT_TRUE(helper->Wait(INFINITE));
        DWORD code = 1;
        ASSERT_TRUE(helper->GetExitCode(code));
        ASSERT_EQ(0u, code);
    }
    EXPECT_GE(std::atoll(ReadHost("slept.txt").c_str()), 1000);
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
