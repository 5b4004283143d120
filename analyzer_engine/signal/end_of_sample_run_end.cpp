/*
 * Decides after each published sample whether the run goes on, repeats a row or ends.
 * DecideEndOfRun either advances the SST and QC re-run states or signals the end of the sequence,
 * sends the final result header to the uplink and resets the bookkeeping. The re-run states live
 * in static members of CTOCStateUtil, so they carry over from one sample to the next.
 */
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/sample_results_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/signal/end_of_sample.h"
#include "analyzer_engine/signal/result_calculator_support.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "shared_types/records/system_settings.h"
#include "shared_types/util/toc_gen_util.h"
#include "uplink/dts_write_buffer.h"

namespace end_of_sample {

namespace {

using Util = CTOCStateUtil;
using result_support::RunLog;

constexpr int kCounterEndOfRun = 4;

// An SST re-run is never requested, so a finished or failed SST group just
// closes its bookkeeping.
void CloseSSTGroup() {
    if (Util::ms_nSSTRerunState == 2 || (Util::ms_nSSTFailCount == 1 && Util::ms_bSSTRerun == 0)) {
        Util::ms_nSSTRerunState = 0;
        Util::ms_nSSTFailCount = -1;
    }
}

// A failed QC or check standard that asked for a re-run runs the same row
// again from its first replicate.
void StartQCRerun() {
    // The request (flag 1, state 1) becomes a running re-run (flag 0, state 2) while the failure
    // count stays at 1. When the repeated row has finished, state 2 leads to the second branch,
    // which returns to state 0 and count -1. A failure without a re-run request is closed there at
    // once.
    if (Util::ms_bPassFailRerun == 1 && Util::ms_nPassFailRerunState == 1) {
        Util::ms_nPassFailRerunState = 2;
        CActiveSeqHandler::GetInstance()->ResetCurrentSmplReplCtr();
        Util::ms_bPassFailRerun = 0;
    } else if (Util::ms_nPassFailRerunState == 2 ||
               (Util::ms_nPassFailCount == 1 && Util::ms_bPassFailRerun == 0)) {
        Util::ms_nPassFailRerunState = 0;
        Util::ms_nPassFailCount = -1;
    }
}

CString UnitText() {
    CTOCCnfgPreferences preferences;
    CString error;
    CCoreInterface::GetUnnamedConfigStruct(&preferences, UCT_CnfgPreferences, error);
    // Preference 0 selects ppm and 2 selects mgC; every other value falls to ppb.
    const UINT id = preferences.concUnit == 0 ? kUnitPPM : preferences.concUnit == 2 ? kUnitMgC : kUnitPPB;
    return TOCGenUtil::LoadStringW(id);
}

void PublishRunEnd(const Sample& sample) {
    CTOCResultHeader result;
    CString error;
    CSampleResultsHandler::GetInstance()->GetResultHeader(&result, error);
    result.oleDtsReset = COleDateTime::GetCurrentTime();
    CTOCDTSWriteBuffer* writer = CTOCDTSWriteBuffer::GetInstance();
    if (!CCoreInterface::m_bIsDTSEnabled.load() || sample.internal || writer == nullptr) {
        return;
    }
    // Emptied before the write so that a failure is not logged with text left by the earlier call.
    error.Empty();
    if (writer->WriteResultHeaderUpdate(&result, error) < 0) {
        RunLog(RUNLOG_ERROR, kResultHeaderNotQueued, result.strResultName.GetString(), error.GetString());
    }
    CTOCCnfgDTSSettings settings;
    CCoreInterface::GetUnnamedConfigStruct(&settings, UCT_CnfgDTSSettings, error);
    if (settings.bEnableAutoPrint != 1) {
        return;
    }
    CString name = result.strResultName;
    CString unit = UnitText();
    // The first sample's flag stands for the whole result; an empty list or a null head gives 0.
    const int solids = !result.lstSmplResults.IsEmpty() && result.lstSmplResults.GetHead() != nullptr
                           ? result.lstSmplResults.GetHead()->bSolid
                           : 0;
    error.Empty();
    if (writer->WriteSampleResultsSummaryAutoReportRequest(name, unit, solids, settings.nAutoPrintOrientation,
                                                           error) < 0) {
        RunLog(RUNLOG_ERROR, kReportRequestNotQueued, name.GetString(), error.GetString());
    }
}

} // namespace

void DecideEndOfRun(const Sample& sample, bool lastSample) {
    // A pending re-run keeps the run open even on the last row, since that row still has to be
    // repeated.
    const bool rerunPending = Util::ms_nPassFailCount == 1 && Util::ms_bPassFailRerun == 1;
    if (!lastSample || rerunPending) {
        CloseSSTGroup();
        StartQCRerun();
        return;
    }
    CTOCHardwareResource::HandleRelayPurposeWithMessage(sample.id, RELAY_END_OF_SEQUENCE, 0.0f, -1);
    PublishRunEnd(sample);
    CCoreInterface::IncrementCounter(kCounterEndOfRun, CString());
    Util::ResetPassFailBookkeeping();
}

} // namespace end_of_sample

// A count of -1 means no failure has been counted. The counts and states must be reset together,
// or a leftover state 2 would make the next sample look like a running re-run.
void CTOCStateUtil::ResetPassFailBookkeeping() {
    ms_nPassFailCount = -1;
    ms_nSSTFailCount = -1;
    ms_nPassFailRerunState = 0;
    ms_bPassFailRerun = 0;
    ms_nSSTRerunState = 0;
    ms_bSSTRerun = 0;
}
