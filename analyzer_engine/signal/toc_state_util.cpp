/*
 * Keeps the replicate record of the sample in progress and fills parts of it and of the active
 * method. The record is created on demand, handed out as a plain pointer and destroyed on release,
 * so a pointer taken earlier must not be used after a release. Detector readings wait in two
 * static snapshots until StoreDetectorStatusInReplicate copies both into the newest results, so
 * both captures and the appending of those results have to come first.
 */
#include "analyzer_engine/signal/toc_state_util.h"

#include <bit>

#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/signal/result_calculator_support.h"
#include "shared_types/records/method.h"
#include "shared_types/records/replicate.h"

std::unique_ptr<CTOCSmplReplDetails> CTOCStateUtil::ms_pCurSmplReplDetails;

// The value is compared whole, not masked. PRIMARY_TC, for example, gives 2, its slot in the
// per-kind arrays; a caller must rule out -1 before it indexes with the result.
int CTOCStateUtil::KindIndex(int primaryAnalysis) {
    switch (primaryAnalysis) {
    case PRIMARY_TIC:
        return 0;
    case PRIMARY_TOC:
        return 1;
    case PRIMARY_TC:
        return 2;
    case PRIMARY_POC:
        return 3;
    case PRIMARY_TNB:
        return 4;
    default:
        return -1;
    }
}

CTOCSmplReplDetails* CTOCStateUtil::CreateSampleResults() {
    if (!ms_pCurSmplReplDetails) {
        ms_pCurSmplReplDetails = std::make_unique<CTOCSmplReplDetails>();
    }
    return ms_pCurSmplReplDetails.get();
}

void CTOCStateUtil::ReleaseSampleResults() {
    if (ms_pCurSmplReplDetails) {
        ms_pCurSmplReplDetails->Cleanup();
        ms_pCurSmplReplDetails.reset();
    }
}

bool CTOCStateUtil::HasSampleResults() {
    return ms_pCurSmplReplDetails != nullptr;
}

CTOCSmplReplDetails* CTOCStateUtil::GetCurSmplReplDetail() {
    return ms_pCurSmplReplDetails.get();
}

namespace {

// Relative humidity, cell pressure, detector and gas temperature, in that
// order, stopping at the first failed read; no solid-state detector: zeros.
int CaptureDetectorStatus(std::array<float, 4>& snapshot, CString& error) {
    CSignalDataHandler* detector = CSignalDataHandler::GetInstance();
    // A missing detector is a success with zeros, so values of an earlier detection cannot reach
    // the record.
    if (detector == nullptr || detector->IsSkateOrOkapiConnected() != 1) {
        snapshot.fill(0.0f);
        return 0;
    }
    int result = detector->GetRelativeHumidity(snapshot[0], error);
    if (result >= 0) {
        result = detector->GetCellPressure(snapshot[1], error);
    }
    if (result >= 0) {
        result = detector->GetDetectorTemperature(snapshot[2], error);
    }
    if (result >= 0) {
        result = detector->GetGasTemperature(snapshot[3], error);
    }
    // Positive read results count as success and are folded into 0; only a negative code goes out
    // unchanged.
    return result < 0 ? result : 0;
}

// The record keeps relative humidity, gas temperature, cell pressure and
// detector temperature: the snapshot's order with the last three turned.
void StoreSnapshot(const std::array<float, 4>& snapshot, DWORD* words) {
    // A snapshot of {40, 15, 20, 35} becomes {40, 35, 15, 20}.
    const float ordered[4] = {snapshot[0], snapshot[3], snapshot[1], snapshot[2]};
    for (int i = 0; i < 4; ++i) {
        // The float's bit pattern is kept, not its rounded value: 1.0f is stored as 0x3F800000, so
        // a reader has to cast the word back.
        words[i] = std::bit_cast<DWORD>(ordered[i]);
    }
}

} // namespace

int CTOCStateUtil::CaptureDetectorStatusAtDetectStart(CString& error) {
    return CaptureDetectorStatus(ms_DetectStartStatus, error);
}

int CTOCStateUtil::CaptureDetectorStatusAtDetectEnd(CString& error) {
    return CaptureDetectorStatus(ms_DetectEndStatus, error);
}

void CTOCStateUtil::StoreDetectorStatusInReplicate() {
    CTOCSmplReplDetails* details = GetCurSmplReplDetail();
    if (details == nullptr) {
        return;
    }
    // The tail of each non-empty list is written, whichever kind was detected last.
    for (OwnedList<CTOCSmplReplResults>* list : {&details->lstTIC, &details->lstTOC, &details->lstTC, &details->lstPOC}) {
        if (list->IsEmpty() || list->GetTail() == nullptr) {
            continue;
        }
        CTOCSmplReplResults* newest = list->GetTail();
        StoreSnapshot(ms_DetectStartStatus, newest->dwReplWords);
        // Words 0 to 3 hold the start and words 4 to 7 the end of the detection.
        StoreSnapshot(ms_DetectEndStatus, newest->dwReplWords + 4);
    }
}

int CTOCStateUtil::UpdateMethodCalibEntries(int stateMachineID, int analysisMode, int sampleType) {
    if (analysisMode != 12 || sampleType != SMPL_TYPE_QC_BLANK) {
        return 1;
    }
    CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
    TOCMethodStruct* method =
        params != nullptr ? params->GetActiveMethodForStateMC(static_cast<StateMachineID>(stateMachineID)) : nullptr;
    if (method == nullptr) {
        return -1;
    }
    if (method->bUseForAllModes == 1) {
        return 1;
    }
    const int average = result_support::TruncToInt(ms_adQCBlankArea[KindIndex(PRIMARY_TC)]);
    // GetNext returns the entry at the position and moves the position on, so the loop ends after
    // the last entry. Finding no TC entry still gives 0.
    for (POSITION position = method->lstCalibAna.GetHeadPosition(); position != nullptr;) {
        TOCMthCalibAnaStruct* calib = method->lstCalibAna.GetNext(position);
        if (calib != nullptr && calib->amaMode == PRIMARY_TC) {
            calib->nQCBlank = average;
        }
    }
    return 0;
}
