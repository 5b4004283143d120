/*
 * Keeps the latest frames in a bounded queue and lets threads wait for the total to reach a count.
 */
#include "sim/instrument/bus/transcript.h"

#include "platform/os/clock.h"

namespace sim {

void Transcript::Add(Direction direction, std::vector<std::uint8_t> bytes) {
    {
        std::lock_guard lock(m_mutex);
        m_entries.push_back({platform::Clock::GetTickCount(), direction, std::move(bytes)});
        if (m_entries.size() > m_keep)
            m_entries.pop_front();
        ++m_total;
    }
    // Notified after the lock is released, so a woken waiter need not block on it again.
    m_grown.notify_all();
}

std::size_t Transcript::Length() const {
    std::lock_guard lock(m_mutex);
    return m_total;
}

std::vector<TranscriptEntry> Transcript::Entries() const {
    std::lock_guard lock(m_mutex);
    return {m_entries.begin(), m_entries.end()};
}

bool Transcript::WaitForLength(std::size_t count, DWORD ms) const {
    std::unique_lock lock(m_mutex);
    // Tests the total, not the queue's size, which stops growing at m_keep.
    return m_grown.wait_until(lock, platform::Clock::HostDeadline(ms), [&] { return m_total >= count; });
}

void Transcript::Clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_total = 0;
}

} // namespace sim
