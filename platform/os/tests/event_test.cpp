/*
 * Checks events and critical sections between real threads. Waiters starts threads that block on
 * one event and counts how many got through, so the tests can compare releases after Set and
 * Pulse. Where too many releases would be a fault, a test first waits for the expected count, then
 * pauses and checks that it has not grown. The remaining tests cover waiting on several events,
 * sharing by name, and the recursive and scoped use of a lock.
 */
#include "platform/os/critical_section.h"
#include "platform/os/event.h"
#include "platform/os/tests/test_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace platform {
namespace {

using testing::WaitUntil;

// A few threads that each wait once on an event and count their release.
class Waiters {
public:
    // The threads use both the event and this object, so a test declares its Event before its
    // Waiters; the destructor then joins them while the event still exists.
    Waiters(Event& event, int count) {
        for (int i = 0; i < count; ++i) {
            m_threads.emplace_back([this, &event] {
                // Counted just before the wait, not inside it, which is why the constructor still
                // pauses after all have been counted. A pulse sent too early would miss a thread.
                ++m_waiting;
                if (event.Wait(10000))
                    ++m_released;
            });
        }
        WaitUntil([this] { return m_waiting == static_cast<int>(m_threads.size()); });
        // Give the last of them time to be blocked inside the wait.
        Clock::Sleep(100);
    }
    // A thread nobody releases gives up after its 10000 ms wait, so the join ends even when a test
    // has failed.
    ~Waiters() {
        for (auto& thread : m_threads)
            thread.join();
    }
    int Released() const { return m_released; }

private:
    // The counters stand before the threads, so they are initialised before a thread can touch
    // them.
    std::atomic<int> m_waiting{0};
    std::atomic<int> m_released{0};
    std::vector<std::thread> m_threads;
};

TEST(EventTest, AutoResetReleasesExactlyOneWaiterPerSet) {
    Event event(false, false);
    Waiters waiters(event, 3);
    for (int expected = 1; expected <= 3; ++expected) {
        event.Set();
        ASSERT_TRUE(WaitUntil([&] { return waiters.Released() >= expected; }));
        // The check above accepts a count that is too high; after this pause a second waiter let
        // through by the same set would show.
        Clock::Sleep(50);
        EXPECT_EQ(waiters.Released(), expected);
    }
    EXPECT_FALSE(event.Wait(0)) << "each set was consumed by its waiter";
}

TEST(EventTest, ManualResetReleasesAllAndStaysSetUntilReset) {
    Event event(true, false);
    {
        // The scope joins the waiters, so the waits after it test only the event's own state.
        Waiters waiters(event, 3);
        event.Set();
        EXPECT_TRUE(WaitUntil([&] { return waiters.Released() == 3; }));
    }
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0));
    event.Reset();
    EXPECT_FALSE(event.Wait(20));
}

TEST(EventTest, PulseReleasesOnlyThoseWaitingAndLeavesTheEventClear) {
    for (const bool manual : {true, false}) {
        Event event(manual, false);
        event.Pulse();
        EXPECT_FALSE(event.Wait(0)) << "a pulse with nobody waiting is lost";
        {
            Waiters waiters(event, 2);
            event.Pulse();
            // With two waiters, a pulse releases both on a manual-reset event but only one on an
            // auto-reset event.
            const int expected = manual ? 2 : 1;
            EXPECT_TRUE(WaitUntil([&] { return waiters.Released() == expected; }));
            Clock::Sleep(50);
            EXPECT_EQ(waiters.Released(), expected) << (manual ? "manual" : "auto");
            EXPECT_FALSE(event.Wait(0));
            event.Set(); // let any waiter left over finish
            if (!manual)
                event.Set();
        }
    }
}

// With the last two events set, the first call reports index 1 and clears it, so the next two
// report 2, which stays set. After both auto-reset events are set, index 0 wins and the second one
// must still be signalled.
TEST(EventTest, WaitForAnyReportsTheLowestSignalledAndConsumesOnlyIt) {
    Event firstAuto(false, false), secondAuto(false, false), manual(true, false);
    secondAuto.Set();
    manual.Set();
    EXPECT_EQ(WaitForAny({&firstAuto, &secondAuto, &manual}, 0), 1u);
    EXPECT_EQ(WaitForAny({&firstAuto, &secondAuto, &manual}, 0), 2u);
    EXPECT_EQ(WaitForAny({&firstAuto, &secondAuto, &manual}, 0), 2u) << "manual reset stays set";

    firstAuto.Set();
    secondAuto.Set();
    EXPECT_EQ(WaitForAny({&firstAuto, &secondAuto, &manual}, 0), 0u);
    EXPECT_TRUE(secondAuto.Wait(0)) << "the event not reported must stay set";

    manual.Reset();
    EXPECT_FALSE(WaitForAny({&firstAuto, &secondAuto, &manual}, 20).has_value());
}

TEST(EventTest, WaitForAnyWakesForAnEventSetLater) {
    Event a(false, false), b(false, false);
    std::thread setter([&] {
        // The pause makes it likely that the main thread already blocks in WaitForAny when the
        // event is set.
        Clock::Sleep(50);
        b.Set();
    });
    EXPECT_EQ(WaitForAny({&a, &b}, 10000), 1u);
    setter.join();
    EXPECT_FALSE(b.Wait(0)) << "the reported auto-reset event is consumed";
}

TEST(EventTest, NamedEventsAreSharedByName) {
    auto first = Event::OpenNamed("ShutdownClock", true, false);
    // Asks for the opposite flags on purpose: the existing event is returned, still manual-reset
    // and not set.
    auto again = Event::OpenNamed("ShutdownClock", false, true);
    auto other = Event::OpenNamed("ShutdownHMS", true, false);
    EXPECT_EQ(first, again);
    EXPECT_TRUE(again->IsManualReset()) << "the flags of the first creation hold";
    first->Set();
    EXPECT_TRUE(again->Wait(0));
    EXPECT_FALSE(other->Wait(0));

    // Both holders must let go before the name is free. The old event was set and manual-reset, so
    // it would still be signalled if it had survived.
    first.reset();
    again.reset();
    auto renewed = Event::OpenNamed("ShutdownClock", false, false);
    EXPECT_FALSE(renewed->Wait(0)) << "once nobody holds a name, it makes a new event";
}

TEST(CriticalSectionTest, IsRecursiveAndExcludesOtherThreads) {
    CCriticalSection section;
    section.Lock();
    section.Lock();
    // Two locks and one unlock leave the section held once, so the other thread has to block until
    // the second unlock.
    section.Unlock();

    std::atomic<bool> otherHasIt{false};
    std::thread other([&] {
        // TRUE takes the lock in the constructor; without it, as in the next test, the scoped lock
        // starts out unlocked.
        CSingleLock lock(&section, TRUE);
        otherHasIt = lock.IsLocked() != FALSE;
    });
    Clock::Sleep(50);
    EXPECT_FALSE(otherHasIt) << "still held once by this thread";
    section.Unlock();
    other.join();
    EXPECT_TRUE(otherHasIt);
}

TEST(CriticalSectionTest, SingleLockReleasesAtScopeEnd) {
    CCriticalSection section;
    {
        CSingleLock lock(&section);
        EXPECT_FALSE(lock.IsLocked());
        lock.Lock();
        lock.Lock(); // a second Lock through the same scoped lock takes nothing more
        EXPECT_TRUE(lock.IsLocked());
        // One Unlock has to undo both Lock calls.
        lock.Unlock();
        EXPECT_FALSE(lock.IsLocked());
        // Left locked, so that only the destructor can release the section.
        lock.Lock();
    }
    std::atomic<bool> taken{false};
    // Another thread has to try, because the section is recursive and this thread could enter it
    // again even if it were still held. A missed release would make the join hang.
    std::thread other([&] {
        CSingleLock lock(&section, TRUE);
        taken = true;
    });
    other.join();
    EXPECT_TRUE(taken);
}

} // namespace
} // namespace platform
