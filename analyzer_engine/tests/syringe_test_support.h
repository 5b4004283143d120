#pragma once

// The syringe pump and XYZ autosampler drivers against the simulated
// instrument: both drivers bound to the bus as the core binds them, the
// clock sped up, and the commands the simulated devices took in.
#include <string>
#include <vector>

#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/peripherals/syringe_command.h"
#include "analyzer_engine/peripherals/xy_sampler.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "sim/instrument/devices/syringe_pump.h"
#include "sim/instrument/devices/xyz_sampler.h"

namespace engine_test {

class TextDeviceTest : public BoardTest {
protected:
    void TearDown() override {
        CSyringe::Release();
        CSyringe::SetLocalModbus(nullptr);
        CXYSampler::Release();
        CXYSampler::SetLocalModbus(nullptr);
        BoardTest::TearDown();
    }

    // The drivers as the instrument initialisation leaves them; the pump's
    // first use initialises it.
    static CSyringe& Syringe() {
        CSyringe::SetLocalModbus(&Bus());
        return *CSyringe::GetInstance();
    }
    static CXYSampler& Sampler() {
        CXYSampler::SetLocalModbus(&Bus());
        return *CXYSampler::GetInstance();
    }

    sim::SyringePump& Pump() {
        return dynamic_cast<sim::SyringePump&>(*m_sim->Simulator().TextModel(sim::kSyringeDevice));
    }
    sim::XyzSampler& SimSampler() {
        return dynamic_cast<sim::XyzSampler&>(*m_sim->Simulator().TextModel(sim::kXyzDevice));
    }
    void SetTextFaults(int device, const sim::TextFaults& faults) {
        m_sim->Simulator().TextModel(device)->SetFaults(faults);
    }

    // Commands a device took in from the `from`th on.
    std::vector<std::string> Commands(int device, std::size_t from = 0) const {
        std::vector<std::string> all = m_sim->TextCommands(device);
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }
    std::size_t CommandCount(int device) const { return m_sim->TextCommands(device).size(); }
};

} // namespace engine_test
