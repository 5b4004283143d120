/*
 * Runs the whole evaluation of one finished replicate for the four single-detector analyses. The
 * public methods differ just in the EntryPoint table they hand to CalculateReplicate, which clears
 * old data at the start of a sample, evaluates the signal, updates the calibration, appends the
 * result to the sample and then drives outputs, relays and the queue. Later steps read what
 * earlier ones have stored in the result and in the shared run state, so their order matters.
 */
#include <memory>

#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/signal/result_calculator_steps.h"
#include "analyzer_engine/signal/result_calculator_support.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/replicate.h"

namespace {

using namespace replicate_steps;

// What tells the single-detector entry points apart.
struct EntryPoint {
    int analysis;
    int detector;
    // Row modes whose first replicate starts the sample afresh, and those
    // that do so for a reagent blank row.
    bool (*startsAfresh)(int rowMode);
    bool (*startsReagentBlank)(int rowMode);
    // The TNb detector's files go whatever the mode.
    bool clearsFilesAlways;
    // The calibration mode the replicate's calibration data must match.
    int (*calibrationMode)(int rowMode);
    // The relays' message for a concentration out of range.
    UINT relayText;
    bool traced;
};

bool None(int) {
    return false;
}

// CalibrateStandard skips a row whose mode differs from the one passed. Handing back the row's own
// mode makes TOC and TIC accept standards in whatever mode, while POC accepts them just in mode 2
// and TNb in mode 13.
int RowMode(int rowMode) {
    return rowMode;
}

// The lambdas must stay without captures, or they no longer convert to the plain function pointers
// of EntryPoint.
const EntryPoint kTOC{PRIMARY_TOC, 0, [](int m) { return IsIn(m, {3, 5, 26, 28, 30, 32}); },
                      [](int m) { return IsIn(m, row_mode::kReagentBlankTOC); }, false, &RowMode,
                      result_text::kTOCOutOfRange, true};
const EntryPoint kTIC{PRIMARY_TIC, 0, [](int m) { return !IsIn(m, {7, 9, 12, 17, 19}); }, &None, false, &RowMode,
                      result_text::kTICOutOfRange, false};
const EntryPoint kPOC{PRIMARY_POC, 0, [](int m) { return IsIn(m, {2, 7, 9, 17}); }, &None, false,
                      [](int) { return 2; }, result_text::kPOCOutOfRange, false};
// A sample starting in mode 22 keeps the details collected so far, but its raw signal files are
// still cleared.
const EntryPoint kTNb{PRIMARY_TNB, 1, [](int m) { return m != 22; }, &None, true, [](int) { return 13; },
                      result_text::kTNbOutOfRange, false};

void Trace(const EntryPoint& entry, LPCTSTR text) {
    if (entry.traced) {
        result_support::Debug(CString(_T("[CalculateSmplInfoPerReplicateForTOC] - ")) + text + _T(" \n"));
    }
}

// Returns -1 without a machine or when Begin names something missing; no result has been made by
// then.
int CalculateReplicate(const EntryPoint& entry, CStateMachine1* machine) {
    if (machine == nullptr) {
        return -1;
    }
    Replicate replicate;
    const CString missing = Begin(machine, replicate);
    if (!missing.IsEmpty()) {
        result_support::Debug(missing + _T("\n"));
        return -1;
    }
    CTOCActiveSequenceRow& row = *replicate.row;
    auto result = std::make_unique<CTOCSmplReplResults>();
    if (StartsSample(replicate)) {
        const bool afresh = entry.startsAfresh(row.anaMode) ||
                            (row.smplType == SMPL_TYPE_REAGENT_BLANK && entry.startsReagentBlank(row.anaMode));
        if (afresh) {
            EmptyDetails();
        }
        if (afresh || entry.clearsFilesAlways) {
            ClearRawSignalFiles(entry.detector);
        }
    }
    // Comes before ProcessBufferedSignalData, which adds the area of this replicate to the blank
    // sums.
    StartBlankSums(replicate, {entry.analysis});
    const CalculationParams params = ParamsFor(replicate, entry.analysis);
    FillDetails(replicate);
    CTOCStateUtil::ProcessBufferedSignalData(machine, entry.detector, result.get(), &row, entry.analysis,
                                             replicate.number, params.offsetArea, params.responseFactor,
                                             params.dilutionFactor, SampleVolume(replicate));
    Trace(entry, _T("ProcessedBufferedSignalData"));
    // Uses the blank sums and the working standard that the step above has filled. For a standard
    // it also puts the nominal mass or concentration into the result, so it must run before the
    // outputs.
    CTOCStateUtil::CalculateCalibDataPerReplicate(entry.calibrationMode(row.anaMode), entry.analysis, &row,
                                                  result.get(), replicate.number, machine);
    Trace(entry, _T("CalculateCalibDataPerReplicate"));
    // Append gets the owning pointer and can empty it, so the steps below use this plain pointer.
    // They rely on the result staying alive in the list.
    CTOCSmplReplResults* kept = result.get();
    Append(result);
    CTOCStateUtil::SetBestFitMethodForSample(entry.analysis, &row, kept, &replicate.method, machine);
    Trace(entry, _T("SetBestFitMethodForSample"));
    Outputs(replicate, *kept);
    Trace(entry, _T("SetReplConc"));
    Relays(replicate, *kept, entry.relayText);
    Trace(entry, _T("HandleRelays("));
    Queue(replicate, entry.detector, *kept);
    // Emptied last, so that none of the steps above meets a buffer already cleared.
    result_support::EmptySignalBuffer(entry.detector);
    Trace(entry, _T("InitializeSignalBuffer/SendRawSignalDataFileToRSX"));
    return 0;
}

} // namespace

int CTOCStateUtil::CalculateSmplInfoPerReplicateForTOC(CStateMachine1* stateMachine) {
    return CalculateReplicate(kTOC, stateMachine);
}

int CTOCStateUtil::CalculateSmplInfoPerReplicateForTIC(CStateMachine1* stateMachine) {
    return CalculateReplicate(kTIC, stateMachine);
}

int CTOCStateUtil::CalculateSmplInfoPerReplicateForPOC(CStateMachine1* stateMachine) {
    return CalculateReplicate(kPOC, stateMachine);
}

int CTOCStateUtil::CalculateSmplInfoPerReplicateForTNb(CStateMachine1* stateMachine) {
    return CalculateReplicate(kTNb, stateMachine);
}
