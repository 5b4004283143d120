#include "platform/ui/gui_thread.h"

#include "platform/os/clock.h"
#include "platform/os/clock_follow.h"
#include "platform/os/event.h"
#include "platform/os/message_queue.h"
#include "platform/ui/application.h"
#include "platform/ui/window_internal.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace platform::ui {
namespace {

// Messages taken in one pass before Qt gets its turn again.
constexpr int kMessagesPerPass = 64;

QObject* g_pumpObject = nullptr; // lives as long as the application
QTimer* g_timerWake = nullptr;
std::atomic<bool> g_pumpScheduled{false};
int g_holdDepth = 0; // GUI thread only

// Widget work handed to the GUI thread. The hand-over and the answer go
// through this lock, so the work's data is handed over with it.
struct GuiCall {
    const std::function<void()>* work;
    bool finished = false;
};
std::mutex g_callsLock;
std::condition_variable g_callsDone;
std::deque<GuiCall*> g_calls;

void ServeGuiCalls() {
    for (;;) {
        GuiCall* call = nullptr;
        {
            std::lock_guard lock(g_callsLock);
            if (g_calls.empty())
                return;
            call = g_calls.front();
            g_calls.pop_front();
        }
        (*call->work)();
        {
            std::lock_guard lock(g_callsLock);
            call->finished = true;
        }
        g_callsDone.notify_all();
    }
}

void PumpPass();

void ArmTimerWake() {
    const auto due = NextTimerDue();
    if (!due) {
        g_timerWake->stop();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now());
    g_timerWake->start(static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count())));
}

void PumpPass() {
    g_pumpScheduled = false;
    if (g_holdDepth > 0)
        return;
    for (int taken = 0; taken < kMessagesPerPass; ++taken) {
        Message message;
        if (!PeekMessage(message)) {
            ArmTimerWake();
            return;
        }
        if (message.message == WM_QUIT) {
            QCoreApplication::exit(static_cast<int>(message.wParam));
            continue;
        }
        detail::DispatchWithPreTranslate(message);
        if (g_holdDepth > 0)
            return;
    }
    detail::SchedulePump();
}

} // namespace

void detail::SchedulePump() {
    if (!g_pumpScheduled.exchange(true))
        QMetaObject::invokeMethod(
            g_pumpObject, [] { PumpPass(); }, Qt::QueuedConnection);
}

void detail::StartGuiPump() {
    g_pumpObject = new QObject(QCoreApplication::instance());
    g_timerWake = new QTimer(g_pumpObject);
    g_timerWake->setSingleShot(true);
    QObject::connect(g_timerWake, &QTimer::timeout, g_pumpObject, [] { PumpPass(); });
    EnsureMessageQueue();
    SetMessageWakeHook([] { SchedulePump(); });
    // A wait of the GUI thread keeps serving window work, as RunBlocking does.
    SetThreadWaiter([](std::span<Event* const> events, DWORD ms) {
        // In platform time, so that a clock standing still holds it as it
        // holds what the wait is for.
        const auto deadline = EndOfWait(ms);
        std::optional<std::size_t> signalled;
        RunNestedLoopUntil(
            [&] {
                signalled = WaitForAny(events, 0);
                return signalled.has_value() || Ended(deadline);
            },
            true);
        return signalled;
    });
    SchedulePump();
}

void detail::ServeOnlyWindowWorkInWaits() {
    SetThreadWaiter([](std::span<Event* const> events, DWORD ms) {
        constexpr DWORD kSliceMs = 10;
        const auto deadline = EndOfWait(ms);
        for (;;) {
            ServeGuiCalls();
            if (const auto signalled = WaitForAny(events, kSliceMs))
                return signalled;
            if (Ended(deadline))
                return std::optional<std::size_t>();
        }
    });
}

void RunOnGui(const std::function<void()>& work) {
    if (IsGuiThread() || g_pumpObject == nullptr) {
        work();
        return;
    }
    GuiCall call{&work};
    {
        std::lock_guard lock(g_callsLock);
        g_calls.push_back(&call);
    }
    QMetaObject::invokeMethod(
        g_pumpObject, [] { ServeGuiCalls(); }, Qt::QueuedConnection);
    std::unique_lock lock(g_callsLock);
    g_callsDone.wait(lock, [&call] { return call.finished; });
}

bool MessagesHeld() {
    return g_holdDepth > 0;
}

namespace {

// Holds the GUI thread's messages while it lives; the last hold to end lets
// them come again.
struct HoldMessages {
    HoldMessages() { ++g_holdDepth; }
    ~HoldMessages() {
        if (--g_holdDepth == 0)
            detail::SchedulePump();
    }
    HoldMessages(const HoldMessages&) = delete;
    HoldMessages& operator=(const HoldMessages&) = delete;
};

// The loop of RunNestedLoopUntil and RunIdleLoopUntil: `done` is asked each
// time the loop is about to sleep and, with `poll`, every millisecond.
void RunLoopUntil(const std::function<bool()>& done, bool hold, bool poll) {
    if (done())
        return;
    // A loop that holds nothing (a modal dialog's, a message box's) takes
    // messages and input even when another thread's window work opened it
    // inside a loop that holds them (blocking work): held, it could take no
    // touch, and the blocking work may wait for that thread. The hold
    // returns with the loop's end.
    const int outerHold = hold ? 0 : std::exchange(g_holdDepth, 0);
    std::optional<HoldMessages> holding;
    if (hold)
        holding.emplace();
    else if (outerHold > 0)
        detail::SchedulePump();
    // A loop of its own (not just processEvents) so that events posted while
    // an outer event is being delivered still come in here.
    QEventLoop loop;
    QTimer timer;
    // The checks also run in loops nested in this one, which may run on
    // after `done` has held: it is not asked again, since asking may take
    // what it found (a wait's auto-reset event).
    bool held = false;
    const auto check = [&] {
        if (!held && done()) {
            held = true;
            timer.stop();
            loop.quit();
        }
    };
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                     check);
    if (poll) {
        // Qt may hold the call that hands other threads' window work over
        // (a posted event) from a loop nested in the delivery of events
        // (a paint on a display server): the polling serves that work too,
        // which a thread whose window the loop waits for may be waiting on.
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            ServeGuiCalls();
            check();
        });
        timer.start(1);
    }
    loop.exec(hold ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    holding.reset();
    g_holdDepth += outerHold;
}

} // namespace

void RunNestedLoopUntil(const std::function<bool()>& done, bool hold) {
    RunLoopUntil(done, hold, true);
}

void RunIdleLoopUntil(const std::function<bool()>& done) {
    RunLoopUntil(done, false, false);
}

void WakeGuiLoop() {
    if (g_pumpObject != nullptr)
        QMetaObject::invokeMethod(
            g_pumpObject, [] {}, Qt::QueuedConnection);
}

namespace {

// A request to the device on this host is answered in tens of
// microseconds. The GUI thread waits that long for its blocking work before
// it sleeps in its loop, and a worker as long for the next call before it
// sleeps: each sleep and wake costs more than the request.
constexpr auto kShortWait = std::chrono::microseconds(100);

// Blocking work of the GUI thread, run by a worker that wakes the GUI thread
// when it is done and the GUI thread sleeps in its loop.
struct BlockingCall {
    enum State { running, sleeping, finished };
    explicit BlockingCall(const std::function<void()>& work) : work(work) {}
    const std::function<void()>& work;
    std::exception_ptr failure;
    // Sleeping once the GUI thread sleeps in its loop for it.
    std::atomic<State> state{running};
};

// Yields until `done` holds or the short wait is over; whether it holds.
template <class Done> bool WaitShortly(Done done) {
    const auto until = std::chrono::steady_clock::now() + kShortWait;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A worker idle this long ends: a burst of requests finds it, and an idle
// program keeps no thread for them.
constexpr auto kWorkerIdleEnd = std::chrono::seconds(1);

// The workers of blocking work, kept for the next call: a thread started for
// each call cost more than a request to the device. There are as many as
// calls are nested (a paint during one may run another).
class BlockingWorkers {
public:
    void Run(BlockingCall& call) {
        {
            std::lock_guard held(m_lock);
            m_calls.push_back(&call);
            ++m_waiting;
            if (m_idle > 0)
                --m_idle;
            else
                std::thread([this] { Serve(); }).detach();
        }
        m_wake.notify_one();
    }

private:
    void Serve() {
        for (;;) {
            BlockingCall* call = nullptr;
            WaitShortly([this] { return m_waiting.load() > 0; });
            {
                std::unique_lock held(m_lock);
                if (!m_wake.wait_for(held, kWorkerIdleEnd, [this] { return !m_calls.empty(); })) {
                    // No call is promised to an idle worker while none waits.
                    --m_idle;
                    return;
                }
                call = m_calls.front();
                m_calls.pop_front();
                --m_waiting;
            }
            try {
                call->work();
            } catch (...) {
                call->failure = std::current_exception();
            }
            {
                std::lock_guard held(m_lock);
                ++m_idle;
            }
            // The call is the GUI thread's and may go once it is finished.
            if (call->state.exchange(BlockingCall::finished) == BlockingCall::sleeping)
                WakeGuiLoop();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<BlockingCall*> m_calls;
    // Calls not taken yet, read without the lock while a worker waits shortly.
    std::atomic<int> m_waiting{0};
    // Workers waiting that no call has been promised to.
    int m_idle = 0;
};

BlockingWorkers& Workers() {
    // Never destroyed: a thread of it may still be waiting at the end of the process.
    static auto* workers = new BlockingWorkers;
    return *workers;
}

} // namespace

void RunBlocking(const std::function<void()>& work) {
    if (!IsGuiThread()) {
        work();
        return;
    }
    BlockingCall call(work);
    Workers().Run(call);
    const auto finished = [&] { return call.state.load() == BlockingCall::finished; };
    // Held from the start: the short wait takes no messages either, and the
    // window work it serves sees them held, as it does in the loop after it.
    const HoldMessages holding;
    // Other threads' window work is served meanwhile, as in the loop.
    const bool soon = WaitShortly([&] {
        ServeGuiCalls();
        return finished();
    });
    auto running = BlockingCall::running;
    // From the change to sleeping the worker wakes the loop when it is done; no clock.
    if (!soon && call.state.compare_exchange_strong(running, BlockingCall::sleeping))
        RunLoopUntil(finished, true, false);
    if (call.failure)
        std::rethrow_exception(call.failure);
}

} // namespace platform::ui
