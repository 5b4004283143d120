/*
 * Hands a finished sample's result header on: to the uplink queue, the SST slots, the results
 * handler, the printer and the exports. PublishSample runs these steps in a fixed order and ends
 * by calling DecideEndOfRun. The steps share the pass/fail bookkeeping in CTOCStateUtil, which the
 * upload check reads early and which is reset for internal and report-suppressed samples before
 * the end of the run is decided. A failed upload, print or export is logged and the remaining
 * steps still run.
 */
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/run_context/sample_results_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/signal/end_of_sample.h"
#include "analyzer_engine/signal/result_calculator_support.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "local_records/export/csv_export_service.h"
#include "local_records/export/lims_export_service.h"
#include "shared_types/records/replicate.h"
#include "uplink/dts_write_buffer.h"

namespace end_of_sample {

namespace {

using Util = CTOCStateUtil;
using result_support::RunLog;

constexpr int kCounterCheckStandard = 17;

// A count of 1 with the flag set means a first failure whose row is to run again. DecideEndOfRun
// tests the same pair, so both tests must change together.
bool RerunPending() {
    return Util::ms_nPassFailCount == 1 && Util::ms_bPassFailRerun == 1;
}

void QueueSamplePacket(const Sample& sample, CTOCSmplResultsHeader& header) {
    // A failed first run that will be repeated is not queued. StartQCRerun clears the flag later,
    // so the repeat's own result can pass this test.
    if (!CCoreInterface::m_bIsDTSEnabled.load() || sample.internal ||
        sample.row.smplType == SMPL_TYPE_REAGENT_BLANK || RerunPending()) {
        return;
    }
    CTOCDTSWriteBuffer* writer = CTOCDTSWriteBuffer::GetInstance();
    CString error;
    // A missing writer counts as a failed write, so it is logged too, with an empty error text.
    const int result = writer == nullptr ? -1
                                         : writer->WriteSmplReplPacket(&header, Util::GetCurSmplReplDetail(),
                                                                       sample.activeRow, error);
    if (result < 0) {
        RunLog(RUNLOG_ERROR, kSampleNotQueued, header.strSmplNm.GetString(), error.GetString());
    }
}

// The SST slots keep copies: the results handler may free its headers
// before the group is judged.
void KeepSSTResult(int sampleType, const CTOCSmplResultsHeader& header) {
    CActiveSeqHandler* sequence = CActiveSeqHandler::GetInstance();
    std::unique_ptr<CTOCSmplResultsHeader>* slot =
        sampleType == SMPL_TYPE_SST_RW             ? &sequence->m_pSSTRWResult
        : sampleType == SMPL_TYPE_SST_BENZOQUINONE ? &sequence->m_pSSTBenzoquinoneResult
        : sampleType == SMPL_TYPE_SST_SUCROSE      ? &sequence->m_pSSTSucroseResult
                                                   : nullptr;
    // Other sample types leave all three slots as they are; a later result of the same SST type
    // replaces the earlier copy.
    if (slot != nullptr) {
        *slot = std::make_unique<CTOCSmplResultsHeader>(header);
    }
}

bool EndsCalibration(const Sample& sample) {
    return sample.row.smplType == SMPL_TYPE_STANDARD && sample.row.bLastRowOfCalib == 1;
}

void Print(const Sample& sample, CTOCSmplResultsHeader& header) {
    CTOCSmplReplDetails* details = Util::GetCurSmplReplDetail();
    if (sample.SuppressReport() || sample.internal || details == nullptr) {
        return;
    }
    CString error;
    if (CTOCHardwareResource::PrintSampleResultHeader(header, *details, sample.row.smplType, error) < 0) {
        RunLog(RUNLOG_ERROR, kNotPrinted, header.strSmplNm.GetString(), error.GetString());
    }
}

// The calibration report of a calibration or blank sample; the machine's
// method copy is released afterwards.
void FinishCalibrationSample(Sample& sample) {
    const int type = sample.row.smplType;
    // Ordinary samples and standards before the last calibration row keep the method copy, since
    // the rows that follow may still need it.
    if (!EndsCalibration(sample) && type != SMPL_TYPE_QC_BLANK && type != SMPL_TYPE_REAGENT_BLANK) {
        return;
    }
    CTOCResultHeader result;
    CString error;
    CSampleResultsHandler::GetInstance()->GetResultHeader(&result, error);
    if (!sample.SuppressReport() && !sample.internal &&
        CTOCHardwareResource::PrintCalibrationResult(result, *sample.method, error) < 0) {
        RunLog(RUNLOG_ERROR, kNotPrinted, sample.method->strName.GetString(), error.GetString());
    }
    // Reached even when the report was suppressed or failed to print. The sample's method is null
    // from here on, so steps that need it must come before this call.
    sample.params->CleanupActiveMethodForStateMC(sample.id);
    sample.method = nullptr;
    Util::ms_nCalibOwnerSM.store(0);
}

template <class Service, class Enabled>
void Export(const Sample& sample, Service* service, Enabled enabled, bool lastSample) {
    const CString user = CCoreInterface::GetActiveUserID();
    // The member function passed as `enabled` must return 0 for the export to go on; any other
    // value skips the service without a log entry.
    if (service == nullptr || (service->*enabled)(user.GetString()) != 0) {
        return;
    }
    CTOCResultHeader result;
    CString error;
    CSampleResultsHandler::GetInstance()->GetResultHeader(&result, error);
    if (result.lstSmplResults.IsEmpty()) {
        return;
    }
    // The service gets a pointer to this local copy, so nothing it writes there reaches
    // sample.row.
    CTOCActiveSequenceRow row = sample.row;
    if (service->StoreSampleResult(user.GetString(), &row, &result, lastSample ? 1 : 0,
                                   sample.machine->GetFlowPath(), error) < 0) {
        RunLog(RUNLOG_ERROR, kNotExported, sample.row.strSmplID.GetString(), error.GetString());
    }
}

} // namespace

// The header must not be null. Each use of it has to stand before release(), which leaves the
// pointer empty.
void PublishSample(Sample& sample, std::unique_ptr<CTOCSmplResultsHeader> header) {
    const int type = sample.row.smplType;
    // While a re-run is requested the lock stays held, because the same row is about to run again.
    if ((result_support::IsQCStandard(type) || result_support::IsCheckStandard(type)) &&
        Util::ms_bPassFailRerun == 0) {
        ReleaseMultiplexingLockOf(sample.id);
    }
    QueueSamplePacket(sample, *header);
    KeepSSTResult(type, *header);
    // The results handler owns the header from here on; the report prints
    // from this copy.
    CTOCSmplResultsHeader printed(*header);
    CSampleResultsHandler::GetInstance()->AddSmplToResult(header.release());
    if (type == SMPL_TYPE_SST_SUCROSE) {
        PublishSSTResult(sample);
    }
    // Has to come before FinishCalibrationSample, which releases the method copy and clears
    // sample.method.
    if (EndsCalibration(sample)) {
        StoreCalibration(sample);
    }
    if (!sample.internal) {
        sample.machine->SetChangeMarker(CStateMachine1::kEndOfSample, true);
        StatusRecord()->UpdateEOSmplChangeCnt();
    }
    Print(sample, printed);
    FinishCalibrationSample(sample);
    RunFlags::publicationPending.store(false);
    RunFlags::lastPublisher.store(sample.id);
    if (result_support::IsCheckStandard(type)) {
        CCoreInterface::IncrementCounter(kCounterCheckStandard, CString());
    }
    if (sample.internal) {
        sample.machine->ResetRunTimes();
    }
    // With the count back at -1, DecideEndOfRun sees no pending re-run, so an internal or
    // suppressed sample never repeats its row. The suppress mark is cleared only after both print
    // steps have asked SuppressReport.
    if (sample.internal || sample.SuppressReport()) {
        Util::ResetPassFailBookkeeping();
        if (RunFlags::IsMachineId(sample.id)) {
            Util::ms_abSuppressReport[sample.id].store(0);
        }
    }
    // Read once, so both exports and the end-of-run decision work from the same answer.
    const bool lastSample = CActiveSeqHandler::GetInstance()->IsLastSample();
    if (!sample.internal) {
        Export(sample, CTOCLIMSExportService::GetInstance(), &CTOCLIMSExportService::IsLIMSExportEnabled,
               lastSample);
        Export(sample, CTOCCSVExportService::GetInstance(), &CTOCCSVExportService::IsCSVExportEnabled,
               lastSample);
    }
    Util::nAltMethodState.store(0);
    Util::nAltMethodSM.store(0);
    // The end-of-sample relay is signalled before DecideEndOfRun, which may signal the end of the
    // sequence.
    CTOCHardwareResource::HandleRelayPurposeWithMessage(sample.id, RELAY_END_OF_SAMPLE, 0.0f, -1);
    DecideEndOfRun(sample, lastSample);
}

} // namespace end_of_sample
