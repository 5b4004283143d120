/*
 * Gives tests of the result calculation a prepared run: the fixture builds folders, sample
 * results, state machine and a default row and method, and its tear-down takes them down again. A
 * test adjusts m_row and m_method, adds calibrations with the free helpers, then calls Run to pass
 * row, method and replicate number to the active run parameters. Peak supplies the detector side
 * through the handler singletons, and Newest reads back the last result of a kind from the current
 * replicate record.
 */
#pragma once

// The result calculation on a fresh root: the run context in one oxidation
// mode, the raw signal folders made, the current replicate record created,
// one state machine whose row, method and replicate the test sets, and a
// known peak handed to the detector handlers.
#include <cmath>
#include <filesystem>
#include <memory>

#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/tests/run_context_test_support.h"
#include "local_records/records/raw_signal_data_service.h"
#include "shared_types/protocol/data_buffers.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/replicate.h"
#include "uplink/dts_write_buffer.h"

namespace engine_test {

// A standard of a calibration with its replicates' areas.
inline TOCMthCalibAnaStd* AddStandard(TOCMthCalibAnaStruct& calib, int number, double concentration,
                                      std::initializer_list<double> areas) {
    // The standard and its records are heap objects linked into the lists by pointer, and this
    // helper deletes none of them. The returned pointer is the linked object itself, so a test can
    // still change it.
    auto* standard = new TOCMthCalibAnaStd();
    standard->nStdNo = number;
    standard->dConc = concentration;
    standard->nNoOfRepls = static_cast<int>(areas.size());
    int replicate = 0;
    for (double area : areas) {
        auto* record = new TOCMthCalibAnaStdRepl();
        // Replicates count from 1: areas {10, 20} give records 1 and 2 and a replicate count of 2.
        record->nReplNo = ++replicate;
        record->dArea = area;
        standard->lstReplicates.AddTail(record);
    }
    calib.lstStandards.AddTail(standard);
    return standard;
}

inline TOCMthCalibAnaStruct* AddCalibration(TOCMethodStruct& method, PrimaryAnalysisMode kind) {
    auto* calib = new TOCMthCalibAnaStruct();
    calib->amaMode = kind;
    method.lstCalibAna.AddTail(calib);
    return calib;
}

class ResultsTest : public RunContextTest {
protected:
    void SetUp() override {
        RunContextTest::SetUp();
        MakeRawSignalFolders(OXIDATION_MODE_WET_CHEMISTRY);
        CTOCStateUtil::CreateSampleResults();
        CTOCStateUtil::ResetRunState();
        m_machine = std::make_unique<CStateMachine1>(SM_FIRST);
        Settings().UseOnTheFlyPeakDetection = true;
        Settings().UsePeakDetectionLogs = false;
        m_machine->ReadIniRunFlag();
        m_method.strName = _T("Method A");
        m_method.dSmplVolumePerRepl = 1000.0;
        m_row.smplType = SMPL_TYPE_SAMPLE;
        // The mode is set by number through a cast, so renumbering the enum would change what
        // these tests run without a compile error.
        m_row.anaMode = static_cast<AnalysisMode>(5);
        m_row.usReps = 3;
        m_row.nSeqRowID = 4;
        m_row.strSmplID = _T("River");
    }

    void TearDown() override {
        // The machine goes first, while the sample results and the handler singletons still exist;
        // the base tear-down comes last.
        m_machine.reset();
        CTOCStateUtil::ReleaseSampleResults();
        CTOCStateUtil::ClearOutlierCombinations();
        CTOCRawSignalDataHandler::Release();
        CTOCRawTNbSignalDataHandler::Release();
        CTOCRawSignalDataService::Release();
        CTOCDTSWriteBuffer::Release();
        RunContextTest::TearDown();
    }

    void MakeRawSignalFolders(TOCOxidationMode mode) {
        for (const char* kind : {"CO2Data", "N2Data"}) {
            std::filesystem::create_directories(Host(ModeFolder(mode) + "/RawSignalData/" + kind));
        }
    }

    std::filesystem::path RawSignalFolder(const char* kind) const {
        // The path is fixed to the wet chemistry mode, whatever mode MakeRawSignalFolders was
        // called with.
        return Host(ModeFolder(OXIDATION_MODE_WET_CHEMISTRY) + "/RawSignalData/" + kind);
    }

    static CTOCActiveRunParamsHandler& Params() { return *CTOCActiveRunParamsHandler::GetInstance(); }

    // The machine runs replicate `replicate` of the test's row and method.
    void Run(int replicate) {
        // Only the parameters of SM_FIRST are set; m_machine itself is not called. The row is
        // passed by address from the fixture.
        Params().SetActiveSeqRowForStateMc(&m_row, SM_FIRST, CString());
        Params().SetActiveMethodForStateMc(m_method, SM_FIRST);
        Params().SetCurrReplById(SM_FIRST, replicate);
    }

    // A detection whose peak the handlers found: a few signal points and the
    // peak's start, end and area.
    static void Peak(int detector, int start, int end, double area) {
        // Detector 1 selects the TNb handler and any other number the other one. The cast gives
        // both branches of the conditional a common base type.
        CTOCPeakProcessor* handler = detector == 1 ? static_cast<CTOCPeakProcessor*>(CTOCRawTNbSignalDataHandler::GetInstance())
                                                   : CTOCRawSignalDataHandler::GetInstance();
        CTOCRawSignalDataBuffer* block = detector == 1 ? CTOCRawTNbSignalDataHandler::GetInstance()->GetSignalBuffer()
                                                       : CTOCRawSignalDataHandler::GetInstance()->GetSignalBuffer();
        for (unsigned short point : {100, 400, 900, 400, 100}) {
            block->AddData(point);
        }
        // The peak is set directly and not worked out from the five points, so start, end and area
        // need not match them.
        handler->SetPeakForTesting(start, end, area);
    }

    static CTOCSmplReplDetails& Details() { return *CTOCStateUtil::GetCurSmplReplDetail(); }

    static const CTOCSmplReplResults* Newest(PrimaryAnalysisMode kind) {
        // Null means that no result of this kind exists yet; the tail is asked for only when the
        // list has one.
        const auto* list = Details().GetSampleReplicateResultList(kind);
        return list->IsEmpty() ? nullptr : list->GetTail();
    }

    std::unique_ptr<CStateMachine1> m_machine;
    TOCMethodStruct m_method;
    CTOCActiveSequenceRow m_row;
};

} // namespace engine_test
