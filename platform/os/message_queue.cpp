#include "platform/os/message_queue.h"

#include "platform/os/clock_follow.h"
#include "platform/os/thread.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform {
namespace {

using HostClock = std::chrono::steady_clock;
using HostTime = std::optional<HostClock::time_point>;
// In platform time, so that a clock standing still holds timers and time-outs
// as it holds the work they wait for.
using Deadline = std::optional<PlatformDeadline>;

struct Timer {
    WindowHandle window;
    UINT id;
    DWORD ms;
    PlatformDeadline due;
};

class Queue {
public:
    void Post(Message message) {
        Change([&] { m_posted.push_back(std::move(message)); });
    }

    void Quit(int exitCode) {
        Change([&] {
            m_quitPending = true;
            m_quitCode = exitCode;
        });
    }

    void SetTimer(WindowHandle window, UINT id, DWORD ms) {
        Change([&] {
            RemoveTimers(window, &id);
            m_timers.push_back({window, id, ms, PlatformDeadline(ms)});
        });
    }

    bool KillTimer(WindowHandle window, UINT id) {
        std::lock_guard lock(m_mutex);
        return RemoveTimers(window, &id);
    }

    void KillWindowTimers(WindowHandle window) {
        std::lock_guard lock(m_mutex);
        RemoveTimers(window, nullptr);
    }

    // Takes the next message, waiting until `deadline` (none: without limit).
    std::optional<Message> Take(Deadline deadline) {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (auto message = TakeReady())
                return message;
            if (Ended(deadline))
                return std::nullopt;
            Wait(lock, deadline);
        }
    }

    bool WaitReady(Deadline deadline) {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (IsReady())
                return true;
            if (Ended(deadline))
                return false;
            Wait(lock, deadline);
        }
    }

    void SetHook(std::function<void()> hook) {
        std::lock_guard lock(m_mutex);
        m_hook = std::move(hook);
    }

    HostTime NextDue() {
        std::lock_guard lock(m_mutex);
        return NextDueLocked();
    }

private:
    // A look without waiting (a deadline of now) comes back without a timed
    // wait: the GUI thread looks after every pass of its window work.

    // The host instant at which the deadline may have come, or now.
    static HostTime HostInstant(const Deadline& deadline) {
        if (!deadline)
            return std::nullopt;
        HostClock::time_point host;
        return deadline->Next(host) ? host : HostClock::now();
    }

    static HostTime Earliest(HostTime a, HostTime b) {
        if (!a)
            return b;
        if (!b)
            return a;
        return std::min(*a, *b);
    }

    // Applies a change under the lock, then wakes the owner and its event loop.
    template <typename ChangeFn> void Change(ChangeFn change) {
        std::function<void()> hook;
        {
            std::lock_guard lock(m_mutex);
            change();
            hook = m_hook;
        }
        m_changed.notify_all();
        if (hook)
            hook();
    }

    // Removes the window's timer `id`, or all its timers when id is null.
    bool RemoveTimers(WindowHandle window, const UINT* id) {
        return std::erase_if(m_timers, [&](const Timer& timer) {
                   return timer.window == window && (id == nullptr || timer.id == *id);
               }) > 0;
    }

    // Until something changes, the deadline or the next timer.
    void Wait(std::unique_lock<std::mutex>& lock, const Deadline& deadline) {
        const HostTime wakeAt = Earliest(HostInstant(deadline), NextDueLocked());
        if (wakeAt)
            m_changed.wait_until(lock, *wakeAt);
        else
            m_changed.wait(lock);
    }

    HostTime NextDueLocked() const {
        HostTime next;
        for (const Timer& timer : m_timers)
            next = Earliest(next, HostInstant(timer.due));
        return next;
    }

    Timer* DueTimer() {
        Timer* due = nullptr;
        for (Timer& timer : m_timers) {
            if (timer.due.Reached() && (due == nullptr || timer.due < due->due))
                due = &timer;
        }
        return due;
    }

    bool IsReady() { return !m_posted.empty() || m_quitPending || DueTimer() != nullptr; }

    // Posted messages first, then the quit request, then a due timer.
    std::optional<Message> TakeReady() {
        if (!m_posted.empty()) {
            Message message = std::move(m_posted.front());
            m_posted.pop_front();
            return message;
        }
        if (m_quitPending) {
            m_quitPending = false;
            return Message{0, WM_QUIT, static_cast<WPARAM>(m_quitCode), 0, {}};
        }
        if (Timer* timer = DueTimer()) {
            timer->due = PlatformDeadline(timer->ms);
            return Message{timer->window, WM_TIMER, timer->id, 0, {}};
        }
        return std::nullopt;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Message> m_posted;
    std::vector<Timer> m_timers;
    bool m_quitPending = false;
    int m_quitCode = 0;
    std::function<void()> m_hook;
};

// The queues of the live threads by thread id. Never destroyed, so that
// threads ending during the program's exit can still leave it.
class Registry {
public:
    std::shared_ptr<Queue> Find(DWORD threadId) {
        std::lock_guard lock(m_mutex);
        const auto found = m_queues.find(threadId);
        return found == m_queues.end() ? nullptr : found->second;
    }

    void Add(DWORD threadId, std::shared_ptr<Queue> queue) {
        std::lock_guard lock(m_mutex);
        m_queues[threadId] = std::move(queue);
    }

    void Remove(DWORD threadId) {
        std::shared_ptr<Queue> queue;
        std::lock_guard lock(m_mutex);
        const auto found = m_queues.find(threadId);
        if (found != m_queues.end()) {
            queue = std::move(found->second);
            m_queues.erase(found);
        }
    }

private:
    std::mutex m_mutex;
    std::unordered_map<DWORD, std::shared_ptr<Queue>> m_queues;
};

Registry& Queues() {
    static Registry* registry = new Registry;
    return *registry;
}

// Ties a queue to its thread: made on first use, gone when the thread ends.
struct QueueHolder {
    std::shared_ptr<Queue> queue;
    DWORD threadId = 0;

    void Release() {
        if (queue)
            Queues().Remove(threadId);
        queue.reset();
    }
    ~QueueHolder() { Release(); }
};

thread_local QueueHolder t_queue;

Queue& CurrentQueue() {
    if (!t_queue.queue) {
        t_queue.queue = std::make_shared<Queue>();
        t_queue.threadId = CurrentThreadId();
        Queues().Add(t_queue.threadId, t_queue.queue);
    }
    return *t_queue.queue;
}

} // namespace

void EnsureMessageQueue() {
    CurrentQueue();
}

bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam, std::any payload) {
    return detail::PostToThread(threadId, Message{0, message, wParam, lParam, std::move(payload)});
}

void PostQuitMessage(int exitCode) {
    CurrentQueue().Quit(exitCode);
}

bool GetMessage(Message& message) {
    message = *CurrentQueue().Take(Deadline());
    return message.message != WM_QUIT;
}

bool PeekMessage(Message& message) {
    auto taken = CurrentQueue().Take(PlatformDeadline(0));
    if (!taken)
        return false;
    message = std::move(*taken);
    return true;
}

bool WaitForMessage(DWORD ms) {
    return CurrentQueue().WaitReady(EndOfWait(ms));
}

void SetMessageWakeHook(std::function<void()> hook) {
    CurrentQueue().SetHook(std::move(hook));
}

std::optional<std::chrono::steady_clock::time_point> NextTimerDue() {
    return CurrentQueue().NextDue();
}

namespace detail {

bool PostToThread(DWORD threadId, Message message) {
    const auto queue = Queues().Find(threadId);
    if (!queue)
        return false;
    queue->Post(std::move(message));
    return true;
}

bool SetThreadTimer(DWORD threadId, WindowHandle window, UINT id, DWORD ms) {
    const auto queue = Queues().Find(threadId);
    if (!queue)
        return false;
    queue->SetTimer(window, id, std::max<DWORD>(ms, 1));
    return true;
}

bool KillThreadTimer(DWORD threadId, WindowHandle window, UINT id) {
    const auto queue = Queues().Find(threadId);
    return queue && queue->KillTimer(window, id);
}

void KillWindowTimers(DWORD threadId, WindowHandle window) {
    if (const auto queue = Queues().Find(threadId))
        queue->KillWindowTimers(window);
}

void ReleaseCurrentThreadQueue() {
    t_queue.Release();
}

} // namespace detail
} // namespace platform
