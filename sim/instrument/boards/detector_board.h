#pragma once

// A detector module on the plant: the CO2 detector (0x20, plant output
// "ndir.counts") or the TNb detector (0x25, "tnb.counts", words range-coded:
// bits 0-13 the reading, bits 14-15 the range x1, x8, x64 or x512). Status
// word (0), version (1), condition registers 5-8 (held; tests set them),
// instantaneous signal (8 on a classic module), valve word (9, reflected in
// status bits 5 and 6). Once a second of plant time a point is added to the
// module's buffer (at most 15, the oldest dropped); a read of the block at
// 0x10 hands the points over and keeps that block at 0x20.
//
// A module that had to drop points its master never took says so: once it
// has handed a block over, word 0 of the next block counts every point taken
// since (up to 65535), so a master held off longer than the buffer lasts
// reads a count above 15, which marks the block invalid, instead of a block
// with a silent gap. A read of the firmware version starts afresh: a master
// that asks which module it talks to has just started, and what the module
// dropped before was nobody's loss.
//
// Tests may script the points (the point of second k is script(k)), make the
// next primary reads go unanswered, make whole block reads fail from a chosen
// plant second on, or report a count above 15.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "sim/instrument/boards/main_board.h"

namespace sim {

class DetectorBoard : public RegisterBank {
public:
    static constexpr std::uint8_t kCO2Address = 0x20;
    static constexpr std::uint8_t kTNbAddress = 0x25;
    static constexpr unsigned kBufferPoints = 15;

    DetectorBoard(std::uint8_t address, PlantAccess plant);

    std::vector<std::uint8_t> Answer(std::span<const std::uint8_t> request) override;

    // The raw word of point k (k counts plant seconds from 1); empty: the plant.
    void ScriptPoints(std::function<std::uint16_t(std::uint64_t second)> script);
    // The next `count` reads of the primary block get no reply.
    void FailPrimaryReads(unsigned count);
    // From plant second `second` on, the next `reads` reads of the block go
    // unanswered, each with the fallback reads of the kept block that follow
    // it, so that each of them fails as a whole.
    void FailReadsFrom(std::uint64_t second, unsigned reads);
    // The next primary block reports this count in word 0 (0: the true count).
    void ReportCountOnce(std::uint16_t count);

    // The TNb word of a count.
    static std::uint16_t RangeCode(double counts);

protected:
    void BeforeRead(std::uint16_t first, unsigned count) override;
    void AfterWrite(std::uint16_t reg, std::uint16_t value) override;

private:
    // Adds the points of the plant seconds passed since the last fill.
    void Fill();
    // The reading of plant second `second` (0: the present one).
    std::uint16_t PlantPoint(std::uint64_t second = 0) const;
    // Whole seconds of plant time.
    std::uint64_t PlantSecond() const;

    const std::uint8_t m_address;
    PlantAccess m_plant;
    std::mutex m_mutex; // taken after the bank's lock, never before
    std::function<std::uint16_t(std::uint64_t)> m_script;
    std::deque<std::uint16_t> m_buffer;
    std::uint64_t m_filledSeconds = 0;
    // Points taken since the last hand-over, once there has been one.
    std::uint64_t m_taken = 0;
    bool m_handedOver = false;
    unsigned m_failPrimary = 0;
    std::uint64_t m_failFromSecond = 0;
    unsigned m_failReads = 0;
    bool m_failingKept = false; // the last primary read failed: so do the kept-block reads
    std::uint16_t m_reportCount = 0;
};

} // namespace sim
