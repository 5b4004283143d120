// The Calculate Smpl Stats state: turns the replicates of a sample into the
// sample result, drives the analog outputs and relays with it, applies the
// standards' calibration rules and publishes the sample (the RSX packet,
// the run's results, the printout, the LIMS and CSV export and, after the
// last sample, the result-header update and the automatic report).
//
// A failed RSX write, store or export writes a run-log error; the run and
// the later packets go on.
#include <memory>
#include <vector>

#include "analyzer_engine/bus/analog_data_output.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/run_context/sample_results_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/run_context/wake_up_run.h"
#include "analyzer_engine/signal/end_of_sample.h"
#include "analyzer_engine/signal/result_calculator_support.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_settings.h"
#include "analyzer_engine/states/analysis_state.h"
#include "analyzer_engine/states/blank_rules.h"
#include "analyzer_engine/states/standards_storage.h"
#include "analyzer_engine/states/state_factories.h"
#include "local_records/export/csv_export_service.h"
#include "local_records/export/lims_export_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"
#include "shared_types/records/system_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "uplink/dts_write_buffer.h"

namespace {

using result_support::RunLog;
using Util = CTOCStateUtil;

constexpr UINT kOutOfRangeText = 2297;

// The result details of a row's analysis mode, in order, and the analyses
// whose analog outputs and relays they drive: the end-of-sample table, but
// modes 28 and 30 name TC for their outputs, so their TOC detail drives none.
end_of_sample::ModeKinds KindsOf(int mode, int primary) {
    end_of_sample::ModeKinds kinds = end_of_sample::KindsOfMode(mode, primary);
    if (mode == 28 || mode == 30) {
        kinds.outputs = {PRIMARY_TC};
    }
    return kinds;
}

// Links a sample type to its text id and to the number stored as nQCChkStdNo. The number is unique
// only within its group: types 2 and 6 both carry 1.
struct TypeText {
    int type;
    UINT id;
    int number;
};

// Types 26 and 27 continue the series of types 6 to 15, with numbers 11 and 12. The types with a
// number above 0 are the ones IsQCOrCheckStandard accepts, so a new check standard has to be added
// in both places.
constexpr TypeText kTypeTexts[] = {
    {0, 1656, 0},  {2, 1661, 1},  {3, 1662, 2},   {4, 1663, 3},   {5, 1664, 4},   {6, 2258, 1},
    {7, 2260, 2},  {8, 2261, 3},  {9, 2262, 4},   {10, 2263, 5},  {11, 2264, 6},  {12, 2265, 7},
    {13, 2266, 8}, {14, 2267, 9}, {15, 2259, 10}, {26, 3122, 11}, {27, 3123, 12}, {16, 1676, 0},
    {17, 2426, 0}, {18, 1665, 0}, {20, 1677, 0},  {22, 1657, 0},  {23, 1659, 0},  {24, 1660, 0},
};

bool WakeUpCleanUp() {
    return WakeUpRun::bWakeUpRunActive.load() != 0;
}

// Rows whose gas went to the CRDS analyser: the wet "Only w/CRDS" TIC and
// NPOC rows always, the solids CRDS and TC rows only in a CRDS run.
bool CarriesCrdsResults(int rowMode, int machineMode) {
    if (rowMode == AM_TIC_ONLY_CRDS || rowMode == AM_NPOC_ONLY_CRDS) {
        return true;
    }
    // A CRDS run is a machine mode from 42 to 45, or 48. An AM_TC_ONLY_CRDS row therefore gets the
    // records in mode 48 but not in mode 47.
    const bool crdsRun = (machineMode >= 42 && machineMode <= 45) || machineMode == 48;
    return crdsRun &&
           (rowMode == AM_SOLIDS_TC_CRDS || rowMode == AM_SOLIDS_NPOC_CRDS || rowMode == AM_TC_ONLY_CRDS);
}

// The run's last sniff and pulse records, both marked present.
void AttachCrdsResults(CTOCSmplResultsDetail& detail) {
    CSampleResultsHandler* results = CSampleResultsHandler::GetInstance();
    CString error;
    results->GetSniffResultsData(detail.pSniffResults.get(), error);
    results->GetPulseResultsData(detail.pPulseResults.get(), error);
    detail.bSniffResults = 1;
    detail.bPulseResults = 1;
}

// Holds for a fail count of exactly 1 while a rerun is set. A second failure makes the count 2, so
// the packet is then no longer held back.
bool QCRerunPendingAtFirstFailure() {
    return Util::ms_nPassFailCount == 1 && Util::ms_bPassFailRerun == 1;
}

// The same test for the SST holds back only the run-end packets, not the replicate packet.
bool SSTRerunPendingAtFirstFailure() {
    return Util::ms_nSSTFailCount == 1 && Util::ms_bSSTRerun == 1;
}

bool IsQCOrCheckStandard(int type) {
    return (type >= 2 && type <= 15) || type == 26 || type == 27;
}

// Each call fetches the header anew. Run takes the result name from it before the sample is added,
// and Publish calls again afterwards to get the header that includes the sample.
CTOCResultHeader CurrentResult() {
    CTOCResultHeader result;
    CString error;
    CSampleResultsHandler::GetInstance()->GetResultHeader(&result, error);
    return result;
}

// Run builds one result header and passes it through the blank rules, the standards' statistics,
// the calculation and the packet, then gives it to the results handler. What is needed later works
// on copies taken before that handover.
class CStateCalculateSampleStats final : public CAnalysisState {
public:
    CStateCalculateSampleStats() : CAnalysisState(kRowCalculateSampleStats) {}

    int Prepare() override { return PreparingCheckpoint(2861) ? 0 : -1; }

    int Run() override {
        if (!Checkpoint()) {
            return -1;
        }
        ShowRunning();
        ShowDetail(2638);
        TOCMethodStruct* method = Machine().GetActiveMethod();
        // Without an active method the calculation uses a default-constructed one, so m always
        // refers to an object. The calibration and QC blank steps further down test the pointer
        // itself and are skipped when it is null.
        TOCMethodStruct noMethod;
        TOCMethodStruct& m = method != nullptr ? *method : noMethod;
        // This is the row CStateCalculateData saved, taken by value, so it stays the same
        // throughout Run whatever becomes of the active row.
        const CTOCActiveSequenceRow row = Util::LastCalculatedRow();
        const CString resultName = CurrentResult().strResultName;
        auto header = BuildHeader(m, row, resultName);
        blank_rules::ApplyBeforeResults(Machine(), m, row, *header, IsAbortRequested());
        if (row.smplType == SMPL_TYPE_STANDARD) {
            standards::ApplyStandardStatistics(Machine(), m, row, *header);
        }
        CalculateResults(m, row, *header);
        // The multiplexing lock is not released here while a QC rerun is set, so the rerun keeps
        // it.
        if (IsQCOrCheckStandard(row.smplType) && Util::ms_bPassFailRerun == 0) {
            end_of_sample::ReleaseMultiplexingLockOf(MachineID());
        }
        // Queueing comes before the copies below because it can reset the header's dilution factor
        // to 1, and the printed and stored headers then carry the same value.
        QueueReplicatePacket(row, *header);
        const CTOCSmplResultsHeader printed(*header);
        KeepSSTResult(row.smplType, *header);
        // The call to release gives up ownership, and header is null from here on. The printed
        // copy and the SST copy therefore have to be made above this line.
        CSampleResultsHandler::GetInstance()->AddSmplToResult(header.release());
        // The SST result is published from the sucrose row, after KeepSSTResult has filled the
        // slot for that row.
        if (row.smplType == SMPL_TYPE_SST_SUCROSE) {
            end_of_sample::Sample sample;
            sample.machine = &Machine();
            sample.id = MachineID();
            sample.method = method;
            sample.resultName = resultName;
            end_of_sample::PublishSSTResult(sample);
        }
        if (standards::EndsCalibration(row) && method != nullptr) {
            standards::CompleteCalibration(*method, row, resultName);
        }
        if (row.smplType == SMPL_TYPE_QC_BLANK && method != nullptr) {
            blank_rules::StoreQCBlankVersion(*method);
        }
        Publish(row, printed, method);
        // Both flags are set before the last checkpoint, so a stop there still leaves the sample
        // marked as published, with this state as the publisher.
        RunFlags::publicationPending.store(false);
        RunFlags::lastPublisher.store(Id());
        if (!Checkpoint()) {
            return -1;
        }
        Util::nAltMethodState.store(0);
        return 0;
    }

    int GoToNextState() override { return GoShapeA(); }

    CState1* GetNextState() override {
        const int mode = Machine().GetAnalysisMode();
        const int flowPath = Machine().GetFlowPath();
        switch (mode) {
        case 4:
        case 6:
        case 7:
        case 8:
        case 19:
        case 20:
        case 25:
        case 26:
        case 27:
        case 28:
        case 31:
        case 46:
        case 47:
        case 48:
            return StateOfRow(kRowWaitForCommonResource);
        case 17:
        case 21:
        case 29:
        case 30:
        case 32:
        case 33:
        case 34:
        case 35:
        case 36:
        case 37:
            return StateOfRow(kRowDrainTC);
        case 23:
        case 24:
            return flowPath == 1   ? StateOfRow(kRowDrainTC)
                   : flowPath == 0 ? StateOfRow(kRowWaitForCommonResource)
                                   : nullptr;
        default:
            // A solids mode without the solids module has no next state, and neither has a mode
            // outside both this group and the cases above.
            if (IsIn(mode, sm_mode::kSolids) && CTOCQ750IniConfig::GetInstance()->SolidsModulePresent) {
                return StateOfRow(kRowEndReplicate);
            }
            return nullptr;
        }
    }

private:
    std::unique_ptr<CTOCSmplResultsHeader> BuildHeader(const TOCMethodStruct& method,
                                                       const CTOCActiveSequenceRow& row,
                                                       const CString& resultName) const {
        auto header = std::make_unique<CTOCSmplResultsHeader>();
        CTOCDeviceIniConfigs* device = CTOCDeviceIniConfigs::GetInstance();
        header->strInstrumentID = device != nullptr ? device->GetInstrumentId() : CString();
        header->strSmplNm = row.strSmplID;
        header->strResultName = resultName;
        header->strMethodName = method.strName;
        header->anaMode = method.amActive;
        header->dDilutionFactor = static_cast<double>(method.usPreProcDF);
        header->dSmplVolume = method.dSmplVolumePerRepl;
        // The total can exceed the number requested: 3 requested and 1 added by the outlier rule
        // give 4 here and 3 in nReplRequested.
        header->nNoOfRepl = CTOCActiveRunParamsHandler::GetInstance()->GetTotalReplById(MachineID());
        header->nReplRequested = row.usReps;
        header->nRunOrder = row.nSeqRowID;
        header->nVialNum = row.nVialNum;
        header->oleDtsSmpl = COleDateTime::GetCurrentTime();
        header->strUserID = CCoreInterface::GetActiveUserID();
        header->siSampleIntro = ActiveConfig().siActvIntroDevice;
        // An empty customer id becomes eight zeros and an empty comment a single space, so neither
        // field goes out empty.
        header->strCustID = row.strCustID.IsEmpty() ? CString("00000000") : row.strCustID;
        header->strComments = row.strComments.IsEmpty() ? CString(" ") : row.strComments;
        // The calibration date comes from the head of the list. An empty list or a null head
        // leaves a default-constructed date.
        const TOCMthCalibSummary* summary =
            method.lstCalibSummary.IsEmpty() ? nullptr : method.lstCalibSummary.GetHead();
        header->oleDtsCalib = summary != nullptr ? summary->oleDtsCalib : COleDateTime();
        header->strSmplType.Empty();
        header->nQCChkStdNo = 0;
        // A type missing from the table keeps the empty text and the number 0 set above. Type 6,
        // for example, gets text 2258 and number 1.
        for (const TypeText& entry : kTypeTexts) {
            if (entry.type == row.smplType) {
                header->strSmplType = Text(entry.id);
                header->nQCChkStdNo = entry.number;
            }
        }
        return header;
    }

    void CalculateResults(const TOCMethodStruct& method, const CTOCActiveSequenceRow& row,
                          CTOCSmplResultsHeader& header) {
        if (row.anaMode == 12) {
            Util::UpdateMethodCalibEntries(MachineID(), 12, row.smplType);
        }
        const end_of_sample::ModeKinds kinds = KindsOf(row.anaMode, method.pamAnaMode);
        const bool crds = CarriesCrdsResults(row.anaMode, Machine().GetAnalysisMode());
        // Each kind gets its own detail, with the CRDS records attached before the calculation.
        // The loop over the outputs later finds the details in header.lstDetails, so they must not
        // be deleted here.
        for (const int kind : kinds.calculated) {
            auto* detail = new CTOCSmplResultsDetail();
            detail->Initialize();
            if (crds) {
                AttachCrdsResults(*detail);
            }
            Util::CalculateSampleStatsForKind(&Machine(), MachineID(), kind, row.smplType, &header, detail);
        }
        // QC blanks and clean-up rows have their details calculated but leave the analog outputs
        // and relays untouched.
        if (row.smplType == SMPL_TYPE_QC_BLANK || row.smplType == SMPL_TYPE_CLEAN_UP) {
            return;
        }
        std::vector<std::pair<int, double>> outputs;
        for (const int kind : kinds.outputs) {
            // The first detail of a kind supplies its average concentration. A kind with no detail
            // adds no entry, so its output and relay are left alone.
            for (POSITION position = header.lstDetails.GetHeadPosition(); position != nullptr;) {
                const CTOCSmplResultsDetail* detail = header.lstDetails.GetNext(position);
                if (detail != nullptr && detail->pamMode == kind) {
                    outputs.emplace_back(kind, detail->dAvgConc);
                    break;
                }
            }
        }
        // Every analog output of the row is set before its relays act.
        CAnalogDataOutput* analog = CAnalogDataOutput::GetInstance();
        for (const auto& [kind, concentration] : outputs) {
            if (analog != nullptr) {
                analog->SetSmplConc(row, kind, concentration);
            }
        }
        // HandleRelays takes a pointer to a writable row, so it gets a copy and the caller's row
        // stays as it was.
        CTOCActiveSequenceRow relayRow = row;
        for (const auto& [kind, concentration] : outputs) {
            CTOCHardwareResource::HandleRelays(MachineID(), &relayRow, kind,
                                               static_cast<float>(concentration), 1, Text(kOutOfRangeText));
        }
    }

    void QueueReplicatePacket(const CTOCActiveSequenceRow& row, CTOCSmplResultsHeader& header) const {
        // No packet is queued with DTS off, in a wake-up run, for a reagent blank, or while a
        // first QC failure is waiting for its rerun.
        if (!CCoreInterface::m_bIsDTSEnabled.load() || WakeUpCleanUp() ||
            row.smplType == SMPL_TYPE_REAGENT_BLANK || QCRerunPendingAtFirstFailure()) {
            return;
        }
        CTOCSmplReplDetails* current = Util::GetCurSmplReplDetail();
        CTOCActiveSequenceRow* active = Machine().GetActiveSeqRow();
        CTOCDTSWriteBuffer* writer = CTOCDTSWriteBuffer::GetInstance();
        if (current == nullptr || active == nullptr) {
            return;
        }
        CTOCSmplReplDetails details(*current);
        // A sample takes the method's factor, while the listed types are forced to 1 in both the
        // row and the header. With a method factor of 10, a sample row gets 10 and a type 6 row
        // gets 1. Types in neither branch keep their values.
        if (row.smplType == SMPL_TYPE_SAMPLE) {
            active->nDilutionFactor = static_cast<INT>(header.dDilutionFactor);
        } else if ((row.smplType >= 2 && row.smplType <= 15) || (row.smplType >= 17 && row.smplType <= 20) ||
                   (row.smplType >= 22 && row.smplType <= 27)) {
            active->nDilutionFactor = 1;
            header.dDilutionFactor = 1.0;
        }
        CString error;
        // A missing writer counts as a failed write and is logged with an empty error text.
        if (writer == nullptr || writer->WriteSmplReplPacket(&header, &details, active, error) < 0) {
            RunLog(RUNLOG_ERROR, end_of_sample::kSampleNotQueued, header.strSmplNm.GetString(),
                   error.GetString());
        }
    }

    // The SST keeps copies of its three samples until the group is judged.
    static void KeepSSTResult(int type, const CTOCSmplResultsHeader& header) {
        CActiveSeqHandler* sequence = CActiveSeqHandler::GetInstance();
        std::unique_ptr<CTOCSmplResultsHeader>* slot =
            type == SMPL_TYPE_SST_RW             ? &sequence->m_pSSTRWResult
            : type == SMPL_TYPE_SST_BENZOQUINONE ? &sequence->m_pSSTBenzoquinoneResult
            : type == SMPL_TYPE_SST_SUCROSE      ? &sequence->m_pSSTSucroseResult
                                                 : nullptr;
        // Assigning a new copy frees the one kept from an earlier SST. Other sample types have no
        // slot and change nothing.
        if (slot != nullptr) {
            *slot = std::make_unique<CTOCSmplResultsHeader>(header);
        }
    }

    // The end-of-sample marker, the printout, the calibration report and
    // the exports; after the last sample the result header for the RSX PC.
    void Publish(const CTOCActiveSequenceRow& row, const CTOCSmplResultsHeader& printed,
                 TOCMethodStruct* method) {
        // The quiet test is the wider one, covering a machine clean-up as well as a wake-up run,
        // and it stops the printout. Of the two, only the wake-up run stops the end-of-sample
        // marker and the exports.
        const bool quiet = Machine().IsCleanUp() || WakeUpCleanUp();
        if (!WakeUpCleanUp()) {
            Machine().SetChangeMarker(CStateMachine1::kEndOfSample, true);
            CLifeLineDataHandler::GetInstance()->GetStatusStruct()->UpdateEOSmplChangeCnt();
        }
        CTOCSmplReplDetails* details = Util::GetCurSmplReplDetail();
        CString error;
        if (!quiet && details != nullptr) {
            CTOCSmplResultsHeader copy(printed);
            if (CTOCHardwareResource::PrintSampleResultHeader(copy, *details, row.smplType, error) < 0) {
                RunLog(RUNLOG_ERROR, end_of_sample::kNotPrinted, printed.strSmplNm.GetString(),
                       error.GetString());
            }
        }
        standards::FinishCalibrationRow(Machine(), method, row, quiet);
        if (WakeUpCleanUp()) {
            return;
        }
        const bool lastSample = CActiveSeqHandler::GetInstance()->IsLastSample();
        const CTOCResultHeader result = CurrentResult();
        if (!result.lstSmplResults.IsEmpty()) {
            Export(CTOCLIMSExportService::GetInstance(), &CTOCLIMSExportService::IsLIMSExportEnabled, row,
                   result, lastSample);
            Export(CTOCCSVExportService::GetInstance(), &CTOCCSVExportService::IsCSVExportEnabled, row,
                   result, lastSample);
        }
        // The run's end is not queued while a rerun is pending, because the last sample in the
        // sequence is then still to be measured again.
        if (lastSample && !QCRerunPendingAtFirstFailure() && !SSTRerunPendingAtFirstFailure() &&
            CCoreInterface::m_bIsDTSEnabled.load()) {
            QueueRunEnd(result);
        }
    }

    template <class Service, class Enabled>
    void Export(Service* service, Enabled enabled, const CTOCActiveSequenceRow& row,
                const CTOCResultHeader& result, bool lastSample) const {
        const CString user = CCoreInterface::GetActiveUserID();
        if (service == nullptr || (service->*enabled)(user.GetString()) != 0) {
            return;
        }
        CTOCActiveSequenceRow copy = row;
        CString error;
        if (service->StoreSampleResult(user.GetString(), &copy, &result, lastSample ? 1 : 0,
                                       Machine().GetFlowPath(), error) < 0) {
            RunLog(RUNLOG_ERROR, end_of_sample::kNotExported, row.strSmplID.GetString(), error.GetString());
        }
    }

    static void QueueRunEnd(const CTOCResultHeader& current) {
        CTOCDTSWriteBuffer* writer = CTOCDTSWriteBuffer::GetInstance();
        if (writer == nullptr) {
            return;
        }
        CTOCResultHeader result = current;
        CString error;
        // A failed header update is logged, and the report request below still goes ahead.
        if (writer->WriteResultHeaderUpdate(&result, error) < 0) {
            RunLog(RUNLOG_ERROR, end_of_sample::kResultHeaderNotQueued, result.strResultName.GetString(),
                   error.GetString());
        }
        CTOCCnfgPreferences preferences;
        state_settings::ReadUnnamedBlock(UCT_CnfgPreferences, preferences);
        CTOCCnfgDTSSettings settings;
        // The report is requested only if the DTS settings can be read and auto print is exactly
        // 1.
        if (!state_settings::ReadUnnamedBlock(UCT_CnfgDTSSettings, settings) ||
            settings.bEnableAutoPrint != 1) {
            return;
        }
        CString name = result.strResultName;
        // A unit setting of 0 selects ppm, and another value ppb.
        CString unit = Text(preferences.concUnit == 0 ? end_of_sample::kUnitPPM : end_of_sample::kUnitPPB);
        // The first sample decides the solids flag for the whole report; an empty list or a null
        // first entry gives 0.
        const int solids = !result.lstSmplResults.IsEmpty() && result.lstSmplResults.GetHead() != nullptr
                               ? result.lstSmplResults.GetHead()->bSolid
                               : 0;
        // Cleared so that text left by the header update is not logged against the report request.
        error.Empty();
        if (writer->WriteSampleResultsSummaryAutoReportRequest(name, unit, solids,
                                                               settings.nAutoPrintOrientation, error) < 0) {
            RunLog(RUNLOG_ERROR, end_of_sample::kReportRequestNotQueued, name.GetString(), error.GetString());
        }
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateCalculateSampleStats() {
    return std::make_unique<CStateCalculateSampleStats>();
}
