// The second passes of two-pass rows and the next replicate from the
// sequence cursor. A difference-mode row (TOC as TC minus TIC) runs all its
// replicates along flow path 1, then all again along flow path 0; a reagent
// blank in wet chemistry along 3, then 2 with the calibration method.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"

namespace {

// Compared with GetOxidationMode() to decide whether a reagent blank gets a second pass. In other
// oxidation modes it runs once.
constexpr int kWetChemistry = 1;
constexpr unsigned short kOwnReagentBlankRow = 2;

// A reagent blank belongs to the calibration unless its source equals kOwnReagentBlankRow. The
// answer decides whether the blank runs on the shared calibration method or reads the method named
// in its own row.
bool IsCalibrationReagentBlank(const CTOCActiveSequenceRow& row) {
    return row.smplType == SMPL_TYPE_REAGENT_BLANK && row.usRgntBlankSource != kOwnReagentBlankRow;
}

enum class Treatment { ReadRowMethod, CalibrationMethod, KeepMethod };

// The calibration start is tested before the sample type, because the first replicate has to read
// the method from which the calibration copy is made. For a standard with bCalibStart set,
// replicate 1 gives ReadRowMethod, while replicate 2 falls through to the switch and gives
// CalibrationMethod.
Treatment TreatmentOf(const CTOCActiveSequenceRow& row, int replicate) {
    if (row.bCalibStart && replicate == 1) {
        return Treatment::ReadRowMethod;
    }
    switch (row.smplType) {
    case SMPL_TYPE_QC_BLANK:
    case SMPL_TYPE_CLEAN_UP:
    case SMPL_TYPE_CHKSTD11:
    case SMPL_TYPE_CHKSTD12:
    case SMPL_TYPE_SST_RW:
    case SMPL_TYPE_SST_BENZOQUINONE:
    case SMPL_TYPE_SST_SUCROSE:
        return Treatment::ReadRowMethod;
    case SMPL_TYPE_SAMPLE: {
        // After replicate 1 a sample running on an alternate method keeps it.
        const int state = CTOCStateUtil::nAltMethodState.load();
        // In states 0 and 3 each replicate reads the row's method. In another state, say 1,
        // replicate 1 reads it and replicate 2 keeps what the slot holds.
        return state == 0 || state == 3 || replicate == 1 ? Treatment::ReadRowMethod : Treatment::KeepMethod;
    }
    case SMPL_TYPE_STANDARD:
        return Treatment::CalibrationMethod;
    case SMPL_TYPE_REAGENT_BLANK:
        return IsCalibrationReagentBlank(row) ? Treatment::CalibrationMethod : Treatment::ReadRowMethod;
    default:
        // This range test depends on the order of the enumerators: a type inserted between the two
        // bounds reads its row's method without a case of its own. A type outside the range and
        // the cases above keeps the slot's method.
        return row.smplType >= SMPL_TYPE_QC1 && row.smplType <= SMPL_TYPE_CHKSTD10 ? Treatment::ReadRowMethod
                                                                                  : Treatment::KeepMethod;
    }
}

// The calibration of the method starts afresh: curves and the standards'
// results cleared, replicates dropped; the summaries of earlier
// calibrations stay.
void ClearCalibrationResults(TOCMethodStruct& method) {
    // GetNext returns the current entry and moves the position on, so a null entry is skipped
    // without ending the loop. The entries stay in the list; only their calibration data is
    // cleared.
    for (POSITION position = method.lstCalibAna.GetHeadPosition(); position != nullptr;) {
        if (TOCMthCalibAnaStruct* analysis = method.lstCalibAna.GetNext(position)) {
            analysis->CleanUpCalibData();
        }
    }
}

} // namespace

// Pointers are compared, not contents, so an equal copy of the method is still replaced by the
// calibration's own object. A slot that already holds that object is left alone.
void CTOCActiveRunParamsHandler::CalibrationMethodTakesOver(StateMachineID sm) {
    if (m_pCurrActiveMethod != m_pCurrCalibActiveMethod) {
        Install(m_pCurrActiveMethod, m_pCurrCalibActiveMethod);
    }
    if (MethodSlot(sm) != m_pCurrCalibActiveMethod) {
        Install(MethodSlot(sm), m_pCurrCalibActiveMethod);
    }
}

// Tries the sources in a fixed order: second difference pass, second reagent blank pass, then the
// sequence cursor. With usReps 3 the cursor hands out replicates 1, 2, 3 on the first pass; this
// method then hands out 1, 2, 3 again without moving the cursor, and the next call falls through
// to it. The caller must hold m_csMethodLock, since both machines change the same pass state.
int CTOCActiveRunParamsHandler::ActivatePassOrCursor(StateMachineID sm, SMFlowPath& flowPath,
                                                     MethodPtr& temporary) {
    CTOCActiveSequenceRow& row = RowSlot(sm);
    CString error;
    const bool wet = CTOCHardwareResource::GetOxidationMode() == kWetChemistry;
    // The counter tells how many first-pass replicates were handed out, not how many are finished,
    // so the second pass can begin while the other machine still runs the last one.
    if (m_eDiffModeFlowPath == SM_FLOW_PATH_DIFF_FIRST && m_nDiffModeRepl == m_pDiffModeRow->usReps) {
        m_eDiffModeFlowPath = SM_FLOW_PATH_DIFF_SECOND;
        m_nDiffModeRepl = 1;
        // The row comes from the shared copy because the machine asking now may have run a
        // different row before.
        row = *m_pDiffModeRow;
        CurrRepl(sm).store(1);
        flowPath = SM_FLOW_PATH_DIFF_SECOND;
        const int result = ReadMethod(row.strPrimaryMthNm, temporary, error);
        if (result == 0) {
            Install(MethodSlot(sm), temporary);
        }
        return result;
    }
    if (m_eDiffModeFlowPath == SM_FLOW_PATH_DIFF_SECOND && m_nDiffModeRepl < m_pDiffModeRow->usReps) {
        ++m_nDiffModeRepl;
        row = *m_pDiffModeRow;
        CurrRepl(sm).store(m_nDiffModeRepl);
        flowPath = SM_FLOW_PATH_DIFF_SECOND;
        return ReadMethod(row.strPrimaryMthNm, temporary, error);
    }
    // Both tests read the remembered blank row, which ActivateFromCursor fills before it sets a
    // blank flow path.
    const bool secondPassBegins =
        m_eRgntBlankFlowPath == SM_FLOW_PATH_RGNT_BLANK_FIRST && m_nRgntBlankRepl == m_pRgntBlankRow->usReps;
    const bool secondPassGoesOn =
        m_eRgntBlankFlowPath == SM_FLOW_PATH_RGNT_BLANK_SECOND && m_nRgntBlankRepl < m_pRgntBlankRow->usReps;
    if (wet && (secondPassBegins || secondPassGoesOn)) {
        // With usReps 2 the second pass counts 1, then 2. After the last one ActivateNextSample
        // sets the counter to 0 and the path to single, so the next call goes to the cursor.
        m_nRgntBlankRepl = secondPassBegins ? 1 : m_nRgntBlankRepl + 1;
        m_eRgntBlankFlowPath = SM_FLOW_PATH_RGNT_BLANK_SECOND;
        row = *m_pRgntBlankRow;
        CurrRepl(sm).store(m_nRgntBlankRepl);
        flowPath = SM_FLOW_PATH_RGNT_BLANK_SECOND;
        if (IsCalibrationReagentBlank(row)) {
            CalibrationMethodTakesOver(sm);
        }
        return ReadMethod(row.strPrimaryMthNm, temporary, error);
    }
    return ActivateFromCursor(sm, flowPath, temporary);
}

// A negative result returns before anything is changed, so row, replicate and pass state stay as
// they were; the caller takes -2 as the end of the sequence. Otherwise the new row decides which
// first pass, if any, begins.
int CTOCActiveRunParamsHandler::ActivateFromCursor(StateMachineID sm, SMFlowPath& flowPath, MethodPtr& temporary) {
    CTOCActiveSequenceRow next;
    int replicate = 0;
    const int result = CActiveSeqHandler::GetInstance()->GetSampleRowAndReplToProcess(next, replicate);
    if (result < 0) {
        return result;
    }
    CTOCActiveSequenceRow& row = RowSlot(sm);
    row = next;
    CurrRepl(sm).store(replicate);
    // Both paths are reset before the new row chooses. If a finished second difference pass stayed
    // set, a single-pass row that sets the counter to 0 would look like a pass still going on.
    m_eDiffModeFlowPath = SM_FLOW_PATH_SINGLE;
    m_eRgntBlankFlowPath = SM_FLOW_PATH_SINGLE;
    const bool reagentBlank = row.smplType == SMPL_TYPE_REAGENT_BLANK;
    if (row.IsDiffernceMode()) {
        if (!reagentBlank && replicate <= row.usReps) {
            m_eDiffModeFlowPath = SM_FLOW_PATH_DIFF_FIRST;
            // Taking over the cursor's replicate number lets the next call see when the first pass
            // is used up: at replicate 3 of 3 the second pass follows.
            m_nDiffModeRepl = replicate;
            *m_pDiffModeRow = row;
            flowPath = SM_FLOW_PATH_DIFF_FIRST;
        }
    } else {
        *m_pDiffModeRow = row;
        m_nDiffModeRepl = 0;
        flowPath = SM_FLOW_PATH_SINGLE;
    }
    if (reagentBlank) {
        if (CTOCHardwareResource::GetOxidationMode() == kWetChemistry && replicate <= row.usReps) {
            m_eRgntBlankFlowPath = SM_FLOW_PATH_RGNT_BLANK_FIRST;
            m_nRgntBlankRepl = replicate;
            *m_pRgntBlankRow = row;
            flowPath = SM_FLOW_PATH_RGNT_BLANK_FIRST;
        } else {
            // Outside wet chemistry a blank runs in one pass, also in a
            // difference mode (whose first pass it never starts).
            flowPath = SM_FLOW_PATH_SINGLE;
        }
    } else {
        *m_pRgntBlankRow = row;
        m_nRgntBlankRepl = 0;
    }
    return LoadMethodForCursorReplicate(sm, temporary);
}

// Works on the row and replicate that ActivateFromCursor has just stored. `temporary` is filled
// only when the row's method is read and stays null in the other two cases, so the caller tests it
// before use.
int CTOCActiveRunParamsHandler::LoadMethodForCursorReplicate(StateMachineID sm, MethodPtr& temporary) {
    const CTOCActiveSequenceRow& row = RowSlot(sm);
    const int replicate = CurrRepl(sm).load();
    switch (TreatmentOf(row, replicate)) {
    case Treatment::KeepMethod:
        return 0;
    case Treatment::CalibrationMethod:
        CalibrationMethodTakesOver(sm);
        return 0;
    case Treatment::ReadRowMethod:
        break;
    }
    CString error;
    const int result = ReadMethod(row.strPrimaryMthNm, temporary, error);
    if (result < 0) {
        return result;
    }
    // The calibration gets a copy, so clearing its results leaves the method in `temporary`
    // intact. The copy goes into the calibration slot and the machine's slot; later standards
    // reach it through CalibrationMethodTakesOver.
    if (row.bCalibStart && replicate == 1) {
        auto calibration = std::make_shared<TOCMethodStruct>(*temporary);
        ClearCalibrationResults(*calibration);
        Install(m_pCurrCalibActiveMethod, calibration);
        Install(MethodSlot(sm), std::move(calibration));
    } else {
        Install(MethodSlot(sm), temporary);
    }
    // Replicates that keep their method or use the calibration's have returned above, so they
    // leave the current and previous names unchanged.
    RecordMethodName(temporary->strName);
    return result;
}
