#pragma once

// The rotary autosampler driver and its maintenance handler against the
// simulated sampler: the driver bound to the bus as the core binds it, the
// clock sped up so that its one-second polls pass quickly, and the requests
// the sampler took in.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "analyzer_engine/peripherals/rotary_maint_handler.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "shared_types/status/activity_controller.h"
#include "sim/instrument/boards/rotary_sampler_board.h"

namespace engine_test {

class RotaryTest : public BoardTest {
protected:
    static constexpr int kRotary = CRotarySampler::kSlave;

    void SetUp() override {
        BoardTest::SetUp();
        sim::testing::SimulatedInstrument::ScaleClock(20);
        RotaryAsInfo cleared;
        CTOCHardwareResource::GetStatusStruct()->SetRotaryAutoSamplerInfo(cleared);
    }

    void TearDown() override {
        CRotaryMaintHandler::Release();
        CActivityController::Release();
        CRotarySampler::Release();
        CRotarySampler::SetLocalModbus(nullptr);
        BoardTest::TearDown();
    }

    static CRotarySampler& Sampler() {
        CRotarySampler::SetLocalModbus(&Bus());
        return *CRotarySampler::GetInstance();
    }

    sim::RotarySamplerBoard& SimSampler() {
        return dynamic_cast<sim::RotarySamplerBoard&>(*m_sim->Simulator().Bank(kRotary));
    }

    // A register as the bus reads it, so that the sampler's movements are
    // brought up to date first.
    std::uint16_t SimRegister(std::uint16_t reg) {
        const std::uint8_t request[] = {kRotary, 0x03, 0, static_cast<std::uint8_t>(reg), 0, 1};
        const std::vector<std::uint8_t> reply = SimSampler().Answer(request);
        return reply.size() == 5 ? static_cast<std::uint16_t>(reply[3] << 8 | reply[4]) : 0xFFFF;
    }

    // Values written to one sampler register since the transcript was
    // cleared, a value the bus wrote again after a lost reply counted once.
    std::vector<int> WritesTo(int reg) const {
        std::vector<int> values;
        for (const Request& request : Requests()) {
            if (request.slave == kRotary && request.function == kWrite && request.reg == reg) {
                values.push_back(request.value);
            }
        }
        values.erase(std::unique(values.begin(), values.end()), values.end());
        return values;
    }

    // Polls of one register: reads less than a poll period after the one
    // before (the bus trying again, or the next register of one refresh)
    // belong to the same poll.
    std::size_t PollsOf(int reg) const {
        std::size_t polls = 0;
        DWORD last = 0;
        for (const Request& request : Requests()) {
            if (request.slave == kRotary && request.function == kRead && request.reg == reg) {
                polls += polls == 0 || request.time - last >= 900 ? 1 : 0;
                last = request.time;
            }
        }
        return polls;
    }

    // Trace lines that hold `fragment`.
    static std::size_t TracesWith(const std::string& fragment) {
        std::size_t count = 0;
        for (const std::string& line : Traces()) {
            count += line.find(fragment) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    // Waits (platform time) until the condition holds; false when it never did.
    static bool WaitUntil(const std::function<bool()>& condition, DWORD ms = 600000) {
        const DWORD start = platform::Clock::GetTickCount();
        while (!condition()) {
            if (platform::Clock::GetTickCount() - start >= ms) {
                return false;
            }
            platform::Clock::Sleep(100);
        }
        return true;
    }

    static RotaryAsInfo Published() {
        return CTOCHardwareResource::GetStatusStruct()->GetRotaryAutoSamplerInfo();
    }
};

} // namespace engine_test
