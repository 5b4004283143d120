#pragma once

// The bus master against the simulated instrument: the simulator runs in
// process on pseudo-terminals below the test's flash-store root, with "COM1:"
// entered in its registry, and the bus object opens it unchanged.
#include <memory>
#include <optional>

#include "analyzer_engine/tests/engine_test_support.h"
#include "platform/core/archive.h"
#include "platform/core/mem_file.h"
#include "platform/os/clock.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace engine_test {

// Loads stored settings into the bus, the only way to change them: attempts
// 5, a zero word, no pause; interval 10, total `totalMs`, port 1, no parity,
// 9600, open, one stop bit, no flow control, `mode`, 8 bits. `image` keeps
// the stored form.
inline void LoadBusSettings(CLocalModbus& bus, CMemFile& image, WORD mode, DWORD totalMs) {
    {
        CArchive ar(&image, CArchive::store);
        ar << WORD{5} << DWORD{0} << DWORD{0} << DWORD{10} << totalMs << BYTE{1} << BYTE{0} << DWORD{9600}
           << DWORD{1} << BYTE{0} << BYTE{0} << mode << WORD{8};
        ar.Close();
    }
    image.SeekToBegin();
    CArchive ar(&image, CArchive::load);
    bus.Serialize(ar);
}

// RTU is reached only through stored settings.
inline void SwitchToRtu(CLocalModbus& bus, CMemFile& image) {
    LoadBusSettings(bus, image, CLocalModbus::kModeRtu, 500);
}

// A line's time-outs last their span in host time too, whatever the scale:
// a test that keeps a device silent on purpose shortens the bus's wait for a
// reply's first byte from 500 ms to 50, what a scale of 10 made of it in
// host time, or to what its own scale made of it, so that its failed
// attempts cost no more than they did.
inline void ShortenReplyWait(DWORD ms = 50) {
    CMemFile image;
    LoadBusSettings(*CLocalModbus::GetInstance(), image, CLocalModbus::kModeAscii, ms);
}

class BusTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        sim::testing::SimulatedInstrumentOptions options;
        options.root = m_root.string();
        m_sim = std::make_unique<sim::testing::SimulatedInstrument>(std::move(options));
    }

    void TearDown() override {
        CLocalModbus::Release();
        m_sim.reset();
        EngineTest::TearDown();
    }

    static CLocalModbus& Bus() { return *CLocalModbus::GetInstance(); }

    // Requests the simulator has taken in since the transcript was cleared.
    std::size_t Requests() const {
        std::size_t count = 0;
        for (const sim::TranscriptEntry& entry : m_sim->Transcript()) {
            count += entry.direction == sim::Direction::ToDevice ? 1 : 0;
        }
        return count;
    }

    // Requests, once `expected` have come in or 2 s have passed: a request
    // may still sit behind a reply the simulator is busy writing.
    std::size_t RequestsAfterWaitingFor(std::size_t expected) const {
        const DWORD start = platform::Clock::GetTickCount();
        while (Requests() < expected && platform::Clock::GetTickCount() - start < 2000) {
            platform::Clock::Sleep(10);
        }
        return Requests();
    }

    std::unique_ptr<sim::testing::SimulatedInstrument> m_sim;
};

} // namespace engine_test
