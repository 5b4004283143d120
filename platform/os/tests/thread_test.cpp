/*
 * Checks the life of a thread through its handle: held back at the start, resumed or cancelled,
 * asked to stop, waited for, and read for its exit code. The cases run real threads, so a short
 * wait shows that one has not ended yet, while the 10-second waits bound those that must end.
 */
#include "platform/os/event.h"
#include "platform/os/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
namespace {

TEST(ThreadTest, SuspendedThreadRunsOnlyOnceResumed) {
    std::atomic<bool> ran{false};
    Thread thread(
        "Suspended",
        [&] {
            ran = true;
            return DWORD{7};
        },
        ThreadStart::Suspended);
    ASSERT_TRUE(thread.IsValid());
    // The thread exists by now but blocks ahead of its procedure, so this wait uses up its 50 ms
    // and there is no exit code yet.
    EXPECT_FALSE(thread.Wait(50));
    EXPECT_FALSE(ran);
    EXPECT_FALSE(thread.ExitCode().has_value());

    thread.Resume();
    EXPECT_TRUE(thread.Wait(10000));
    EXPECT_TRUE(ran);
    EXPECT_EQ(thread.ExitCode(), 7u);
}

TEST(ThreadTest, StoppingASuspendedThreadEndsItWithoutRunningIt) {
    std::atomic<bool> ran{false};
    Thread thread(
        "NeverResumed",
        [&] {
            ran = true;
            return DWORD{1};
        },
        ThreadStart::Suspended);
    // Stop marks the launch as cancelled before it releases the thread, so the procedure is
    // skipped and the exit code stays at its initial 0, not the lambda's 1.
    EXPECT_TRUE(thread.Stop(10000));
    EXPECT_FALSE(ran);
    EXPECT_EQ(thread.ExitCode(), 0u);
}

TEST(ThreadTest, CooperativeThreadStopsWhenAsked) {
    Thread thread("Poller", [] {
        // The flag is reached through a thread-local pointer, so the procedure needs no handle to
        // its own thread.
        while (!Thread::CurrentStopRequested())
            Clock::Sleep(1);
        return DWORD{3};
    });
    EXPECT_FALSE(thread.Wait(20));
    EXPECT_TRUE(thread.Stop(10000));
    EXPECT_TRUE(thread.StopRequested());
    EXPECT_EQ(thread.ExitCode(), 3u);
}

TEST(ThreadTest, StopReportsAThreadThatDoesNotEndInTime) {
    Event release(true, false);
    Thread stubborn("Stubborn", [&] {
        release.Wait(INFINITE); // ignores the stop flag
        return DWORD{0};
    });
    EXPECT_FALSE(stubborn.Stop(50));
    EXPECT_FALSE(stubborn.ExitCode().has_value()) << "left running, not killed";
    // The procedure holds `release` by reference, so the thread must be let go and waited for
    // before the event is destroyed.
    release.Set();
    EXPECT_TRUE(stubborn.Wait(10000));
}

TEST(ThreadTest, HandleOutlivesTheThreadAndKeepsItsExitCode) {
    Event ended(true, false);
    Thread copy;
    {
        Thread thread("ShortLived", [] { return DWORD{42}; });
        copy = thread;
        EXPECT_EQ(copy.Id(), thread.Id());
        EXPECT_NE(thread.Id(), CurrentThreadId());
    }
    EXPECT_TRUE(copy.Wait(10000));
    EXPECT_TRUE(copy.Wait(0)) << "waiting on an ended thread returns at once";
    EXPECT_EQ(copy.ExitCode(), 42u);
    EXPECT_EQ(copy.Name(), "ShortLived");

    // Dropping every handle does not stop the thread or lose its work.
    {
        // The running thread shares ownership of its state, which therefore survives the handle's
        // destruction at the end of this block.
        Thread detached("Detached", [&] {
            Clock::Sleep(20);
            ended.Set();
            return DWORD{0};
        });
    }
    EXPECT_TRUE(ended.Wait(10000));
}

TEST(ThreadTest, ExceptionInAProcedureIsCaughtAndReported) {
    struct Report {
        std::string thread;
        std::string what;
    };
    // Filled on the failing threads without a lock: waiting for the first thread before starting
    // the second keeps the two writes apart.
    std::vector<Report> reports;
    SetThreadExceptionHandler([&](const std::string& threadName, const char* what) {
        reports.push_back({threadName, what});
    });

    Thread throwsStd("StateMachineThread1", []() -> DWORD { throw std::runtime_error("bad state"); });
    ASSERT_TRUE(throwsStd.Wait(10000));
    Thread throwsOther("PeakProcessing", []() -> DWORD { throw 5; });
    ASSERT_TRUE(throwsOther.Wait(10000));
    // The handler is process-wide and refers to `reports`, so it is cleared while that vector
    // still exists.
    SetThreadExceptionHandler(nullptr);

    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].thread, "StateMachineThread1");
    EXPECT_EQ(reports[0].what, "bad state");
    EXPECT_EQ(reports[1].thread, "PeakProcessing");
    EXPECT_EQ(reports[1].what, "unknown exception");
    EXPECT_EQ(throwsStd.ExitCode(), Thread::kExitCodeException);
}

} // namespace
} // namespace platform
