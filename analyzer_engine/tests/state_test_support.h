#pragma once

// The fixture of the state and state-machine tests: a fresh root with the
// debug log as a file, wet chemistry with a default active configuration,
// the run log collected, the run flags cleared, and the engine's singletons
// released afterwards; on its own or over the simulated instrument.
#include <mutex>
#include <string>
#include <vector>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/tests/engine_test_support.h"
#include "shared_types/records/named_config.h"
#include "shared_types/status/status_struct.h"

namespace engine_test {

inline void ClearRunFlags() {
    RunFlags::systemAbort.store(false);
    RunFlags::abortProcessingStarted.store(false);
    RunFlags::publicationPending.store(false);
    RunFlags::lastPublisher.store(0);
    RunFlags::firstSniffTaken.store(false);
    for (int id = 0; id < 3; ++id) {
        RunFlags::machineThreadActive[id].store(false);
        RunFlags::internalPauseRequest[id].store(false);
        RunFlags::userPauseRequest[id].store(false);
        RunFlags::held[id].store(false);
        RunFlags::waitingSection[id].store(false);
    }
}

// No stage lock or shared-step owner left held, and no abort standing.
inline void ExpectNoLockOwnerOrAbortLeft() {
    for (const auto& lock : RunFlags::stageLocks) {
        EXPECT_EQ(0, lock.load());
    }
    for (const auto& owner : RunFlags::sharedStepOwners) {
        EXPECT_EQ(0, owner.load());
    }
    EXPECT_FALSE(RunFlags::systemAbort.load());
    EXPECT_FALSE(RunFlags::abortProcessingStarted.load());
}

// What a machine's run thread does: run the current state until idle.
inline void RunLikeTheRunThread(CStateMachine1& machine) {
    const int id = machine.GetStateMachineID();
    RunFlags::machineThreadActive[id].store(true);
    machine.SetRunStatus(SM_RUNNING);
    while (machine.GetRunStatus() != SM_IDLE) {
        machine.GetCurrentState()->Execute();
    }
    machine.ResetRunTimes();
    RunFlags::machineThreadActive[id].store(false);
}

template <class Base> class StateTestOn : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        ClearRunFlags();
        // Kept open, the log costs no flush per line: the machines write
        // many lines per state.
        Base::Settings().KeepCommandLogOpen = true;
        ASSERT_EQ(0, CStateMachineController1::InitializeDebugFile());
        SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CCoreInterface::SetRunLogService([this](const CString& text, RunLogType) {
            std::lock_guard lock(m_runLogLock);
            m_runLog.push_back(text.ToUtf8());
        });
    }

    void TearDown() override {
        CStateMachineController1::Release();
        CTOCActiveRunParamsHandler::Release();
        CActiveConfigHandler::Release();
        CCoreInterface::SetRunLogService(nullptr);
        CTOCHardwareResource::SetOxidationMode(0);
        ClearRunFlags();
        Base::TearDown();
    }

    // The mode with a default configuration for it as the active one.
    void SetOxidationMode(TOCOxidationMode mode) {
        CTOCHardwareResource::SetOxidationMode(mode);
        m_config.Initialize(mode);
        ApplyConfig();
    }

    void ApplyConfig() { CActiveConfigHandler::GetInstance()->SetActiveConfig(&m_config); }

    static CTOCStatusStruct& Status() { return *CTOCHardwareResource::GetStatusStruct(); }

    std::vector<std::string> RunLog() {
        std::lock_guard lock(m_runLogLock);
        return m_runLog;
    }

    std::string DebugLog() const { return ReadText(Base::CommandsFile()); }

    TOCConfigStruct m_config;
    std::mutex m_runLogLock;
    std::vector<std::string> m_runLog;
};

using StateTest = StateTestOn<EngineTest>;

} // namespace engine_test
