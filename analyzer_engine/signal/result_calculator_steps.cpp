/*
 * Takes one replicate from the state machine's current row to a stored and reported result, as
 * small steps working on a shared Replicate record. Begin fills that record, and the later steps
 * dereference its row without checking it again. The entry point clears old data, fetches
 * parameters and volume, calculates, and then passes the result to Append, Outputs, Relays and
 * Queue. The blank sums and the calibration's first row are statics of CTOCStateUtil, so they
 * outlast the single replicate.
 */
#include "analyzer_engine/signal/result_calculator_steps.h"

#include "analyzer_engine/bus/analog_data_output.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/sample_results_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/signal/result_calculator_support.h"
#include "analyzer_engine/signal/row_sample_volume.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "local_records/records/raw_signal_data_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"

namespace replicate_steps {

using Util = CTOCStateUtil;

// Fills the record in order and stops at the first missing pointer, leaving the later fields at
// their defaults. The caller has to test the returned text before it uses the row or the method.
CString Begin(CStateMachine1* machine, Replicate& replicate) {
    replicate.machine = machine;
    replicate.id = machine->GetStateMachineID();
    replicate.params = CTOCActiveRunParamsHandler::GetInstance();
    if (replicate.params == nullptr) {
        return _T("CTOCActiveRunParamsHandler pointer value is NULL");
    }
    replicate.row = machine->GetActiveSeqRow();
    if (replicate.row == nullptr) {
        return _T("Current Active Row pointer value is NULL");
    }
    replicate.params->GetActiveMethodForStateMC(replicate.id, &replicate.method);
    replicate.number = replicate.params->GetCurrReplById(replicate.id);
    replicate.first = replicate.number == 1;
    // Limited to the first replicate, so that later replicates find the working standard as the
    // earlier ones left it.
    if (replicate.first && replicate.row->smplType == SMPL_TYPE_STANDARD) {
        if (TOCMthCalibAnaStd* standard = replicate.params->GetCalibStdInfo()) {
            standard->CleanUp();
        }
    }
    if (replicate.first && replicate.row->bCalibStart == 1) {
        Util::ms_nCalibFirstRowNo = replicate.row->nSeqRowID;
    }
    return CString();
}

// While an alternate-method switch is pending, replicate 1 does not count as a new sample, so the
// details and raw files gathered so far are kept. Begin and StartBlankSums test only `first`, so
// their resets still take place then.
bool StartsSample(const Replicate& replicate) {
    return replicate.first && Util::bAltMethodSwitchPending.load() == 0;
}

void EmptyDetails() {
    if (CTOCSmplReplDetails* details = Util::GetCurSmplReplDetail()) {
        details->Cleanup();
    }
}

// Only the value 1 selects the nitrogen files; every other value selects the CO2 files.
void ClearRawSignalFiles(int detector) {
    if (CTOCRawSignalDataService* service = CTOCRawSignalDataService::GetInstance()) {
        CString error;
        service->ClearAllRawSignalDataFiles(result_support::kFileUser,
                                            detector == 1 ? RAW_SIGNAL_DATA_N2 : RAW_SIGNAL_DATA_CO2, error);
    }
}

// Has to run before the replicate's area is calculated, or the new area would join the previous
// blank's total. Calling it twice for one replicate with different kinds does no harm, as the TC
// calculation does: the reagent sums are simply zeroed again.
void StartBlankSums(const Replicate& replicate, std::initializer_list<int> qcBlankKinds) {
    if (!replicate.first) {
        return;
    }
    if (replicate.row->smplType == SMPL_TYPE_REAGENT_BLANK) {
        Util::ms_dReagentBlankArea = 0.0;
        Util::ms_nReagentBlankCount = 0;
    }
    if (replicate.row->smplType == SMPL_TYPE_QC_BLANK) {
        // Kinds that are not listed keep their sums, so a detection resets only the totals it adds
        // to itself.
        for (int kind : qcBlankKinds) {
            const int index = Util::KindIndex(kind);
            Util::ms_adQCBlankArea[index] = 0.0;
            Util::ms_anQCBlankCount[index] = 0;
        }
    }
}

CalculationParams ParamsFor(Replicate& replicate, int primaryAnalysis) {
    CalculationParams params;
    Util::SetCalculationParams(&replicate.method, replicate.row, primaryAnalysis, params.responseFactor,
                               params.dilutionFactor, params.offsetArea);
    return params;
}

// The header starts out default-constructed, so without a results handler the details get the
// result name of an empty header. Call this after EmptyDetails, which would otherwise wipe the
// identity written here.
void FillDetails(const Replicate& replicate) {
    CTOCResultHeader header;
    CString error;
    if (CSampleResultsHandler* results = CSampleResultsHandler::GetInstance()) {
        results->GetResultHeader(&header, error);
    }
    CTOCSmplReplDetails* details = Util::GetCurSmplReplDetail();
    if (details == nullptr) {
        return;
    }
    details->strSmplNm = replicate.row->strSmplID;
    details->nVialNum = replicate.row->nVialNum;
    details->strInstrumentID = CTOCDeviceIniConfigs::GetInstance()->GetInstrumentId();
    details->strResultName = header.strResultName;
}

double SampleVolume(const Replicate& replicate) {
    return sample_volume::RowSampleVolume(*replicate.row, replicate.method, replicate.id);
}

// The result must exist and have its pamMode set, because that picks the list. After a successful
// append the caller's unique_ptr is null, so a caller that still needs the result takes the raw
// pointer beforehand, as the TC calculation does.
void Append(std::unique_ptr<CTOCSmplReplResults>& result) {
    OwnedList<CTOCSmplReplResults>* list = result_support::KindList(Util::GetCurSmplReplDetail(), result->pamMode);
    if (list != nullptr) {
        list->AddTail(result.release());
    }
}

void Outputs(const Replicate& replicate, const CTOCSmplReplResults& result) {
    if (CAnalogDataOutput* output = CAnalogDataOutput::GetInstance()) {
        output->SetReplConc(*replicate.row, result.pamMode, result.dConc);
    }
}

void Relays(const Replicate& replicate, const CTOCSmplReplResults& result, UINT textId) {
    CTOCHardwareResource::HandleRelays(replicate.id, replicate.row, result.pamMode,
                                       static_cast<float>(result.dConc), OUTPUT_ONCE_PER_REPLICATE,
                                       TOCGenUtil::LoadStringW(textId));
}

// Reads the raw file name from the result, so the calculation that fills the result has to come
// first.
void Queue(const Replicate& replicate, int detector, const CTOCSmplReplResults& result) {
    if (replicate.row->smplType != SMPL_TYPE_REAGENT_BLANK) {
        Util::SendRawSignalDataFileToRSX(detector, result.strRawFileName, replicate.row);
    }
}

} // namespace replicate_steps
