#pragma once

// The fixture of the controller tests: a fresh flash-store root, wet
// chemistry with both chambers enabled and an instrument id, scripted states
// for the machines the controller builds, the run log, counters and audit
// entries captured, the clock sped up, and every run flag back at rest.
// Each test ends with every controller thread ended and the controller
// released, so the next one builds fresh machines.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/core_util.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/testing/condition_wait.h"
#include "engine_test_support.h"
#include "hang_guard.h"
#include "local_records/settings/device_ini_configs.h"
#include "platform/os/clock.h"
#include "scripted_states.h"
#include "shared_types/records/named_config.h"
#include "shared_types/status/activity_controller.h"

namespace engine_test {

using engine_harness::WaitFor;

// Everything the controller wrote to the run log, the counters and the audit
// trail, in order.
struct CoreRecords {
    std::mutex lock;
    std::vector<std::string> runLog;
    std::vector<int> counters;
    std::vector<std::pair<std::string, int>> audits; // user, item

    void Clear() {
        std::lock_guard held(lock);
        runLog.clear();
        counters.clear();
        audits.clear();
    }
    int CounterCount(int counter) {
        std::lock_guard held(lock);
        return static_cast<int>(std::count(counters.begin(), counters.end(), counter));
    }
    bool LogHas(const std::string& text) {
        std::lock_guard held(lock);
        return std::find(runLog.begin(), runLog.end(), text) != runLog.end();
    }
};

inline CoreRecords& Records() {
    static CoreRecords records;
    return records;
}

inline void ResetRunFlags() {
    for (std::atomic<bool>* flag :
         {&RunFlags::systemAbort, &RunFlags::abortProcessingStarted, &RunFlags::publicationPending,
          &RunFlags::deviceShuttingDown, &RunFlags::scheduledPausePending, &RunFlags::initThreadActive,
          &RunFlags::updaterThreadActive, &RunFlags::updaterRun, &RunFlags::standbyInProgress,
          &RunFlags::gasSaverEntering, &RunFlags::gasSaverLeaving, &RunFlags::gasSaverTransitionAbort}) {
        flag->store(false);
    }
    RunFlags::lastPublisher.store(0);
    RunFlags::lastSamplePrepared.store(-1);
    RunFlags::sequenceEndClaimed.store(false);
    RunFlags::outlierProcessingFlag.store(1);
    for (RunFlags::PerMachine* flags :
         {&RunFlags::machineThreadActive, &RunFlags::internalPauseRequest, &RunFlags::userPauseRequest,
          &RunFlags::held, &RunFlags::waitingSection}) {
        for (auto& flag : *flags) {
            flag.store(false);
        }
    }
    for (auto& slot : RunFlags::stageLocks) {
        slot.store(0);
    }
    for (auto& slot : RunFlags::sharedStepOwners) {
        slot.store(0);
    }
}

// Traces of the core from several threads at once: kept under a lock.
inline int CaptureTraceFromAnyThread(CString text) {
    static std::mutex lock;
    std::lock_guard held(lock);
    return CaptureTrace(text);
}

// The controller's fixture on top of a base fixture that provides the
// flash-store root (EngineTest, or a fixture that adds the simulator).
template <class Base> class ControllerFixture : public Base {
protected:
    // Platform seconds per host second while a test runs.
    static constexpr double kTimeScale = 50.0;

    void SetUp() override {
        Base::SetUp();
        TOCGenUtil::SetWriteToDebugFileFuntionPtr(&CaptureTraceFromAnyThread);
        ResetRunFlags();
        Records().Clear();
        platform::Clock::SetScaleForTesting(kTimeScale);
        SetOxidationMode(1);
        CTOCDeviceIniConfigs::GetInstance()->SetInstrumentId(_T("QX-0001"));
        EnableChambers(true, true);
        CActivityController::GetInstance()->ResetAllFlag();
        CCoreInterface::SetRunLogService([](const CString& text, RunLogType) {
            std::lock_guard held(Records().lock);
            Records().runLog.push_back(text.ToUtf8());
        });
        CCoreInterface::SetCounterService([](int counter, const CString&) {
            std::lock_guard held(Records().lock);
            Records().counters.push_back(counter);
            return 0;
        });
        CTOCHardwareResource::SetAuditLogService([](const CString& user, int item, const CString&) {
            std::lock_guard held(Records().lock);
            Records().audits.emplace_back(user.ToUtf8(), item);
            return 0;
        });
        m_states = std::make_unique<scripted::ScriptedStates>();
        // These tests judge the run start, not the instrument: the pre-run
        // checks pass unless a test installs its own.
        CCoreUtil::SetPreRunSanityCheck([](CString&) { return 0; });
    }

    void TearDown() override {
        if (m_controller != nullptr) {
            // Whatever a test left running is sent home and waited for.
            RunFlags::updaterRun.store(false);
            RunFlags::userPauseRequest[1].store(false);
            RunFlags::userPauseRequest[2].store(false);
            RunFlags::internalPauseRequest[1].store(false);
            RunFlags::internalPauseRequest[2].store(false);
            CString error;
            EXPECT_EQ(0, CStateMachineController1::WaitTillStateMachineStopped(60000, error))
                << error.ToUtf8();
            CStateMachineController1::Release();
            m_controller = nullptr;
        }
        m_states.reset();
        CCoreUtil::SetPreRunSanityCheck(nullptr);
        CCoreInterface::SetRunLogService(nullptr);
        CCoreInterface::SetCounterService(nullptr);
        CTOCHardwareResource::SetAuditLogService(nullptr);
        CActivityController::GetInstance()->ResetAllFlag();
        CActiveConfigHandler::GetInstance()->SetActiveConfig(nullptr);
        CTOCHardwareResource::SetOxidationMode(0);
        ResetRunFlags();
        platform::Clock::SetScaleForTesting(1.0);
        Base::TearDown();
    }

    static void SetOxidationMode(int mode) {
        CTOCHardwareResource::SetOxidationMode(mode);
        CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(static_cast<TOCOxidationMode>(mode));
    }

    static void EnableChambers(bool chamber1, bool chamber2) {
        TOCConfigStruct config;
        config.m_bEnableChamber1 = chamber1 ? TRUE : FALSE;
        config.m_bEnableChamber2 = chamber2 ? TRUE : FALSE;
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    }

    // The controller, built with the scripted states.
    CStateMachineController1& Controller() {
        if (m_controller == nullptr) {
            m_controller = CStateMachineController1::GetInstance();
        }
        return *m_controller;
    }
    CStateMachine1& Machine(int id) { return *Controller().GetStateMachine(id); }

    scripted::ScriptedStates& States() { return *m_states; }

    // Waits until both machine threads have ended.
    static bool WaitForRunEnd() {
        return WaitFor([] {
            return !RunFlags::machineThreadActive[1].load() && !RunFlags::machineThreadActive[2].load();
        });
    }

    std::unique_ptr<scripted::ScriptedStates> m_states;
    CStateMachineController1* m_controller = nullptr;
};

using ControllerTest = ControllerFixture<EngineTest>;

} // namespace engine_test
