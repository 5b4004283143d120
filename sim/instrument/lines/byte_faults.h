#pragma once

// Applies a line's byte faults: drops and corrupts bytes with the rates set,
// drawing from a generator seeded from the faults, so the same traffic meets
// the same faults. Thread-safe.
#include <cstdint>
#include <mutex>
#include <random>
#include <vector>

#include "sim/instrument/bus/faults.h"

namespace sim {

class ByteFaultInjector {
public:
    void Set(const LineFaults& faults); // reseeds
    LineFaults Get() const;

    void ApplyToDevice(std::vector<std::uint8_t>& bytes);
    void ApplyFromDevice(std::vector<std::uint8_t>& bytes);

    // Bytes lost and corrupted so far, both ways.
    std::size_t LostBytes() const;
    std::size_t CorruptedBytes() const;

private:
    void Apply(const ByteFaults& faults, std::vector<std::uint8_t>& bytes);

    mutable std::mutex m_mutex;
    LineFaults m_faults;
    std::mt19937_64 m_random{1};
    std::size_t m_lost = 0;
    std::size_t m_corrupted = 0;
};

} // namespace sim
