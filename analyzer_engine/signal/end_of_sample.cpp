/*
 * Turns the sample a state machine has just finished into a results header, drives the analog and
 * relay outputs with its mean concentrations and passes the header on for publication.
 * ProcessEndOfSample gathers the inputs in one Sample that the later steps work on.
 * BuildSampleResult then fills the header, averages blanks, finishes a standard and calculates the
 * details, in that order. The blank sums and the last calculated row are static and shared, so
 * they outlive a single call.
 */
#include "analyzer_engine/signal/end_of_sample.h"

#include "analyzer_engine/bus/analog_data_output.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/run_context/sample_results_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/run_context/wake_up_run.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "local_records/settings/device_ini_configs.h"
#include "shared_types/records/named_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace end_of_sample {

namespace {

constexpr int kPowerUpState = 49;

struct TypeText {
    int type;
    UINT id;
    int number;
};

// The header's sample-type text and QC or check-standard number.
constexpr TypeText kTypeTexts[] = {
    {0, 1656, 0},  {2, 1661, 1},  {3, 1662, 2},   {4, 1663, 3},  {5, 1664, 4},  {6, 2258, 1},
    {7, 2260, 2},  {8, 2261, 3},  {9, 2262, 4},   {10, 2263, 5}, {11, 2264, 6}, {12, 2265, 7},
    {13, 2266, 8}, {14, 2267, 9}, {15, 2259, 10}, {16, 1676, 0}, {17, 2426, 0}, {18, 1665, 0},
    {20, 1677, 0}, {22, 1657, 0}, {23, 1659, 0},  {24, 1660, 0},
};

// Both fields are cleared first, so a type missing from the table leaves an empty text and the
// number 0. Type 7, for example, loads text 2260 and gets number 2.
void SetSampleType(int type, CTOCSmplResultsHeader& header) {
    header.nQCChkStdNo = 0;
    header.strSmplType.Empty();
    // These two are never looked up: their texts are fixed.
    if (type == SMPL_TYPE_CHKSTD11 || type == SMPL_TYPE_CHKSTD12) {
        header.nQCChkStdNo = type == SMPL_TYPE_CHKSTD11 ? 11 : 12;
        header.strSmplType.Format(_T("Check_Standard %d"), header.nQCChkStdNo);
        return;
    }
    // The scan runs on after a match, which is harmless only while each type occurs once in the
    // table; with a duplicate, the later entry would win.
    for (const TypeText& entry : kTypeTexts) {
        if (entry.type == type) {
            header.strSmplType = TOCGenUtil::LoadStringW(entry.id);
            header.nQCChkStdNo = entry.number;
        }
    }
}

// Dereferences sample.method without a check, so the caller must have put noMethod in place of a
// missing method first.
void FillHeader(const Sample& sample, CTOCSmplResultsHeader& header) {
    const CTOCActiveSequenceRow& row = sample.row;
    const TOCMethodStruct& method = *sample.method;
    CTOCDeviceIniConfigs* device = CTOCDeviceIniConfigs::GetInstance();
    header.strInstrumentID = device != nullptr ? device->GetInstrumentId() : CString();
    header.strSmplNm = row.strSmplID;
    header.nRunOrder = row.nSeqRowID;
    header.strResultName = sample.resultName;
    // Both counts are the row's planned replicates; neither is counted from the replicates
    // measured.
    header.nNoOfRepl = row.usReps;
    header.nReplRequested = row.usReps;
    // Has to be set before the calibration date below, which falls back to it.
    header.oleDtsSmpl = COleDateTime::GetCurrentTime();
    header.dSmplVolume = method.dSmplVolumePerRepl;
    const TOCConfigStruct* config = CActiveConfigHandler::GetInstance()->GetActiveConfig();
    header.siSampleIntro = config != nullptr ? config->siActvIntroDevice : header.siSampleIntro;
    header.nVialNum = row.nVialNum;
    header.dDilutionFactor = static_cast<double>(method.sDilutionFactor);
    // An empty customer ID becomes eight zeros and an empty comment a single blank, so neither
    // field goes out empty.
    header.strCustID = row.strCustID.IsEmpty() ? CString(_T("00000000")) : row.strCustID;
    header.strComments = row.strComments.IsEmpty() ? CString(_T(" ")) : row.strComments;
    header.strMethodName = method.strName;
    header.anaMode = method.amActive;
    SetSampleType(row.smplType, header);
    const TOCMthCalibSummary* summary = method.GetLatestMethodSummary();
    header.oleDtsCalib = summary != nullptr ? summary->oleDtsCalib : header.oleDtsSmpl;
    header.strUserID = CCoreInterface::GetActiveUserID();
}

// A blank's sums become the averages of their included replicates; each
// average then stands as the sum of one.
void AverageBlank(double& sum, int& count) {
    // The sum must be divided before the count is overwritten. A sum of 30.0 over 3 becomes 10.0
    // over 1, and a second pass leaves that unchanged; a count of 0 gives 0.0 instead of a
    // division by zero.
    sum = count > 0 ? sum / count : 0.0;
    count = count > 0 ? 1 : 0;
}

void AverageBlanks(int sampleType) {
    if (sampleType == SMPL_TYPE_REAGENT_BLANK) {
        AverageBlank(CTOCStateUtil::ms_dReagentBlankArea, CTOCStateUtil::ms_nReagentBlankCount);
    } else if (sampleType == SMPL_TYPE_QC_BLANK) {
        // The reagent blank has one sum, but a QC blank keeps one for each kind, and each is
        // averaged with its own count.
        for (int kind = 0; kind < CTOCStateUtil::kKindCount; ++kind) {
            AverageBlank(CTOCStateUtil::ms_adQCBlankArea[kind], CTOCStateUtil::ms_anQCBlankCount[kind]);
        }
    }
}

// The standard's final statistics and curve, without the replicates
// excluded meanwhile.
void FinishStandard(Sample& sample) {
    // Kind 0 means the mode has no calibration; the loop condition then fails at once and the
    // method stays as it is.
    const int kind = StandardKindOfMode(sample.row.anaMode);
    for (POSITION position = sample.method->lstCalibAna.GetHeadPosition();
         position != nullptr && kind != 0;) {
        TOCMthCalibAnaStruct* calib = sample.method->lstCalibAna.GetNext(position);
        if (calib != nullptr && calib->amaMode == kind) {
            CTOCStateUtil::CalculateCalibStdStatistics(calib, &sample.row);
            // The change is announced only after a matching analysis was recalculated, and the
            // return limits the work to the first match.
            sample.machine->SetChangeMarker(CStateMachine1::kActiveMethodChanged, true);
            StatusRecord()->UpdateActvMthChangeCnt();
            return;
        }
    }
}

void DriveOutputs(Sample& sample, const std::vector<std::pair<int, double>>& outputs) {
    CAnalogDataOutput* analog = CAnalogDataOutput::GetInstance();
    const CString text = TOCGenUtil::LoadStringW(kOutOfRange);
    // Without an analog output object this does nothing, while the relays are still handled.
    auto analogOut = [&](int kind, double concentration) {
        if (analog != nullptr) {
            analog->SetSmplConc(sample.row, kind, concentration);
        }
    };
    auto relays = [&](int kind, double concentration) {
        CTOCHardwareResource::HandleRelays(sample.id, &sample.row, kind, static_cast<float>(concentration), 1,
                                           text);
    };
    const int mode = sample.row.anaMode;
    // In these modes all analog outputs are set before the first relay is handled. For kinds A and
    // B the order is analog A, analog B, relay A, relay B; the other modes go analog A, relay A,
    // analog B, relay B.
    if (mode == 14 || mode == 15 || mode == 19 || mode == 22) {
        for (const auto& [kind, concentration] : outputs) {
            analogOut(kind, concentration);
        }
        for (const auto& [kind, concentration] : outputs) {
            relays(kind, concentration);
        }
        return;
    }
    for (const auto& [kind, concentration] : outputs) {
        analogOut(kind, concentration);
        relays(kind, concentration);
    }
}

void CalculateKinds(Sample& sample, CTOCSmplResultsHeader& header) {
    const ModeKinds kinds = KindsOfMode(sample.row.anaMode, sample.method->pamAnaMode);
    // All kinds are calculated before any output is chosen, because the outputs take their means
    // from the header's details.
    for (int kind : kinds.calculated) {
        auto* detail = new CTOCSmplResultsDetail();
        detail->Initialize();
        CTOCStateUtil::CalculateSampleStatsForKind(sample.machine, sample.id, kind, sample.row.smplType,
                                                   &header, detail);
    }
    // QC blanks and clean-ups get their statistics, but must not move the analog outputs or
    // relays.
    if (sample.row.smplType == SMPL_TYPE_QC_BLANK || sample.row.smplType == SMPL_TYPE_CLEAN_UP) {
        return;
    }
    // In the table's order of output kinds, each with its detail's mean.
    std::vector<std::pair<int, double>> outputs;
    // A kind without a detail adds no pair, so its output is not driven. The break takes the first
    // matching detail, which keeps one kind from being driven twice.
    for (int kind : kinds.outputs) {
        for (POSITION position = header.lstDetails.GetHeadPosition(); position != nullptr;) {
            const CTOCSmplResultsDetail* detail = header.lstDetails.GetNext(position);
            if (detail != nullptr && detail->pamMode == kind) {
                outputs.emplace_back(kind, detail->dAvgConc);
                break;
            }
        }
    }
    DriveOutputs(sample, outputs);
}

} // namespace

CTOCStatusStruct* StatusRecord() {
    return CLifeLineDataHandler::GetInstance()->GetStatusStruct();
}

void ReleaseMultiplexingLockOf(StateMachineID id) {
    // Comparing the owner first keeps one machine from releasing a lock that another one holds.
    if (RunFlags::sharedStepOwners[RunFlags::kMultiplexing].load() == id) {
        CStateMachineController1::ReleaseMultiplexingLock(id);
    }
}

bool Sample::SuppressReport() const {
    // The id check comes first because the id indexes the array; an id outside the machines counts
    // as not suppressed.
    return RunFlags::IsMachineId(id) && CTOCStateUtil::ms_abSuppressReport[id].load() != 0;
}

// Does more than build: it also changes the shared blank sums and the method's statistics and
// drives the outputs, so a second call would drive them again. The caller owns the returned
// header.
std::unique_ptr<CTOCSmplResultsHeader> BuildSampleResult(Sample& sample) {
    auto header = std::make_unique<CTOCSmplResultsHeader>();
    FillHeader(sample, *header);
    AverageBlanks(sample.row.smplType);
    if (sample.row.smplType == SMPL_TYPE_STANDARD) {
        FinishStandard(sample);
    }
    CalculateKinds(sample, *header);
    return header;
}

} // namespace end_of_sample

CTOCActiveSequenceRow& CTOCStateUtil::LastCalculatedRow() {
    // Created on the first call and shared by all callers; the returned reference gives direct
    // write access to it.
    static CTOCActiveSequenceRow row;
    return row;
}

// Has to run before ProcessEndOfSample, which takes this row as the finished sample's own.
void CTOCStateUtil::SetLastCalculatedRow(const CTOCActiveSequenceRow& row) {
    LastCalculatedRow() = row;
}

void CTOCStateUtil::ProcessEndOfSample(CStateMachine1* stateMachine) {
    using namespace end_of_sample;
    CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
    if (params == nullptr || stateMachine == nullptr) {
        return;
    }
    Sample sample;
    sample.machine = stateMachine;
    sample.id = stateMachine->GetStateMachineID();
    sample.params = params;
    sample.method = params->GetActiveMethodForStateMC(sample.id);
    if (sample.method == nullptr) {
        // Points into this same Sample, so the object must stay where it is: a copy would still
        // point at the original's noMethod.
        sample.method = &sample.noMethod;
    }
    CTOCResultHeader result;
    CString error;
    CSampleResultsHandler::GetInstance()->GetResultHeader(&result, error);
    sample.resultName = result.strResultName;
    // Only reads the pending flag; it is not cleared here.
    if (stateMachine->GetLastStateID() == kPowerUpState || !RunFlags::publicationPending.load()) {
        return;
    }
    // Works on a copy, so a later SetLastCalculatedRow cannot change the sample being completed.
    sample.row = LastCalculatedRow();
    sample.activeRow = stateMachine->GetActiveSeqRow();
    if (sample.activeRow == nullptr) {
        sample.activeRow = &sample.row;
    }
    sample.internal = WakeUpRun::bWakeUpRunActive.load() != 0;
    // The header is complete, and the outputs are driven, before publication starts and takes
    // ownership of it.
    PublishSample(sample, BuildSampleResult(sample));
}
