#pragma once

// Runs through the real analysis states: the run context on a fresh root,
// the simulated instrument in process on ptys with the main board bound,
// and the controller with scripted states wherever a test does not put the
// real one. Rows of a wet NPOC method, a replicate body that gives back
// the stages a replicate takes, and the main board's relay inputs at rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/bus/output_relays_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/states/state_factories.h"
#include "analyzer_engine/tests/controller_test_support.h"
#include "analyzer_engine/tests/run_context_test_support.h"
#include "analyzer_engine/tests/state_test_support.h"
#include "local_records/export/csv_export_service.h"
#include "local_records/export/lims_export_service.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace engine_test {

// Wet NPOC rows: analysis-mode code 28.
inline constexpr AnalysisMode kWetNpoc = static_cast<AnalysisMode>(26);

// `rows` sample rows of the "Npoc" method with `replicates` each, as the
// active sequence "Seq".
inline void LoadNpocRows(int rows, unsigned short replicates) {
    CTOCActiveSequence* sequence = CActiveSeqHandler::GetInstance()->GetActiveSequence();
    sequence->CleanUp();
    sequence->strSeqNm = _T("Seq");
    for (int id = 1; id <= rows; ++id) {
        auto* row = new CTOCActiveSequenceRow;
        row->nSeqRowID = id;
        row->nVialNum = id;
        row->smplType = SMPL_TYPE_SAMPLE;
        row->usReps = replicates;
        row->anaMode = kWetNpoc;
        row->strPrimaryMthNm = _T("Npoc");
        sequence->lstRows.AddTail(row);
    }
}

inline TOCMethodStruct NpocMethod() {
    TOCMethodStruct method;
    method.strName = _T("Npoc");
    method.amActive = kWetNpoc;
    method.bUseForAllModes = 0;
    return method;
}


// What the later states of a replicate give back: the stages Wait Spl took
// and the evaluations the end of the sample settles.
inline void GiveBackReplicateStages(int id) {
    CStateMachineController1::ReleaseLockForPreProcessing(id);
    CStateMachineController1::ReleaseLockForCommonResource(id);
    CStateMachineController1::ReleaseLockForReplicatePreparation(id);
    CStateMachineController1::ReleaseLockForReplicateProcessing(id);
    CStateMachineController1::ReleaseMultiplexingLock(id);
    for (auto& owner : RunFlags::sharedStepOwners) {
        int held = id;
        owner.compare_exchange_strong(held, 0);
    }
}

// The run context with the simulated instrument's main board bound.
class SimulatedRunContext : public RunContextTest {
protected:
    static constexpr int kMainBoard = 0x05;
    // Relay inputs 1 and 2 (bits 3 and 4 of the control register) read 1
    // at rest; 0 is a trigger.
    static constexpr std::uint16_t kRelayInputsAtRest = 0x0C;

    void SetUp() override {
        RunContextTest::SetUp();
        sim::testing::SimulatedInstrumentOptions options;
        options.root = m_root.string();
        m_sim = std::make_unique<sim::testing::SimulatedInstrument>(std::move(options));
        sim::testing::SimulatedInstrument::ScaleClock(10);
        CTOCHardwareResource::SetFirmwareRevisions('I', CString("bf"));
        // At rest before the driver binds: it reads the control register
        // then and builds its later writes of it on that copy, the inputs'
        // bits included.
        m_sim->SetRegister(kMainBoard, 0, kRelayInputsAtRest);
        CHardware::GetInstance();
        CHardware::SetLocalModbus(CLocalModbus::GetInstance());
    }

    void TearDown() override {
        CSystemErrorHandler::ClearAllSystemErrors();
        CTOCHardwareResource::ms_nPersulfateInjectedChambers.store(0);
        // What the sequence end and Standby opened.
        COutputRelaysHandler::Release();
        CTOCCSVExportService::Release();
        CTOCLIMSExportService::Release();
        ReleaseHardware();
        CLocalModbus::Release();
        m_sim.reset();
        sim::testing::SimulatedInstrument::ScaleClock(1);
        CTOCHardwareResource::SetFirmwareRevisions(0, CString());
        RunContextTest::TearDown();
    }

    std::unique_ptr<sim::testing::SimulatedInstrument> m_sim;
};

class StatesRunTest : public ControllerFixture<SimulatedRunContext> {
protected:
    void SetUp() override {
        ControllerFixture<SimulatedRunContext>::SetUp();
        // The states' debug lines go to the commands file, kept open.
        Settings().KeepCommandLogOpen = true;
        ASSERT_EQ(0, CStateMachineController1::InitializeDebugFile());
        StoreMethod(NpocMethod());
        // Faults of the gas controllers and the syringe the simulator lacks
        // must not end these runs.
        CTOCQ750IniConfig::GetInstance()->AbortOnEPCEFCVlvBError = false;
        CTOCQ750IniConfig::GetInstance()->AbortOnSystemError = false;
        m_config.Initialize(OXIDATION_MODE_WET_CHEMISTRY);
        m_config.m_bEnableChamber1 = TRUE;
        m_config.m_bEnableChamber2 = FALSE;
        m_config.siActvIntroDevice = SI_SIPPER;
        ApplyConfig();
        for (int id = 1; id <= 2; ++id) {
            scripted::Script prepare;
            prepare.nextRow = kRowWaitToPrepRep;
            States().Set(id, kRowPrepareSample, prepare);
            scripted::Script waitRep;
            waitRep.nextRow = kRowWaitToStartRep;
            States().Set(id, kRowWaitToPrepRep, waitRep);
            States().Set(id, kRowInjectSampleAndReagents, ReplicateBody(id));
        }
    }

    void ApplyConfig() { CActiveConfigHandler::GetInstance()->SetActiveConfig(&m_config); }

    // The real states of the rows, for the machines built after this.
    static void UseRealStates(std::initializer_list<int> rows) {
        for (const int row : rows) {
            CStateCatalogue::Register(row, [row] { return CreateAnalysisState(row); });
        }
    }

    // The body of a replicate after Wait Rep Start: it gives back the stages
    // and returns to Wait Spl.
    static scripted::Script ReplicateBody(int id) {
        scripted::Script body;
        body.nextRow = kRowWaitToPrepSample;
        body.onRun = [id](CState1&) { GiveBackReplicateStages(id); };
        return body;
    }

    // Visits of the row on both machines.
    int Visits(int row) { return States().Visits(1, row) + States().Visits(2, row); }

    // Starts a run as the user does.
    void StartRun() {
        CString error;
        ASSERT_EQ(0, Controller().StartStateMachine(_T("alice"), error, CString(), false)) << error.ToUtf8();
    }

    // Waits until both machine threads have ended, then frees the run
    // activity a scripted Standby would leave.
    void WaitForIdle() {
        ASSERT_TRUE(WaitFor(
            [] { return !RunFlags::machineThreadActive[1].load() && !RunFlags::machineThreadActive[2].load(); },
            kRunLimitMs));
        CActivityController::GetInstance()->ResetAllFlag();
    }

    bool DebugHas(const std::string& text) const { return DebugCount(text) > 0; }
    int DebugCount(const std::string& text) const {
        const std::string log = ReadText(CommandsFile());
        int count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) {
            ++count;
        }
        return count;
    }

    // After a run: both machines idle in Standby, and no lock, owner slot or
    // abort flag of the run left behind.
    void ExpectBothIdleAndRunDataCleared() {
        for (int id = 1; id <= 2; ++id) {
            EXPECT_EQ(SM_IDLE, Machine(id).GetRunStatus()) << id;
            EXPECT_EQ(Machine(id).GetStandbyState(), Machine(id).GetCurrentState()) << id;
        }
        ExpectNoLockOwnerOrAbortLeft();
        EXPECT_FALSE(RunFlags::standbyInProgress.load());
    }

    // Platform time.
    static constexpr DWORD kRunLimitMs = 900000;

    TOCConfigStruct m_config;
};

} // namespace engine_test
