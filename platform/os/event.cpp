#include "platform/os/event.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "platform/os/clock_follow.h"

namespace platform {

// One thread blocked in a wait. Whoever signals an event it waits on hands
// the event over directly (sets `granted`), so an auto-reset event goes to
// exactly one waiter and a pulse reaches exactly the threads waiting then.
struct EventWaiter {
    std::span<Event* const> events;
    std::optional<std::size_t> granted;
    std::condition_variable wake;
};

namespace {

// One lock for all events keeps a wait on several events atomic; events are
// signalled rarely enough that it is never contended for long.
std::mutex& EventsLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

void Event::Detach(EventWaiter& waiter) {
    for (Event* event : waiter.events) {
        auto& list = event->m_waiters;
        list.erase(std::remove(list.begin(), list.end(), &waiter), list.end());
    }
}

Event::Event(bool manualReset, bool initiallySet) : m_manualReset(manualReset), m_signalled(initiallySet) {}

Event::~Event() = default;

bool Event::ReleaseWaiters() {
    bool released = false;
    while (!m_waiters.empty()) {
        EventWaiter* waiter = m_waiters.front();
        const auto index =
            std::find(waiter->events.begin(), waiter->events.end(), this) - waiter->events.begin();
        waiter->granted = static_cast<std::size_t>(index);
        Detach(*waiter);
        waiter->wake.notify_one();
        released = true;
        if (!m_manualReset)
            break;
    }
    return released;
}

void Event::Set() {
    std::lock_guard lock(EventsLock());
    const bool released = ReleaseWaiters();
    m_signalled = m_manualReset || !released;
}

void Event::Reset() {
    std::lock_guard lock(EventsLock());
    m_signalled = false;
}

void Event::Pulse() {
    std::lock_guard lock(EventsLock());
    ReleaseWaiters();
    m_signalled = false;
}

bool Event::Wait(DWORD ms) {
    Event* self = this;
    return WaitForAny(std::span<Event* const>(&self, 1), ms).has_value();
}

std::shared_ptr<Event> Event::OpenNamed(const std::string& name, bool manualReset, bool initiallySet) {
    static std::mutex namesLock;
    static std::map<std::string, std::weak_ptr<Event>> names;
    std::lock_guard lock(namesLock);
    // Drop names whose event is gone so the table does not grow without bound.
    std::erase_if(names, [](const auto& entry) { return entry.second.expired(); });
    if (auto existing = names[name].lock())
        return existing;
    auto event = std::make_shared<Event>(manualReset, initiallySet);
    names[name] = event;
    return event;
}

namespace {
thread_local ThreadWaiter t_waiter;
thread_local bool t_inWaiter = false;
} // namespace

void SetThreadWaiter(ThreadWaiter waiter) {
    t_waiter = std::move(waiter);
}

std::optional<std::size_t> WaitForAny(std::span<Event* const> events, DWORD ms) {
    if (t_waiter && !t_inWaiter && ms != 0 && !events.empty()) {
        // The waiter looks at the events with waits of 0, which come here.
        t_inWaiter = true;
        struct Leave {
            ~Leave() { t_inWaiter = false; }
        } leave;
        return t_waiter(events, ms);
    }
    std::unique_lock lock(EventsLock());
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i]->m_signalled) {
            if (!events[i]->m_manualReset)
                events[i]->m_signalled = false;
            return i;
        }
    }
    if (ms == 0 || events.empty())
        return std::nullopt;

    EventWaiter waiter{events, std::nullopt, {}};
    for (Event* event : events)
        event->m_waiters.push_back(&waiter);
    if (ms == INFINITE) {
        waiter.wake.wait(lock, [&] { return waiter.granted.has_value(); });
    } else {
        const PlatformDeadline deadline(ms);
        for (std::chrono::steady_clock::time_point host; deadline.Next(host);) {
            if (waiter.wake.wait_until(lock, host, [&] { return waiter.granted.has_value(); }))
                break;
        }
        if (!waiter.granted)
            Event::Detach(waiter);
    }
    return waiter.granted;
}

std::optional<std::size_t> WaitForAny(std::initializer_list<Event*> events, DWORD ms) {
    return WaitForAny(std::span<Event* const>(events.begin(), events.size()), ms);
}

} // namespace platform
