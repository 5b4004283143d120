// The next-sample activation: which row, replicate, method and flow path a
// state machine runs next. Both machines call it; the whole call holds
// m_csMethodLock, so each replicate is handed out once and the shared pass
// state moves as a whole.
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/run_context/wake_up_run.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "local_records/records/method_service.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kCleanUpText = 1677;

CTOCStatusStruct* Status() {
    return CLifeLineDataHandler::GetInstance()->GetStatusStruct();
}

} // namespace

CString CTOCActiveRunParamsHandler::SlotName(StateMachineID sm) {
    const TOCMethodStruct* method = MethodSlot(sm).get();
    return method != nullptr ? method->strName : CString(_T("<unknown>"));
}

void CTOCActiveRunParamsHandler::PublishReplicate(StateMachineID sm) {
    const CTOCActiveSequenceRow& row = RowSlot(sm);
    CTOCStatusStruct* status = Status();
    status->SetActvSmplType(row.smplType, sm);
    status->SetTotSmpl(CActiveSeqHandler::GetInstance()->GetTotalSamples());
    status->SetCurSmpl(row.nSeqRowID, sm);
    status->SetTotRepl(row.usReps, sm);
    status->SetCurRepl(CurrRepl(sm).load(), sm);
    TotalRepl(sm).store(row.usReps);
    status->SetTotRepl(row.usReps, sm);
}

void CTOCActiveRunParamsHandler::RecordMethodName(const CString& name) {
    if (m_strCurrMthNm.IsEmpty()) {
        m_strCurrMthNm = name;
        m_strPrevMthNm = name;
    } else if (name != m_strCurrMthNm) {
        m_strPrevMthNm = m_strCurrMthNm;
        m_strCurrMthNm = name;
    }
}

int CTOCActiveRunParamsHandler::ActivateNextSample(StateMachineID sm, SMFlowPath& flowPath) {
    if (CMethodService::GetInstance() == nullptr) {
        return -1;
    }
    CSingleLock held(&m_csMethodLock, TRUE);
    CString text;
    text.Format(_T("ActivateNextSample - SM_%d [Smpl#%d ; Repl#%d] is ATTEMPTING to Activate a Sample OR Replicate. ")
                _T("Prior to activating - SM1 is using {%s} method and SM2 is using {%s} method\n"),
                static_cast<int>(sm), RowSlot(sm).nSeqRowID, CurrRepl(sm).load(), SlotName(SM_FIRST),
                SlotName(SM_SECOND));
    TOCGenUtil::WriteToDebugFile(text);

    if (WakeUpRun::bWakeUpRunActive.load() != 0) {
        return ActivateWakeUpReplicate(sm, flowPath);
    }
    int result = 0;
    MethodPtr temporary;
    if (m_bSeqCompleted != 0) {
        result = -2;
    } else if (CTOCStateUtil::bAltMethodSwitchPending.load() != 0) {
        result = ActivateAlternateMethod(sm, flowPath);
    } else {
        result = ActivatePassOrCursor(sm, flowPath, temporary);
        // The method the machine runs the replicate with is named from the
        // run's first replicate on (before the replicate is, for a reader of
        // the status record): a calibration's standards and blanks never
        // make their method the current one, which names it too.
        if (const TOCMethodStruct* method = MethodSlot(sm).get(); result == 0 && method != nullptr) {
            Status()->SetMethodName(method->strName, sm);
        }
        PublishReplicate(sm);
    }

    const CTOCActiveSequenceRow& row = RowSlot(sm);
    if (result == -2) {
        m_bSeqCompleted = 1;
    }
    if (row.smplType == SMPL_TYPE_REAGENT_BLANK && m_nRgntBlankRepl == row.usReps &&
        m_eRgntBlankFlowPath == SM_FLOW_PATH_RGNT_BLANK_SECOND) {
        m_nRgntBlankRepl = 0;
        m_eRgntBlankFlowPath = SM_FLOW_PATH_SINGLE;
    }
    // A blank whose calibration serves all modes runs in a single pass.
    if (row.smplType == SMPL_TYPE_QC_BLANK && temporary && temporary->bUseForAllModes == 1) {
        m_eDiffModeFlowPath = SM_FLOW_PATH_SINGLE;
        flowPath = SM_FLOW_PATH_SINGLE;
    }
    text.Format(_T("ActivateNextSample - SM_%d [Smpl#%d ; Repl#%d] has Activated a Sample OR Replicate. SM1 is ")
                _T("using {%s} method and SM2 is using {%s} method\n"),
                static_cast<int>(sm), row.nSeqRowID, CurrRepl(sm).load(), SlotName(SM_FIRST), SlotName(SM_SECOND));
    TOCGenUtil::WriteToDebugFile(text);
    return result;
}

int CTOCActiveRunParamsHandler::ActivateWakeUpReplicate(StateMachineID sm, SMFlowPath& flowPath) {
    const std::shared_ptr<const TOCMethodStruct> method = WakeUpRun::GetWakeUpMethod();
    const int total = WakeUpRun::nWakeUpTotalRepl.load();
    if (method == nullptr || m_nWakeUpReplDone >= total) {
        m_bSeqCompleted = 1;
        return -2;
    }
    ++m_nWakeUpReplDone;
    CurrRepl(sm).store(m_nWakeUpReplDone);
    flowPath = SM_FLOW_PATH_SINGLE;
    CTOCActiveSequenceRow& row = RowSlot(sm);
    row.anaMode = method->amActive;
    row.nSmplPriority = PRIORITY_NORMAL;
    row.smplType = SMPL_TYPE_CLEAN_UP;
    row.bLastStdOfCurve = 0;
    row.bLastRowOfCalib = 0;
    row.bCalibStart = 0;
    row.nDilutionFactor = 0;
    row.nSeqRowID = 0;
    row.nVialNum = 0;
    row.usGroupPos = 0;
    row.usOperatorInserted = 0;
    row.strAltMthNm1.Empty();
    row.strAltMthNm2.Empty();
    row.strPrimaryMthNm = method->strName;
    row.strSmplID = TOCGenUtil::LoadStringW(kCleanUpText);
    row.usReps = static_cast<unsigned short>(total);
    m_strCurrMthNm = method->strName;
    m_strPrevMthNm = method->strName;
    Install(m_pActiveMethodSM1, std::make_shared<TOCMethodStruct>(*method));
    Install(m_pActiveMethodSM2, std::make_shared<TOCMethodStruct>(*method));
    CTOCStatusStruct* status = Status();
    status->SetActvSmplType(SMPL_TYPE_CLEAN_UP, sm);
    status->SetTotSmpl(0);
    status->SetCurSmpl(0, sm);
    status->SetTotRepl(row.usReps, sm);
    status->SetCurRepl(CurrRepl(sm).load(), sm);
    TotalRepl(sm).store(row.usReps);
    status->SetTotRepl(row.usReps, sm);
    return 0;
}

// The result calculation found the sample out of range and chose an
// alternate method as current method: the sample runs again from replicate 1
// on whichever machine asks first.
int CTOCActiveRunParamsHandler::ActivateAlternateMethod(StateMachineID sm, SMFlowPath& flowPath) {
    CTOCStateUtil::bAltMethodSwitchPending.store(0);
    if (static_cast<int>(sm) != CTOCStateUtil::nAltMethodSM.load()) {
        const StateMachineID other = sm == SM_FIRST ? SM_SECOND : SM_FIRST;
        SetActiveSeqRowForStateMc(&RowSlot(other), sm, CString());
    }
    CTOCStateUtil::nAltMethodSM.store(0);
    CurrRepl(sm).store(1);
    flowPath = m_eDiffModeFlowPath;
    const CString name = m_pCurrActiveMethod ? m_pCurrActiveMethod->strName : CString();
    CString error;
    // A method that cannot be read leaves the slot as it was; the caller
    // learns of it from the code rather than running the wrong method.
    const int loaded = SetActiveMethodForStateMc(name, sm, error);
    Status()->SetMethodName(name, sm);
    PublishReplicate(sm);
    return loaded < 0 ? loaded : 0;
}
