/*
 * Models a detector board that collects one measuring point per simulated second and hands the
 * points over in blocks. A read passes through Answer, which may withhold the reply, and
 * BeforeRead, which brings the registers up to date from the plant or a script. Reading the
 * primary block empties the buffer and leaves a copy in the secondary block. The scripted failures
 * and the buffer share one mutex.
 */
#include "sim/instrument/boards/detector_board.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr std::uint16_t kStatus = 0;
constexpr std::uint16_t kVersion = 1;
constexpr std::uint16_t kSignal = 8;
constexpr std::uint16_t kValves = 9;
constexpr std::uint16_t kPrimary = 0x10;
constexpr std::uint16_t kSecondary = 0x20;
constexpr std::uint16_t kValveBits = 0x60;

} // namespace

DetectorBoard::DetectorBoard(std::uint8_t address, PlantAccess plant)
    : m_address(address), m_plant(std::move(plant)) {
    Set(kVersion, address == kTNbAddress ? ('t' << 8 | 'n') : ('n' << 8 | 'd'));
}

// Packs a count into 16 bits: the top two hold a range, the lower 14 the count divided by 8 to the
// power of that range, using the first range that fits. 20000 exceeds 16383, so it becomes range 1
// with 2500, or 0x49C4. Beyond range 3 the reading stays at 16383; negative and non-finite counts
// give 0.
std::uint16_t DetectorBoard::RangeCode(double counts) {
    const double value = std::isfinite(counts) ? std::max(0.0, counts) : 0.0;
    for (unsigned range = 0; range < 4; ++range) {
        const double scale = std::pow(8.0, range);
        const double reading = std::floor(value / scale + 0.5);
        if (reading < 0x4000 || range == 3)
            return static_cast<std::uint16_t>((range << 14) |
                                              static_cast<unsigned>(std::min(reading, 16383.0)));
    }
    return 0;
}

void DetectorBoard::ScriptPoints(std::function<std::uint16_t(std::uint64_t)> script) {
    std::lock_guard lock(m_mutex);
    m_script = std::move(script);
}

void DetectorBoard::FailPrimaryReads(unsigned count) {
    std::lock_guard lock(m_mutex);
    m_failPrimary = count;
}

void DetectorBoard::FailReadsFrom(std::uint64_t second, unsigned reads) {
    std::lock_guard lock(m_mutex);
    m_failFromSecond = second;
    m_failReads = reads;
}

void DetectorBoard::ReportCountOnce(std::uint16_t count) {
    std::lock_guard lock(m_mutex);
    m_reportCount = count;
}

std::vector<std::uint8_t> DetectorBoard::Answer(std::span<const std::uint8_t> request) {
    // A read of the primary block that is to fail gets no reply at all.
    const bool blockRead = request.size() >= 4 && request[1] == kReadHoldingRegisters && request[2] == 0;
    if (blockRead && request[3] == kPrimary) {
        std::lock_guard lock(m_mutex);
        if (m_failPrimary > 0) {
            --m_failPrimary;
            return {};
        }
        // Each primary read that gets this far decides anew whether the secondary block fails with
        // it. Reads failed by FailPrimaryReads return earlier and leave the flag as it was.
        m_failingKept = false;
        if (m_failReads > 0 && PlantSecond() >= m_failFromSecond) {
            --m_failReads;
            m_failingKept = true;
            return {};
        }
    }
    if (blockRead && request[3] == kSecondary) {
        std::lock_guard lock(m_mutex);
        if (m_failingKept) {
            return {};
        }
    }
    return RegisterBank::Answer(request);
}

std::uint16_t DetectorBoard::PlantPoint(std::uint64_t second) const {
    const char* output = m_address == kTNbAddress ? "tnb.counts" : "ndir.counts";
    double counts = 0.0;
    m_plant([&](Plant& plant) {
        // Second 0 asks for the present output. A second for which the plant gives NaN falls back
        // to the present output as well.
        counts = second != 0 ? plant.SecondOutput(output, second) : std::nan("");
        if (std::isnan(counts)) {
            counts = plant.Output(output);
        }
    });
    if (m_address == kTNbAddress)
        return RangeCode(counts);
    return static_cast<std::uint16_t>(std::isfinite(counts) ? std::clamp(counts, 0.0, 65535.0) : 0.0);
}

std::uint64_t DetectorBoard::PlantSecond() const {
    double seconds = 0.0;
    m_plant([&](Plant& plant) { seconds = plant.SimulatedSeconds(); });
    return static_cast<std::uint64_t>(std::floor(seconds));
}

// Catches up with the plant: if second 10 was the last one filled and the plant is at 13.7, it
// adds points for 11, 12 and 13. The caller must hold m_mutex, as this does not lock.
void DetectorBoard::Fill() {
    const std::uint64_t whole = PlantSecond();
    while (m_filledSeconds < whole) {
        ++m_filledSeconds;
        ++m_taken;
        m_buffer.push_back(m_script ? m_script(m_filledSeconds) : PlantPoint(m_filledSeconds));
        // The oldest point goes first, while m_taken still counts it; the difference shows
        // BeforeRead that points were lost.
        if (m_buffer.size() > kBufferPoints)
            m_buffer.pop_front();
    }
}

void DetectorBoard::BeforeRead(std::uint16_t first, unsigned count) {
    std::lock_guard lock(m_mutex);
    // A solid-state CO2 module shows its detector temperature there instead.
    const bool solidState = m_address == kCO2Address && (Get(kStatus) & 0x0C) != 0;
    if (first <= kSignal && kSignal < first + count && !solidState && !m_script)
        Set(kSignal, PlantPoint());
    // Reading the version clears the hand-over mark, so the next block reports just the points it
    // holds, even if older ones were dropped.
    if (first <= kVersion && kVersion < first + count)
        m_handedOver = false;
    if (first != kPrimary)
        return;
    Fill();
    const auto held = static_cast<std::uint16_t>(m_buffer.size());
    const bool dropped = m_handedOver && m_taken > held;
    const auto taken = static_cast<std::uint16_t>(std::min<std::uint64_t>(m_taken, 0xFFFF));
    // The first register is the count, the points follow it. After an earlier hand-over, a loss is
    // shown by reporting all points taken, more than the block holds. A count set by
    // ReportCountOnce replaces either for one read; 0 means none is set.
    Set(kPrimary, m_reportCount != 0 ? m_reportCount : dropped ? taken : held);
    m_reportCount = 0;
    m_taken = 0;
    m_handedOver = true;
    // Slots past the held points are zeroed, so points of the previous block do not remain there.
    for (std::uint16_t i = 1; i <= kBufferPoints; ++i)
        Set(static_cast<std::uint16_t>(kPrimary + i), i <= held ? m_buffer[i - 1] : 0);
    // Copied before the buffer is cleared and kept until the next primary read, so the same block
    // can be read again.
    for (std::uint16_t i = 0; i <= kBufferPoints; ++i)
        Set(static_cast<std::uint16_t>(kSecondary + i), Get(static_cast<std::uint16_t>(kPrimary + i)));
    m_buffer.clear();
}

void DetectorBoard::AfterWrite(std::uint16_t reg, std::uint16_t value) {
    // The two low bits of the valve register show up in the status as bits 5 and 6, the other
    // status bits staying as they are: writing 2 sets 0x40 and clears 0x20.
    if (reg == kValves)
        Set(kStatus, static_cast<std::uint16_t>((Get(kStatus) & ~kValveBits) | ((value & 0x3) << 5)));
}

} // namespace sim
