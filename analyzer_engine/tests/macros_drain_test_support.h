#pragma once

// The chamber drain and rinse macros on the simulated instrument: the main
// board bound for the valve banks, a short drain time, all valves off at the
// start, and the valve-bank writes read back from the device timeline.
#include <string>
#include <vector>

#include "analyzer_engine/tests/macros_test_support.h"
#include "platform/os/clock.h"

namespace engine_test {

class DrainTest : public MacroTest {
protected:
    // Seconds the drain valves stay open in these tests; a rinse waits for
    // its drain four drain times, which must cover the 5 s of pressure too.
    static constexpr DWORD kDrainSeconds = 1;
    static constexpr DWORD kRinseDrainSeconds = 3;

    void TearDown() override {
        CTOCHardwareResource::SetOxidationMode(1);
        MacroTest::TearDown();
    }

    // A syringe of `size` uL, the drain settings, every valve off and the
    // timeline empty.
    void UseDrain(int size = 2500, double chaseMicrolitres = 400.0, DWORD drainSeconds = kDrainSeconds) {
        UseSyringe(size);
        auto& drain = Block<CTOCCnfgDrainSettings>(UCT_CnfgDrainSettings);
        drain.DrainPressurizeTimeInSec = drainSeconds;
        drain.DrainAcidChaseVolInUL = chaseMicrolitres;
        Board();
        AllValvesOff();
    }

    void AllValvesOff() {
        CString text;
        ASSERT_EQ(0, Board().SetValveAStates(0, 0, 0, 0, 0, 0, 0, 0, text));
        ASSERT_EQ(0, Board().SetValveBStates(0, 0, 0, 0, 0, 0, 0, 0, text));
        m_sim->ClearTimeline();
        engine_test::ClearTraces();
    }

    // The sample-introduction device of the active configuration (6 solids).
    static void UseIntroDevice(int device) {
        TOCConfigStruct config = *CActiveConfigHandler::GetInstance()->GetActiveConfig();
        config.siActvIntroDevice = static_cast<SampleIntro>(device);
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    }

    // The valve-bank writes since the timeline was cleared, one row each
    // with the valves on after it. The driver writes a bank again when the
    // board's answer was lost; such a repeat of the bank's last write is
    // left out.
    std::string Valves() const {
        std::vector<sim::TimelineEntry> banks;
        for (const sim::TimelineEntry& entry : WithoutRepeatedWrites()) {
            if (entry.device == sim::TimelineDevice::ValveBankA || entry.device == sim::TimelineDevice::ValveBankB) {
                banks.push_back(entry);
            }
        }
        sim::TimelineTableOptions options;
        options.valveChanges = false;
        return sim::FormatTimelineTable(banks, options);
    }

    // The timeline without a bank write that repeats the entry before it.
    std::vector<sim::TimelineEntry> WithoutRepeatedWrites() const {
        std::vector<sim::TimelineEntry> kept;
        for (const sim::TimelineEntry& entry : m_sim->Timeline()) {
            const bool bank =
                entry.device == sim::TimelineDevice::ValveBankA || entry.device == sim::TimelineDevice::ValveBankB;
            if (bank && !kept.empty() && kept.back().device == entry.device && kept.back().value == entry.value) {
                continue;
            }
            kept.push_back(entry);
        }
        return kept;
    }

    // The golden table of the timeline without repeated bank writes.
    std::string DrainTable() const { return sim::FormatTimelineTable(WithoutRepeatedWrites()); }

    // The time of the nth timeline entry of a device, 0 when there is none.
    DWORD TimeOfEntry(sim::TimelineDevice device, std::size_t nth) const {
        for (const sim::TimelineEntry& entry : WithoutRepeatedWrites()) {
            if (entry.device == device && nth-- == 0) {
                return entry.time;
            }
        }
        ADD_FAILURE() << "too few entries";
        return 0;
    }

    // Waits up to `ms` of platform time for the timeline to hold `count`
    // valve-bank rows.
    bool WaitForValveRows(std::size_t count, DWORD ms) const {
        const DWORD start = platform::Clock::GetTickCount();
        while (Lines(Valves()).size() < count) {
            if (platform::Clock::GetTickCount() - start >= ms) {
                return false;
            }
            platform::Clock::Sleep(100);
        }
        return true;
    }
};

} // namespace engine_test
