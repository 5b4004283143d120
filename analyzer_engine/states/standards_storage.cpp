// The calibration rules of the sample statistics for standard rows.
#include "analyzer_engine/states/standards_storage.h"

#include <memory>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/run_context/sample_results_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/run_context/wake_up_run.h"
#include "analyzer_engine/signal/end_of_sample.h"
#include "analyzer_engine/signal/result_calculator_support.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/states/calibration_version.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/result.h"
#include "uplink/dts_write_buffer.h"

namespace standards {

namespace {

using result_support::RunLog;

// The last step that writes a row's calibration out runs through CompleteCalibration, which raises
// this count once per call, whether or not the analyses passed.
constexpr int kCounterCalibrationPerformed = 15;
// Raised once per failing analysis, not once per calibration, so it can grow faster than the count
// of calibrations performed.
constexpr int kCounterCalibrationFailed = 16;
// The sequence and vial numbers that mark a calibration's pass/fail result.
constexpr int kCalibrationResultMarker = -1;
constexpr unsigned short kStandAloneReagentBlank = 2;

// While this flag is nonzero the statistics and the pass/fail result are still made, but the steps
// that announce a changed method, make a version active or queue the calibration date are skipped.
// It is read afresh at each test.
bool WakeUpCleanUp() {
    return WakeUpRun::bWakeUpRunActive.load() != 0;
}

CTOCStatusStruct& Status() {
    return *CLifeLineDataHandler::GetInstance()->GetStatusStruct();
}

// Returns a pointer into the method's own list, so changes made through it change the method and
// it must not be deleted here. GetNext moves the position on before the entry is tested, which
// lets null entries be skipped. If two entries share a kind, the first one wins.
TOCMthCalibAnaStruct* FirstCalibOf(TOCMethodStruct& method, int kind) {
    for (POSITION position = method.lstCalibAna.GetHeadPosition(); position != nullptr;) {
        TOCMthCalibAnaStruct* calib = method.lstCalibAna.GetNext(position);
        if (calib != nullptr && calib->amaMode == kind) {
            return calib;
        }
    }
    return nullptr;
}

// Builds one header for the calibration with one detail per analysis that has its pass/fail check
// enabled. The marker values in run order and vial number set it apart from a sample's result.
void AddPassFailResult(const TOCMethodStruct& method, const CString& resultName) {
    auto header = std::make_unique<CTOCSmplResultsHeader>();
    header->nRunOrder = kCalibrationResultMarker;
    header->nVialNum = kCalibrationResultMarker;
    header->strSmplNm = method.strName;
    header->strResultName = resultName;
    for (POSITION position = method.lstCalibAna.GetHeadPosition(); position != nullptr;) {
        const TOCMthCalibAnaStruct* calib = method.lstCalibAna.GetNext(position);
        if (calib == nullptr || calib->bEnableCalibPassFail != 1) {
            continue;
        }
        auto* detail = new CTOCSmplResultsDetail();
        detail->Initialize();
        detail->pamMode = calib->amaMode;
        detail->snNotes = static_cast<StatusNotes>(calib->nCalibCode);
        header->lstDetails.AddTail(detail);
        // Code 0 is a pass. With three enabled analyses and the codes 0, 5 and 7, the header gets
        // three details and the failure counter rises by two.
        if (calib->nCalibCode != 0) {
            CCoreInterface::IncrementCounter(kCounterCalibrationFailed, CString());
        }
    }
    // A header without details is not added and is freed by the unique_ptr; otherwise release()
    // gives up ownership to the results handler.
    if (!header->lstDetails.IsEmpty()) {
        CSampleResultsHandler::GetInstance()->AddSmplToResult(header.release());
    }
}

void QueueCalibrationDate(const TOCMethodStruct& method, const CTOCActiveSequenceRow& row,
                          const CString& resultName) {
    CTOCDTSWriteBuffer* writer = CTOCDTSWriteBuffer::GetInstance();
    // No writer, or an active wake-up run, means that no date is queued, but the reset at the end
    // still runs.
    if (writer != nullptr && !WakeUpCleanUp()) {
        CTOCCalibVerDateUpdate update;
        update.strResultRef = resultName;
        // The update spans the rows from the remembered first row of the calibration to the row
        // that ended it.
        update.nFirstRowID = CTOCStateUtil::ms_nCalibFirstRowNo;
        update.nLastRowID = row.nSeqRowID;
        update.strMethodName = method.strName;
        update.oleDtsCalib = COleDateTime::GetCurrentTime();
        CString error;
        if (writer->WriteCalibVerDateUpdate(&update, error) < 0) {
            RunLog(RUNLOG_ERROR, end_of_sample::kCalibUpdateNotQueued, method.strName.GetString(),
                   error.GetString());
        }
    }
    // Cleared on every path, even after a failed write, so that the next calibration does not
    // inherit this one's first row.
    CTOCStateUtil::ms_nCalibFirstRowNo = 0;
}

} // namespace

// Folds the many analysis modes into the few kinds under which a method files its calibrations;
// FirstCalibOf compares the result with amaMode. Mode 24 gives PRIMARY_TIC and mode 29 PRIMARY_TC,
// while an unlisted mode such as 3 gives 0, for which ApplyStandardStatistics does nothing.
int StandardKindOfMode(int analysisMode) {
    switch (analysisMode) {
    case 1:
    case 24:
    case 31:
        return PRIMARY_TIC;
    case 5:
    case 26:
    case 32:
    case 28:
    case 30:
        return PRIMARY_TOC;
    case 2:
        return PRIMARY_POC;
    case 13:
        return PRIMARY_TNB;
    case 4:
    case 10:
    case 23:
    case 27:
    case 29:
    case 33:
        return PRIMARY_TC;
    default:
        return 0;
    }
}

void ApplyStandardStatistics(CStateMachine1& machine, TOCMethodStruct& method,
                             const CTOCActiveSequenceRow& row, CTOCSmplResultsHeader& header) {
    const int kind = StandardKindOfMode(row.anaMode);
    TOCMthCalibAnaStruct* calib = kind != 0 ? FirstCalibOf(method, kind) : nullptr;
    if (calib == nullptr) {
        return;
    }
    // The statistics call takes a pointer to a mutable row, so it works on a copy and the caller's
    // row stays as it was.
    CTOCActiveSequenceRow copy = row;
    CTOCStateUtil::CalculateCalibStdStatistics(calib, &copy);
    // The marker and the counter tell others that the active method has changed, since the
    // statistics went straight into its calibration entry.
    if (!WakeUpCleanUp()) {
        machine.SetChangeMarker(CStateMachine1::kActiveMethodChanged, true);
        Status().UpdateActvMthChangeCnt();
    }
    // The criteria need the whole curve, so earlier standards stop after their statistics.
    if (row.bLastStdOfCurve != 1) {
        return;
    }
    const int id = machine.GetStateMachineID();
    // Only the analysis that matches the method's own mode is checked here. For another kind, a
    // method not used for all modes gives up the criteria step instead.
    if (calib->amaMode == method.pamAnaMode) {
        if (calib->bEnableCalibPassFail == 1) {
            CTOCStateUtil::CheckCalibrationPassFailCriteria(id, calib, &header, calib->amaMode, 0);
        }
    } else if (method.bUseForAllModes == 0) {
        int held = id;
        // Clears the owner only if this machine holds it. With id 1 and owner 1 it becomes 0,
        // while owner 2 stays 2. On a mismatch the call writes the actual owner into `held`, which
        // is why a copy of the id is passed.
        RunFlags::sharedStepOwners[RunFlags::kCalibCriteriaOwner].compare_exchange_strong(held, 0);
    }
}

bool EndsCalibration(const CTOCActiveSequenceRow& row) {
    return row.smplType == SMPL_TYPE_STANDARD && row.bLastRowOfCalib == 1;
}

void CompleteCalibration(TOCMethodStruct& method, const CTOCActiveSequenceRow& row,
                         const CString& resultName) {
    if (!WakeUpCleanUp()) {
        calibration_version::MakeActive(method);
        Status().UpdateActiveCalibChangeCnt();
    }
    AddPassFailResult(method, resultName);
    calibration_version::Store(method, 0);
    Status().SetLastCalibratedMethodName(method.strName);
    // The name is set in either case and before the counter moves, so whoever sees a new count
    // finds the new name already there.
    if (!WakeUpCleanUp()) {
        Status().UpdateLastCalibratedMethodChangeCtr();
    }
    QueueCalibrationDate(method, row, resultName);
    CCoreInterface::IncrementCounter(kCounterCalibrationPerformed, CString());
}

void FinishCalibrationRow(CStateMachine1& machine, TOCMethodStruct* method, const CTOCActiveSequenceRow& row,
                          bool quiet) {
    const bool standAloneBlank =
        row.smplType == SMPL_TYPE_REAGENT_BLANK && row.usRgntBlankSource == kStandAloneReagentBlank;
    // A reagent blank that belongs to a calibration fails all three tests and falls to the branch
    // below, which rebuilds nothing.
    if (EndsCalibration(row) || row.smplType == SMPL_TYPE_QC_BLANK || standAloneBlank) {
        CTOCResultHeader result;
        CString error;
        CSampleResultsHandler::GetInstance()->GetResultHeader(&result, error);
        // A null method or `quiet` suppresses only the report; the method copies and the owner are
        // still handled.
        if (!quiet && method != nullptr &&
            CTOCHardwareResource::PrintCalibrationResult(result, *method, error) < 0) {
            RunLog(RUNLOG_ERROR, end_of_sample::kNotPrinted, method->strName.GetString(), error.GetString());
        }
        CTOCActiveRunParamsHandler::GetInstance()->CreateMethodStructforSequenceRun(
            machine.GetStateMachineID());
        // The owner is released last, after the method copies are rebuilt, so it still reads as
        // held while they change.
        CTOCStateUtil::ms_nCalibOwnerSM.store(0);
    } else if (row.smplType == SMPL_TYPE_REAGENT_BLANK) {
        CTOCStateUtil::ms_nCalibOwnerSM.store(0);
    }
}

} // namespace standards
