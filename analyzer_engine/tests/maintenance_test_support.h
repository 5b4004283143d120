#pragma once

// The maintenance procedures on the simulated instrument: the drivers bound
// to the simulator's bus, the main board's sensor and leak models at hand, a
// configuration made active, and the activities of the procedures given back
// after each test. Long waits of a procedure can be skipped by moving the
// platform tick while the procedure shows it is waiting (no bus traffic
// then).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/maintenance/epc_internal_diagnostics_handler.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/tests/hang_guard.h"
#include "analyzer_engine/tests/run_polling_test_support.h"
#include "platform/os/clock.h"
#include "shared_types/records/named_config.h"
#include "sim/instrument/boards/main_board.h"

namespace engine_test {

class MaintenanceTest : public RunInstrumentBase {
protected:
    static constexpr double kTimeScale = 10.0;

    void SetUp() override {
        RunInstrumentBase::SetUp();
        platform::Clock::SetScaleForTesting(kTimeScale);
        // Pressure, flow and temperatures follow their set points in time.
        m_sim->RunPlant(true);
        CEPCInternalDiagnosticsHandler::Reset();
        TOCConfigStruct config;
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    }

    void TearDown() override {
        CString ignored;
        for (const int activity : {18, 19, 41, 42, 48, 49, 58}) {
            CCoreInterface::ResetActivityToController(activity, ignored);
        }
        CEPCInternalDiagnosticsHandler::Reset();
        RunFlags::systemAbort.store(false);
        // The self test's pump check and the configuration restores make
        // the pump driver; the next test starts without one.
        CSyringe::Release();
        CTOCHardwareResource::ForgetSyringeConfigs();
        // Restoring the configuration asks the controller for the panel's
        // machine information, which makes one.
        CStateMachineController1::Release();
        platform::Clock::SetScaleForTesting(1.0);
        RunInstrumentBase::TearDown();
    }

    sim::MainBoard& Board() {
        return *dynamic_cast<sim::MainBoard*>(m_sim->Simulator().Bank(sim::MainBoard::kAddress).get());
    }

    static CString Text(UINT id) { return TOCGenUtil::LoadStringW(id); }

public:
    // Waits (host time) until `done` holds, moving the platform tick on by
    // `jumpMs` while `waiting` has held for a moment (so the bus exchange
    // before a wait is over); false after `hostMs`.
    static bool RunUntil(const std::function<bool()>& done, const std::function<bool()>& waiting,
                         DWORD jumpMs, DWORD hostMs = 60000) {
        using std::chrono::steady_clock;
        const auto deadline = steady_clock::now() + std::chrono::milliseconds(hostMs);
        // A plain time and flag: an optional time here trips a false
        // "may be used uninitialized" of the optimising compiler.
        bool isWaiting = false;
        steady_clock::time_point waitingSince{};
        while (!done()) {
            if (steady_clock::now() > deadline) {
                return false;
            }
            if (waiting && waiting()) {
                if (!isWaiting) {
                    isWaiting = true;
                    waitingSince = steady_clock::now();
                } else if (steady_clock::now() - waitingSince > std::chrono::milliseconds(300)) {
                    platform::Clock::SetTickForTesting(platform::Clock::GetTickCount() + jumpMs);
                }
            } else {
                isWaiting = false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
};

} // namespace engine_test
