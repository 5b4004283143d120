/*
 * Checks per-thread message queues, the windows and timers that feed them, and the hook that
 * reports new work. Some tests post to and pump the queue of the test thread itself; others start
 * a WindowThread, whose window is created and served on a thread of its own while the test posts
 * from outside. Handling is then asynchronous, so results are polled for with WaitUntil and read
 * through locked copies. Payloads travel inside the message, and a type counting its live
 * instances shows when they are freed.
 */
#include "platform/os/event.h"
#include "platform/os/message_window.h"
#include "platform/os/tests/test_wait.h"
#include "platform/os/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

using testing::WaitUntil;

constexpr UINT kDtsMessage = 0x403;
constexpr UINT kStartUp = 0x464;

// A payload that counts its live copies, to show that none is leaked.
struct CountedText {
    // Atomic because copies may be made on the posting thread and destroyed on the receiving one.
    static inline std::atomic<int> live{0};
    std::string text;
    explicit CountedText(std::string value) : text(std::move(value)) { ++live; }
    // Declaring the copy constructor leaves the type without an implicit move, so a move lands
    // here too and each construction is matched by one destructor call.
    CountedText(const CountedText& other) : text(other.text) { ++live; }
    ~CountedText() { --live; }
};

// Records what it is handed and on which thread.
class RecordingWindow : public MessageWindow {
public:
    // Runs on the pumping thread while a test reads from another, hence the lock here and the
    // copies given out below. Anything but WM_TIMER must carry a std::string, or any_cast throws.
    void OnMessage(const Message& message) override {
        std::lock_guard lock(m_mutex);
        m_seen.push_back(message.message == WM_TIMER ? "timer " + std::to_string(message.wParam)
                                                     : std::any_cast<std::string>(message.payload));
        m_threads.push_back(CurrentThreadId());
    }
    std::vector<std::string> Seen() {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    std::vector<DWORD> Threads() {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_seen;
    std::vector<DWORD> m_threads;
};

// A thread that owns a RecordingWindow and pumps its queue until WM_QUIT.
class WindowThread {
public:
    // The window is a local of the thread's function, so that the new thread creates, owns and
    // destroys it. The constructor returns only after m_ready is set, which happens after m_window
    // is stored, so Window() never meets the initial null.
    WindowThread()
        : m_thread("WindowOwner", [this] {
              RecordingWindow window;
              m_window = &window;
              m_ready.Set();
              Message message;
              while (GetMessage(message))
                  DispatchMessage(message);
              m_window = nullptr;
              return DWORD{0};
          }) {
        m_ready.Wait(INFINITE);
    }
    // WM_QUIT makes GetMessage return false and ends the loop. The wait then keeps the event and
    // pointer alive until the thread has finished with them.
    ~WindowThread() {
        PostThreadMessage(m_thread.Id(), WM_QUIT, 0, 0);
        m_thread.Wait(INFINITE);
    }
    RecordingWindow& Window() { return *m_window; }
    DWORD ThreadId() const { return m_thread.Id(); }

private:
    Event m_ready{true, false};
    std::atomic<RecordingWindow*> m_window{nullptr};
    // Declared last, since its function uses m_ready and m_window, which must be constructed
    // before the thread starts.
    Thread m_thread;
};

TEST(MessageQueueTest, MessagesFromAnotherThreadArriveInOrderWithTheirPayload) {
    // The queue must exist before the poster runs, because a post to a thread without one fails.
    EnsureMessageQueue();
    const DWORD self = CurrentThreadId();
    std::thread poster([self] {
        for (UINT i = 0; i < 50; ++i)
            PostThreadMessage(self, WM_USER + i, i, -static_cast<LPARAM>(i),
                              std::string("text ") + std::to_string(i));
    });
    // Code, both parameters and payload all derive from i, so a lost, swapped or mixed message
    // shows in the round where it happens.
    for (UINT i = 0; i < 50; ++i) {
        Message message;
        ASSERT_TRUE(GetMessage(message));
        EXPECT_EQ(message.message, WM_USER + i);
        EXPECT_EQ(message.wParam, i);
        EXPECT_EQ(message.lParam, -static_cast<LPARAM>(i));
        EXPECT_EQ(std::any_cast<std::string>(message.payload), "text " + std::to_string(i));
    }
    poster.join();
}

TEST(MessageQueueTest, PeekWaitAndQuit) {
    EnsureMessageQueue();
    Message message;
    EXPECT_FALSE(PeekMessage(message));
    EXPECT_FALSE(WaitForMessage(20));

    const DWORD self = CurrentThreadId();
    std::thread poster([self] {
        // Gives the test thread time to be waiting already, so that the post has to wake it.
        Clock::Sleep(30);
        PostThreadMessage(self, kStartUp, 0, 0);
    });
    // The wait only reports the message and leaves it queued; GetMessage below still takes it.
    EXPECT_TRUE(WaitForMessage(10000));
    poster.join();

    // Requested while kStartUp is still queued. GetMessage first hands that over with true, then
    // returns false for WM_QUIT with the exit code 5 in wParam.
    PostQuitMessage(5);
    ASSERT_TRUE(GetMessage(message)) << "posted messages come before the quit";
    EXPECT_EQ(message.message, kStartUp);
    EXPECT_FALSE(GetMessage(message));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 5u);
    // The quit is delivered once; after it the queue is empty again.
    EXPECT_FALSE(PeekMessage(message));
}

TEST(MessageQueueTest, PostingToAThreadWithoutAQueueFails) {
    Thread noQueue("NoQueue", [] { return DWORD{0}; });
    // The thread has ended without ever making a queue, so its id is no valid target.
    ASSERT_TRUE(noQueue.Wait(10000));
    EXPECT_FALSE(PostThreadMessage(noQueue.Id(), kStartUp, 0, 0));
}

TEST(MessageQueueTest, WindowMessagesAreHandledOnTheOwnerThread) {
    WindowThread owner;
    const WindowHandle handle = owner.Window().Handle();
    EXPECT_EQ(owner.Window().OwnerThreadId(), owner.ThreadId());
    EXPECT_TRUE(PostMessage(handle, kDtsMessage, 0, 0, std::string("first")));
    EXPECT_TRUE(PostMessage(handle, kDtsMessage, 2, 0, std::string("second")));
    ASSERT_TRUE(WaitUntil([&] { return owner.Window().Seen().size() == 2; }));
    EXPECT_EQ(owner.Window().Seen(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(owner.Window().Threads(), (std::vector<DWORD>{owner.ThreadId(), owner.ThreadId()}));
}

TEST(MessageQueueTest, TimersFireOnTheOwnerThreadUntilKilled) {
    WindowThread owner;
    const WindowHandle handle = owner.Window().Handle();
    const auto timerCount = [&] { return owner.Window().Seen().size(); };

    EXPECT_EQ(SetTimer(handle, 3, 10), 3u); // set from another thread, as the uplink sender does
    ASSERT_TRUE(WaitUntil([&] { return timerCount() >= 3; }));
    for (const std::string& seen : owner.Window().Seen())
        EXPECT_EQ(seen, "timer 3");
    for (DWORD thread : owner.Window().Threads())
        EXPECT_EQ(thread, owner.ThreadId());

    EXPECT_TRUE(KillTimer(handle, 3));
    // The first call removed the timer, so there is nothing left to kill.
    EXPECT_FALSE(KillTimer(handle, 3));
    Clock::Sleep(30); // a message taken just before the kill may still be handed over
    const auto afterKill = timerCount();
    Clock::Sleep(100);
    EXPECT_EQ(timerCount(), afterKill);

    // Setting the same id again replaces the timer instead of adding one.
    EXPECT_EQ(SetTimer(handle, 3, 10), 3u);
    // Replaces the 10 ms timer with one due after 1000 s. One tick of the first may slip in
    // between the calls, hence the + 1; had both stayed, the 100 ms sleep would bring about ten.
    EXPECT_EQ(SetTimer(handle, 3, 1000000), 3u);
    Clock::Sleep(100);
    EXPECT_LE(timerCount(), afterKill + 1);
}

TEST(MessageQueueTest, TimersRunOnTheScaledClock) {
    // At scale 100 the 10000 ms period takes 100 ms of host time, so two ticks need about 0.2 s.
    // Unscaled they would take 20 s and miss the 5 s limit.
    Clock::SetScaleForTesting(100.0);
    {
        WindowThread owner;
        const auto hostStart = std::chrono::steady_clock::now();
        SetTimer(owner.Window().Handle(), 1, 10000); // ten platform seconds
        EXPECT_TRUE(WaitUntil([&] { return owner.Window().Seen().size() >= 2; }, 60000));
        EXPECT_LT(std::chrono::steady_clock::now() - hostStart, std::chrono::seconds(5));
    }
    // Set back only after the block has joined the window thread, so that its timer runs at one
    // scale throughout and later tests get the normal clock.
    Clock::SetScaleForTesting(1.0);
}

TEST(MessageQueueTest, OwnedPayloadsAreFreedWhenNeverDispatched) {
    Event queueReady(true, false), finish(true, false);
    Thread receiver("Receiver", [&] {
        EnsureMessageQueue();
        queueReady.Set();
        finish.Wait(INFINITE); // ends without taking a message
        return DWORD{0};
    });
    queueReady.Wait(INFINITE);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(
            PostThreadMessage(receiver.Id(), kDtsMessage, 0, 0, CountedText("lost " + std::to_string(i))));
    // The temporaries are gone by now, so one live copy remains for each queued message.
    EXPECT_EQ(CountedText::live, 3);
    finish.Set();
    ASSERT_TRUE(receiver.Wait(10000));
    // Ending the thread must free its queue together with the payloads in it.
    EXPECT_EQ(CountedText::live, 0);
}

TEST(MessageQueueTest, MessagesForADestroyedWindowAreDroppedAndFreed) {
    EnsureMessageQueue();
    WindowHandle handle = 0;
    {
        RecordingWindow window;
        handle = window.Handle();
        EXPECT_TRUE(PostMessage(handle, kDtsMessage, 0, 0, CountedText("orphan")));
        EXPECT_EQ(SetTimer(handle, 3, 1), 3u);
    }
    // The handle outlives its window but no longer works: the post is refused, its payload is
    // freed, and SetTimer gives 0 instead of the id.
    EXPECT_FALSE(PostMessage(handle, kDtsMessage, 0, 0, CountedText("refused")));
    EXPECT_EQ(SetTimer(handle, 3, 1), 0u);
    Message message;
    // The message posted while the window lived is still in this thread's queue.
    ASSERT_TRUE(PeekMessage(message));
    DispatchMessage(message); // must not reach the destroyed window
    // The local message still owns the payload after dispatch; overwriting it releases the last
    // copy before the count is checked.
    message = Message{};
    EXPECT_EQ(CountedText::live, 0);
    Clock::Sleep(20);
    EXPECT_FALSE(PeekMessage(message)) << "the window's timer died with it";
}

TEST(MessageQueueTest, WakeHookTellsAnEventLoopAboutNewWork) {
    EnsureMessageQueue();
    std::atomic<int> wakes{0};
    SetMessageWakeHook([&] { ++wakes; });
    const DWORD self = CurrentThreadId();
    std::thread poster([self] { PostThreadMessage(self, kStartUp, 0, 0); });
    poster.join();
    EXPECT_EQ(wakes, 1);
    EXPECT_FALSE(NextTimerDue().has_value());
    {
        RecordingWindow window;
        SetTimer(window.Handle(), 7, 1000);
        // Setting a timer counts as new work too, since a loop sleeping until the next due time
        // has to learn of an earlier one.
        EXPECT_EQ(wakes, 2);
        EXPECT_TRUE(NextTimerDue().has_value());
    }
    // The hook refers to the local counter, so it must go before the counter does.
    SetMessageWakeHook(nullptr);
    Message message;
    // Takes out the kStartUp message nobody read, which would otherwise wait in this thread's
    // queue for the next test.
    while (PeekMessage(message)) {
    }
}

} // namespace
} // namespace platform
