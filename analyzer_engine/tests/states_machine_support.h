#pragma once

// The states of one machine on their own: a machine built with the real
// states, a wet NPOC sample row and its method handed to it as the
// scheduling states hand them (mode, replicate counters, flow path), and a
// visit to a state as the machine's thread makes it. On its own or over the
// simulated instrument (the main board, the solids instruments); the
// detection fixture below adds the detector modules and their readers.
// Every stage lock a state took is given back.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/signal/buffered_signal_handler.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/states/analysis_state.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "analyzer_engine/tests/detector_peak_support.h"
#include "analyzer_engine/tests/hang_guard.h"
#include "analyzer_engine/tests/state_test_support.h"
#include "local_records/records/method_service.h"
#include "local_records/settings/active_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/record_file_frame.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "sim/instrument/boards/detector_board.h"

namespace engine_test {

template <class Base> class MachineStatesTestOn : public StateTestOn<Base> {
protected:
    void SetUp() override {
        StateTestOn<Base>::SetUp();
        m_machine = std::make_unique<CStateMachine1>(SM_FIRST);
        m_machine->SetChamberID(1);
        m_method.strName = _T("Npoc");
        m_row.nSeqRowID = 1;
        m_row.nVialNum = 1;
        m_row.smplType = SMPL_TYPE_SAMPLE;
        m_row.usReps = 3;
        m_row.strPrimaryMthNm = m_method.strName;
    }

    void TearDown() override {
        m_machine.reset();
        for (auto& lock : RunFlags::stageLocks) {
            lock.store(0);
        }
        StateTestOn<Base>::TearDown();
    }

    // Hands the method and row to the machine in `mode`, at replicate
    // `current` of `total`.
    void Apply(int mode, int current, int total) {
        m_machine->SetAnalysisMode(mode);
        CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
        params->SetActiveMethodForStateMc(m_method, SM_FIRST);
        params->SetActiveSeqRowForStateMc(&m_row, SM_FIRST, CString());
        params->SetTotalReplById(SM_FIRST, total);
        params->SetCurrReplById(SM_FIRST, current);
    }

    // The same on `flowPath`.
    void Activate(int mode, int flowPath, int current = 1, int total = 3) {
        Apply(mode, current, total);
        m_machine->SetFlowPath(flowPath);
    }

    CStateMachine1& Machine() { return *m_machine; }
    CState1& State(int row) { return *m_machine->GetStateByRow(row); }

    // The row of an analysis state; 0 for none.
    static int RowOf(const CState1* state) {
        const auto* analysis = dynamic_cast<const CAnalysisState*>(state);
        return analysis != nullptr ? analysis->Row() : 0;
    }

    // One visit's Prepare and Run as the machine's thread carries them out.
    int PrepareAndRun(int row) {
        CState1& state = State(row);
        m_machine->SetCurrentState(&state);
        if (state.Prepare() < 0) {
            return -1;
        }
        return state.Run();
    }

    std::unique_ptr<CStateMachine1> m_machine;
    TOCMethodStruct m_method;
    CTOCActiveSequenceRow m_row;
};

// The replicate states, from the aspiration to the end of the sample: the
// method's volumes of a wet NPOC sample.
template <class Base> class ReplicateStatesTestOn : public MachineStatesTestOn<Base> {
protected:
    void SetUp() override {
        MachineStatesTestOn<Base>::SetUp();
        this->m_method.amActive = static_cast<AnalysisMode>(26);
        this->m_method.dSmplVolumePerRepl = 1000.0;
        this->m_method.dRgntAcidVolume = 40.0;
        this->m_method.dRgntPersulphateVolume = 2000.0;
    }
};

using ReplicateStatesTest = ReplicateStatesTestOn<EngineTest>;

// The detection, end-of-detection and calculation states against the
// simulated instrument: the main board and the detector modules on the
// bus, the detector readers when a test starts them, a method with short
// detection times, the row's replicate counters and its sample results.
// Everything the states and readers leave behind is released.
class StatesDetectionTest : public MachineStatesTestOn<BoardTest> {
protected:
    static constexpr int kCO2 = sim::DetectorBoard::kCO2Address;

    void SetUp() override {
        MachineStatesTestOn<BoardTest>::SetUp();
        Board();
        CSignalDataHandler::SetLocalModbus(&Bus());
        Settings().UseBufferSignalReading = true;
        Settings().UsePeakDetectionLogs = false;
        Settings().AbortOnEPCEFCVlvBError = false;
        Settings().AbortOnSystemError = false;
        Settings().UseBDDController = false;
        Settings().UseOnTheFlyPeakDetection = true;
        CCoreInterface::m_dwDeviceStartTick = platform::Clock::GetTickCount() - 60000;
        m_savedDetectDelay = g_dwDetectDelay.load();
        g_dwDetectDelay.store(0);
        ASSERT_NO_FATAL_FAILURE(InstallQuickPeakSettings());
        // The method store of wet chemistry, for the calibration versions.
        CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        for (const char* folder : {"/Database/W/Methods", "/Database/W/Active"}) {
            std::filesystem::create_directories(Host(std::string(kApplicationFolder) + folder));
        }
        CMethodService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CActiveService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        m_method.ctspMaxTOCTCDetectTm = CTimeSpanExt(0, 3, 0);
        m_method.ctspMaxTICDetectTm = CTimeSpanExt(0, 3, 0);
        m_method.ctspMaxTCDetectTm = CTimeSpanExt(0, 3, 0);
        m_row.anaMode = static_cast<AnalysisMode>(26);
        Apply(28, 1, 3);
        CTOCStateUtil::CreateSampleResults();
    }

    void TearDown() override {
        m_sim->RunPlant(false);
        CBufferedSignalHandler::Release();
        // The machine goes before the handlers its states used.
        m_machine.reset();
        CTOCRawSignalDataHandler::Release();
        CTOCRawTNbSignalDataHandler::Release();
        CSignalDataHandler::Release();
        CSignalDataHandler::SetLocalModbus(nullptr);
        CTOCStateUtil::ReleaseSampleResults();
        CMethodService::Release();
        CActiveService::Release();
        CTOCStateUtil::ResetRunState();
        CSystemErrorHandler::ClearAllSystemErrors();
        g_dwDetectDelay.store(m_savedDetectDelay);
        MachineStatesTestOn<BoardTest>::TearDown();
    }

    // The detector readers, with a peak of `area` rising 12 s from now.
    void StartPeak(double area) {
        m_sim->RunPlant(true);
        m_sim->Detector(kCO2).ScriptPoints(PeakFromNow(*m_sim, area).Script());
        ASSERT_EQ(0, CBufferedSignalHandler::GetInstance()->StartNDIRPolling());
        ASSERT_EQ(0, CBufferedSignalHandler::GetInstance()->WaitTillNDIRThreadInitialized(5000));
    }

    static void StoreMethod(TOCMethodStruct method) {
        CString error;
        const CString path = CTOCDeviceIniConfigs::GetInstance()->GetDBPath() + _T("\\Methods\\") +
                             method.strName + _T(".mth");
        ASSERT_EQ(0, record_file::Store(path, nullptr, method, error)) << error.ToUtf8();
    }

    bool DebugHas(const std::string& text) const { return DebugLog().find(text) != std::string::npos; }

    DWORD m_savedDetectDelay = 0;
};

} // namespace engine_test
