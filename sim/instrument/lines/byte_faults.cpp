/*
 * Alters a buffer of line traffic in place, with one mutex over the rates, the generator and the
 * counters. Both directions draw from the same generator, so the order in which their traffic
 * comes decides which bytes are hit. Set restarts the generator but keeps the counts.
 */
#include "sim/instrument/lines/byte_faults.h"

namespace sim {

void ByteFaultInjector::Set(const LineFaults& faults) {
    std::lock_guard lock(m_mutex);
    m_faults = faults;
    m_random.seed(faults.seed);
}

LineFaults ByteFaultInjector::Get() const {
    std::lock_guard lock(m_mutex);
    return m_faults;
}

void ByteFaultInjector::ApplyToDevice(std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(m_mutex);
    Apply(m_faults.toDevice, bytes);
}

void ByteFaultInjector::ApplyFromDevice(std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(m_mutex);
    Apply(m_faults.fromDevice, bytes);
}

std::size_t ByteFaultInjector::LostBytes() const {
    std::lock_guard lock(m_mutex);
    return m_lost;
}

std::size_t ByteFaultInjector::CorruptedBytes() const {
    std::lock_guard lock(m_mutex);
    return m_corrupted;
}

void ByteFaultInjector::Apply(const ByteFaults& faults, std::vector<std::uint8_t>& bytes) {
    // With both rates at zero nothing is drawn, so such traffic does not move the generator on.
    if (faults.corruptRate <= 0 && faults.lossRate <= 0)
        return;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    // Zero is left out because XOR with it would count a byte as corrupted without changing it;
    // 0x41 with 1 gives 0x40.
    std::uniform_int_distribution<int> flip(1, 255);
    std::vector<std::uint8_t> kept;
    kept.reserve(bytes.size());
    for (std::uint8_t byte : bytes) {
        if (chance(m_random) < faults.lossRate) {
            ++m_lost;
            continue;
        }
        if (chance(m_random) < faults.corruptRate) {
            byte = static_cast<std::uint8_t>(byte ^ flip(m_random));
            ++m_corrupted;
        }
        kept.push_back(byte);
    }
    bytes = std::move(kept);
}

} // namespace sim
