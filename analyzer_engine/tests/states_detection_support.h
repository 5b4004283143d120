/*
 * Drives single states of one state machine from the test's own thread. SetUp points the signal
 * handler at the simulated bus, fixes the settings, fills m_method and m_row and hands both over
 * through Apply. A test then adjusts those members, calls Apply again for another mode or
 * replicate, and uses PrepareAndRun for a visit; StartPeak comes before it where the detection
 * needs live readings. Handlers, services and run flags are static, so TearDown has to release or
 * reset them before the next test.
 */
#pragma once

// The detection, end-of-detection and calculation states on one machine of
// their own against the simulated instrument: the main board and the
// detector modules on the bus, the detector readers when a test starts
// them, a method with short detection times as the machine's method, a row,
// and the replicate counters. Everything the states and readers leave
// behind is released.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/signal/buffered_signal_handler.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/states/analysis_state.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "analyzer_engine/tests/hang_guard.h"
#include "analyzer_engine/tests/state_test_support.h"
#include "local_records/records/method_service.h"
#include "local_records/settings/active_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/record_file_frame.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/method.h"
#include "sim/instrument/boards/detector_board.h"
#include "sim/instrument/instrument_simulator.h"
#include "sim/instrument/testing/detector_peak.h"

namespace engine_test {

class StatesDetectionTest : public StateTestOn<BoardTest> {
protected:
    static constexpr int kCO2 = sim::DetectorBoard::kCO2Address;

    void SetUp() override {
        StateTestOn<BoardTest>::SetUp();
        Board();
        CSignalDataHandler::SetLocalModbus(&Bus());
        Settings().UseBufferSignalReading = true;
        Settings().UsePeakDetectionLogs = false;
        Settings().AbortOnEPCEFCVlvBError = false;
        Settings().AbortOnSystemError = false;
        Settings().UseBDDController = false;
        Settings().UseOnTheFlyPeakDetection = true;
        // Backdates the device start by 60,000 ms, so code that subtracts this tick from the
        // current one sees a minute of running time.
        CCoreInterface::m_dwDeviceStartTick = platform::Clock::GetTickCount() - 60000;
        // The delay is a global: it is saved before being zeroed, and TearDown puts it back.
        m_savedDetectDelay = g_dwDetectDelay.load();
        g_dwDetectDelay.store(0);
        // A short search window, so that a detection ends within a minute.
        CTOCCnfgPeakSettings peak;
        peak.Initialize();
        peak.nPeakMaxWindowEnd = 45;
        peak.nNoisePeakToPeak = 1;
        peak.nReturnToNoiseMultiplier = 10;
        CString error;
        // A failure here leaves SetUp at once, but GoogleTest still calls TearDown, which
        // therefore has to cope with an m_machine that is still null.
        ASSERT_EQ(0, CUnnamedActiveConfigHandler::GetInstance()->UpdateUnnamedConfigStruct(
                         &peak, UCT_CnfgPeakSettings, error));
        // The method store of wet chemistry, for the calibration versions.
        CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        for (const char* folder : {"/Database/W/Methods", "/Database/W/Active"}) {
            std::filesystem::create_directories(Host(std::string(kApplicationFolder) + folder));
        }
        CMethodService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CActiveService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        m_machine = std::make_unique<CStateMachine1>(SM_FIRST);
        m_machine->SetChamberID(1);
        m_method.strName = _T("Npoc");
        // Hours, minutes, seconds: three minutes for each of these limits. The POC limit is not
        // set here, so a test that detects POC sets its own.
        m_method.ctspMaxTOCTCDetectTm = CTimeSpanExt(0, 3, 0);
        m_method.ctspMaxTICDetectTm = CTimeSpanExt(0, 3, 0);
        m_method.ctspMaxTCDetectTm = CTimeSpanExt(0, 3, 0);
        m_row.nSeqRowID = 1;
        m_row.nVialNum = 1;
        m_row.smplType = SMPL_TYPE_SAMPLE;
        m_row.usReps = 3;
        // Independent of the machine's mode, which is 28 after the Apply below. Apply never
        // changes this field, so a test that needs the two to agree sets both.
        m_row.anaMode = static_cast<AnalysisMode>(26);
        m_row.strPrimaryMthNm = _T("Npoc");
        Apply(28, 1, 3);
        CTOCStateUtil::CreateSampleResults();
    }

    void TearDown() override {
        m_sim->RunPlant(false);
        // The reader thread that StartPeak starts goes through this handler, so it is released
        // before the machine and the other handlers.
        CBufferedSignalHandler::Release();
        m_machine.reset();
        CTOCRawSignalDataHandler::Release();
        CTOCRawTNbSignalDataHandler::Release();
        // The instance goes before its bus pointer is cleared, and the bus itself goes last, with
        // the base fixture.
        CSignalDataHandler::Release();
        CSignalDataHandler::SetLocalModbus(nullptr);
        CTOCStateUtil::ReleaseSampleResults();
        CMethodService::Release();
        CActiveService::Release();
        CTOCStateUtil::ResetRunState();
        // A lock left set by a state would still be held when the next test's machine runs.
        for (auto& lock : RunFlags::stageLocks) {
            lock.store(0);
        }
        CSystemErrorHandler::ClearAllSystemErrors();
        g_dwDetectDelay.store(m_savedDetectDelay);
        StateTestOn<BoardTest>::TearDown();
    }

    // The machine's mode, method, row and replicate `current` of `total`.
    void Apply(int mode, int current, int total) {
        m_machine->SetAnalysisMode(mode);
        CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
        params->SetActiveMethodForStateMc(m_method, SM_FIRST);
        params->SetActiveSeqRowForStateMc(&m_row, SM_FIRST, CString());
        params->SetTotalReplById(SM_FIRST, total);
        params->SetCurrReplById(SM_FIRST, current);
    }

    // The row must be one the machine has, as the pointer is dereferenced unchecked.
    CState1& State(int row) { return *m_machine->GetStateByRow(row); }
    int RowOf(const CState1* state) const {
        // The cast gives null both for a null state and for one that is no CAnalysisState, so
        // either yields 0.
        const auto* analysis = dynamic_cast<const CAnalysisState*>(state);
        return analysis != nullptr ? analysis->Row() : 0;
    }

    // One visit's Prepare and Run as the machine's thread carries them out.
    int PrepareAndRun(int row) {
        CState1& state = State(row);
        m_machine->SetCurrentState(&state);
        // Only a negative result stops the visit: -3 from Prepare becomes -1 and Run is not
        // called, while 0 or 1 goes on to Run.
        if (state.Prepare() < 0) {
            return -1;
        }
        return state.Run();
    }

    // The detector readers, with a peak of `area` rising 12 s from now.
    void StartPeak(double area) {
        m_sim->RunPlant(true);
        sim::testing::DetectorPeak peak;
        peak.area = area;
        peak.tauSeconds = 3.0;
        const double now =
            m_sim->Simulator().WithPlant([](const sim::Plant& plant) { return plant.SimulatedSeconds(); });
        // Rounding down puts the start on a whole second: at 37.6 s the peak starts at 49.0, so
        // the real lead is between 11 and 12 s.
        peak.startSecond = std::floor(now) + 12.0;
        m_sim->Detector(kCO2).ScriptPoints(peak.Script());
        // A failed assertion returns from this helper only; the calling test carries on unless it
        // checks for the failure.
        ASSERT_EQ(0, CBufferedSignalHandler::GetInstance()->StartNDIRPolling());
        ASSERT_EQ(0, CBufferedSignalHandler::GetInstance()->WaitTillNDIRThreadInitialized(5000));
    }

    static void StoreMethod(TOCMethodStruct method) {
        CString error;
        // The file is named after the method, so "Npoc" is stored as Npoc.mth and a second store
        // under that name goes to the same path.
        const CString path = CTOCDeviceIniConfigs::GetInstance()->GetDBPath() + _T("\\Methods\\") +
                             method.strName + _T(".mth");
        ASSERT_EQ(0, record_file::Store(path, nullptr, method, error)) << error.ToUtf8();
    }

    bool DebugHas(const std::string& text) const { return DebugLog().find(text) != std::string::npos; }

    std::unique_ptr<CStateMachine1> m_machine;
    TOCMethodStruct m_method;
    CTOCActiveSequenceRow m_row;
    DWORD m_savedDetectDelay = 0;
};

} // namespace engine_test
