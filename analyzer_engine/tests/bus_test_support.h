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

// RTU is reached only through stored settings: attempts 5, a zero word, no
// pause; interval 10, total 500, port 1, no parity, 9600, open, one stop bit,
// no flow control, RTU, 8 bits. `image` keeps the stored form.
inline void SwitchToRtu(CLocalModbus& bus, CMemFile& image) {
    {
        CArchive ar(&image, CArchive::store);
        ar << WORD{5} << DWORD{0} << DWORD{0} << DWORD{10} << DWORD{500} << BYTE{1} << BYTE{0} << DWORD{9600}
           << DWORD{1} << BYTE{0} << BYTE{0} << WORD{CLocalModbus::kModeRtu} << WORD{8};
        ar.Close();
    }
    image.SeekToBegin();
    CArchive ar(&image, CArchive::load);
    bus.Serialize(ar);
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
