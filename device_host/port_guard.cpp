/*
 * Counts the bytes of large requests in progress across the whole process and makes a newcomer
 * wait until its length fits. Each Load holds its share and gives it back once, when released,
 * overwritten or destroyed.
 */
#include "device_host/port_guard.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "socket_bridge/frame.h"

namespace port_guard {
namespace {

struct Budget {
    std::mutex lock;
    std::condition_variable released;
    std::size_t inUse = 0;
};

Budget& TheBudget() {
    static Budget budget;
    return budget;
}

} // namespace

Load Load::Reserve(std::size_t frameBytes) {
    if (frameBytes <= kSmallFrameBytes) {
        return Load();
    }
    static_assert(socket_bridge::kMaxFrameBytes <= kLoadBudgetBytes, "every request fits the budget");
    Budget& budget = TheBudget();
    std::unique_lock held(budget.lock);
    // With 30 MiB in use, a 2 MiB request enters, as exactly 32 MiB still fits, and a 3 MiB one
    // waits.
    budget.released.wait(held, [&] { return budget.inUse + frameBytes <= kLoadBudgetBytes; });
    budget.inUse += frameBytes;
    return Load(frameBytes);
}

Load::Load(Load&& other) noexcept : m_bytes(std::exchange(other.m_bytes, 0)) {}

Load& Load::operator=(Load&& other) noexcept {
    if (this != &other) {
        Release();
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

void Load::Release() {
    if (m_bytes == 0) {
        return;
    }
    Budget& budget = TheBudget();
    {
        std::lock_guard held(budget.lock);
        budget.inUse -= std::exchange(m_bytes, 0);
    }
    // Wakes all waiters, since their sizes differ and a single one woken might still not fit.
    budget.released.notify_all();
}

} // namespace port_guard
