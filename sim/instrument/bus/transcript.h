#pragma once

// The record of what crossed a line: every frame each way with the platform
// time at which it was taken in or written. Thread-safe. Long runs keep only
// the latest entries; the total count goes on growing.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/os/wintypes.h"

namespace sim {

enum class Direction { ToDevice, FromDevice };

struct TranscriptEntry {
    DWORD time = 0; // platform ticks
    Direction direction = Direction::ToDevice;
    std::vector<std::uint8_t> bytes;
};

class Transcript {
public:
    explicit Transcript(std::size_t keep = 100000) : m_keep(keep) {}

    void Add(Direction direction, std::vector<std::uint8_t> bytes);
    // Frames recorded since the start, including those no longer kept.
    std::size_t Length() const;
    // The entries still kept, oldest first.
    std::vector<TranscriptEntry> Entries() const;
    // Waits up to ms of platform time until the length reaches `count`.
    bool WaitForLength(std::size_t count, DWORD ms) const;
    void Clear();

private:
    const std::size_t m_keep;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_grown;
    std::deque<TranscriptEntry> m_entries;
    std::size_t m_total = 0;
};

} // namespace sim
