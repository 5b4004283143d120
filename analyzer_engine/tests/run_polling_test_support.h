#pragma once

// The run context on the simulated instrument: the settings and record
// services of RunContextTest, the board and peripheral drivers bound to the
// simulator's bus, the controller with scripted states (ControllerFixture),
// and the process-wide state of the status poll (cycle counters, armed
// automatic run and suspend, system-error bits) back at rest around each
// test.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "analyzer_engine/bus/ext_io_module.h"
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/ringdown_crd.h"
#include "analyzer_engine/peripherals/ringdown_device.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/peripherals/xy_sampler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "analyzer_engine/tests/controller_test_support.h"
#include "analyzer_engine/tests/run_context_test_support.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace engine_test {

// RunContextTest with the simulator in process and every driver the
// activation and the status poll use bound to its bus.
class RunInstrumentBase : public RunContextTest {
protected:
    static constexpr int kMainBoard = 0x05;
    static constexpr int kExtIO = 0x14;
    static constexpr int kSolidsEFC = 0x12;
    static constexpr int kSolidsModule = 0x13;
    static constexpr int kWrite = 6;
    static constexpr int kRead = 3;
    static constexpr DWORD kActivityWaitMs = 120000;

    void SetUp() override {
        RunContextTest::SetUp();
        sim::testing::SimulatedInstrumentOptions options;
        options.root = m_root.string();
        m_sim = std::make_unique<sim::testing::SimulatedInstrument>(std::move(options));
        CLocalModbus* bus = CLocalModbus::GetInstance();
        CHardware::SetLocalModbus(bus);
        CSignalDataHandler::SetLocalModbus(bus);
        CExtIOModule::SetLocalModbus(bus);
        CSolidsModule::SetLocalModbus(bus);
        CRingdownDevice::SetLocalModbus(bus);
        CRotarySampler::SetLocalModbus(bus);
        CXYSampler::SetLocalModbus(bus);
        CLifeLineDataHandler::GetInstance()->ResetPollCycle();
        CSystemErrorHandler::ClearAllSystemErrors();
    }

    void TearDown() override {
        // A start-up activity the poll began still talks to the module.
        CTOCHardwareResource::WaitForSolidsStartupActivity(kActivityWaitMs);
        CLifeLineDataHandler::GetInstance()->ResetPollCycle();
        CSystemErrorHandler::ClearAllSystemErrors();
        CRingdownCRD::Release();
        CXYSampler::Release();
        CRotarySampler::Release();
        CRingdownDevice::Release();
        CSolidsModule::Release();
        CExtIOModule::Release();
        CSignalDataHandler::Release();
        ReleaseHardware();
        for (CLocalModbus* (*unbind)(CLocalModbus*) :
             {&CHardware::SetLocalModbus, &CExtIOModule::SetLocalModbus, &CSolidsModule::SetLocalModbus,
              &CRingdownDevice::SetLocalModbus, &CRotarySampler::SetLocalModbus,
              &CXYSampler::SetLocalModbus}) {
            unbind(nullptr);
        }
        CSignalDataHandler::SetLocalModbus(nullptr);
        CLocalModbus::Release();
        m_sim.reset();
        RunContextTest::TearDown();
    }

    std::vector<Request> Requests() const { return DecodeRequests(m_sim->Transcript()); }

    // Requests of one function to one slave (and register, unless -1) since
    // the transcript was cleared.
    std::size_t CountRequests(int slave, int function, int reg = -1) const {
        const std::vector<Request> all = Requests();
        return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const Request& r) {
            return r.slave == slave && r.function == function && (reg < 0 || r.reg == reg);
        }));
    }

    std::unique_ptr<sim::testing::SimulatedInstrument> m_sim;
};

// The controller on top, with the scripted states of the engine tests; the
// controller is built at once, as the activation and the run start reach it.
class RunInstrumentTest : public ControllerFixture<RunInstrumentBase> {
protected:
    // The drivers' reply time-outs shrink with the clock: 10 keeps them
    // well above the simulator's turnaround on a loaded machine.
    static constexpr double kBusTimeScale = 10.0;

    void SetUp() override {
        ControllerFixture<RunInstrumentBase>::SetUp();
        platform::Clock::SetScaleForTesting(kBusTimeScale);
        Controller();
    }

    void TearDown() override { ControllerFixture<RunInstrumentBase>::TearDown(); }

    // Activates the configuration through the configuration services as an
    // operator would: stored under its name, then activated by name.
    static int StoreConfig(const TOCConfigStruct& config) {
        CString error;
        CConfigService* configs = CConfigService::GetInstance();
        if (configs == nullptr) {
            return -1;
        }
        TOCConfigStruct copy(config);
        if (configs->IsConfigExists(copy.strName, error) != 0) {
            return configs->CreateConfig(_T("tester"), &copy, 0, CString(), error);
        }
        return configs->UpdateConfig(_T("tester"), copy.strName.GetString(), 0, 0, CString(), &copy, error);
    }

    bool RunLogHas(const std::string& text) {
        std::lock_guard held(Records().lock);
        return std::any_of(Records().runLog.begin(), Records().runLog.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    std::size_t RunLogCount(const std::string& text) {
        std::lock_guard held(Records().lock);
        return static_cast<std::size_t>(
            std::count_if(Records().runLog.begin(), Records().runLog.end(),
                          [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }

    static bool TraceHas(const std::string& text) {
        const std::vector<std::string> traces = Traces();
        return std::any_of(traces.begin(), traces.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

} // namespace engine_test
