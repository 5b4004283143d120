#pragma once

// The replicate states of one machine on their own: a machine built with
// the real states, its row, method, replicate counters, analysis mode and
// flow path set as the scheduling states would set them, and the state of
// a row at hand.
#include <gtest/gtest.h>

#include <memory>

#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/tests/state_test_support.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"

namespace engine_test {

template <class Base> class ReplicateStatesTestOn : public StateTestOn<Base> {
protected:
    void SetUp() override {
        StateTestOn<Base>::SetUp();
        m_method.strName = _T("Npoc");
        m_method.amActive = static_cast<AnalysisMode>(26);
        m_method.dSmplVolumePerRepl = 1000.0;
        m_method.dRgntAcidVolume = 40.0;
        m_method.dRgntPersulphateVolume = 2000.0;
        m_row.nSeqRowID = 1;
        m_row.nVialNum = 1;
        m_row.smplType = SMPL_TYPE_SAMPLE;
        m_row.usReps = 3;
        m_row.strPrimaryMthNm = m_method.strName;
        m_machine = std::make_unique<CStateMachine1>(SM_FIRST);
        m_machine->SetChamberID(1);
    }

    void TearDown() override {
        m_machine.reset();
        StateTestOn<Base>::TearDown();
    }

    // Hands the row and method to the machine at `replicate` of `total`.
    void Activate(int mode, int flowPath, int replicate = 1, int total = 3) {
        CTOCActiveRunParamsHandler* handler = CTOCActiveRunParamsHandler::GetInstance();
        handler->SetActiveMethodForStateMc(m_method, SM_FIRST);
        handler->SetActiveSeqRowForStateMc(&m_row, SM_FIRST, CString());
        handler->SetCurrReplById(SM_FIRST, replicate);
        handler->SetTotalReplById(SM_FIRST, total);
        m_machine->SetAnalysisMode(mode);
        m_machine->SetFlowPath(flowPath);
    }

    CStateMachine1& Machine() { return *m_machine; }
    CState1* State(int row) { return m_machine->GetStateByRow(row); }

    TOCMethodStruct m_method;
    CTOCActiveSequenceRow m_row;
    std::unique_ptr<CStateMachine1> m_machine;
};

using ReplicateStatesTest = ReplicateStatesTestOn<EngineTest>;

} // namespace engine_test
