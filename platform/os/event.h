#pragma once

// Events in the two flavours the device's threads use: manual reset (stays
// set until reset, releases every waiter) and auto reset (releases one waiter
// and clears itself). All waits run on the platform clock.
#include "platform/os/clock.h"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct EventWaiter;

class Event {
public:
    Event(bool manualReset, bool initiallySet);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // Releases the threads waiting right now (all of them for manual reset,
    // one for auto reset) and leaves the event clear.
    void Pulse();

    // True when the event was signalled, false when ms of platform time passed.
    bool Wait(DWORD ms);

    bool IsManualReset() const { return m_manualReset; }

    // The process-wide event of that name; the first call creates it with the
    // given flavour and state, later calls return the same event (their flags
    // are ignored) for as long as someone holds it.
    static std::shared_ptr<Event> OpenNamed(const std::string& name, bool manualReset, bool initiallySet);

private:
    friend std::optional<std::size_t> WaitForAny(std::span<Event* const> events, DWORD ms);

    // Hands the event to the waiting threads (all of them, or the first for
    // auto reset); true when someone took it. Both need the events lock.
    bool ReleaseWaiters();
    static void Detach(EventWaiter& waiter);

    const bool m_manualReset;
    bool m_signalled;                    // guarded by the events lock
    std::vector<EventWaiter*> m_waiters; // in arrival order; guarded by the events lock
};

// Waits until one of the events is signalled. Returns the lowest index among
// the signalled events (an auto-reset event is consumed only when it is the
// one reported), or nothing when ms of platform time passed.
std::optional<std::size_t> WaitForAny(std::span<Event* const> events, DWORD ms);
std::optional<std::size_t> WaitForAny(std::initializer_list<Event*> events, DWORD ms);

// A thread that must go on serving other work while it waits (the GUI thread
// serves its windows) sets a waiter of its own: a wait on that thread that may
// block calls it instead, and it must give WaitForAny's answer. Null removes it.
using ThreadWaiter = std::function<std::optional<std::size_t>(std::span<Event* const> events, DWORD ms)>;
void SetThreadWaiter(ThreadWaiter waiter);

} // namespace platform
