#include <memory>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/signal/result_calculator_steps.h"
#include "analyzer_engine/signal/result_calculator_support.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "local_records/settings/device_ini_configs.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/replicate.h"

namespace {

using namespace replicate_steps;

// The machine's analysis mode whose CO2 result is neither calculated nor kept.
constexpr int kNoCO2ResultMode = 32;

void Trace(LPCTSTR step, bool newLine) {
    CString text = CString(step) + _T(" in CalculateSmplInfoPerReplicateForTC method at CStateEndTC::Run");
    result_support::Debug(newLine ? text + _T("\n") : text);
}

void TraceMachine(LPCTSTR format, int id) {
    CString text;
    text.Format(format, id);
    result_support::Debug(text);
}

// How the TC detection's results are taken, by oxidation mode and row mode.
struct TCChoice {
    int co2Kind = PRIMARY_TC;
    int calibrationMode = 4;
    bool tnb = false;
};

TCChoice ChooseFor(int oxidationMode, int rowMode) {
    TCChoice choice;
    if (oxidationMode == 1) {
        choice.calibrationMode = IsIn(rowMode, {23, 27, 29, 33}) ? rowMode : 10;
        return choice;
    }
    // Combustion, and the solids mode that runs the same detection.
    const bool tc = oxidationMode != 2 || IsIn(rowMode, {4, 12, 15, 19, 23, 27, 29});
    choice.co2Kind = tc ? PRIMARY_TC : PRIMARY_TOC;
    choice.calibrationMode = !tc ? 26 : IsIn(rowMode, {23, 27, 29}) ? rowMode : 4;
    choice.tnb = oxidationMode == 2 && ((rowMode >= 13 && rowMode <= 19) || rowMode == 22);
    return choice;
}

// The share of sample in the liquid a replicate reclaimed from chamber 1
// carries into the furnace (internally sparged NPOC with TNb): the acid of
// the row's first replicate dilutes it there. Its carbon is calibrated by
// standards that go the same way; its nitrogen by standards injected
// straight into the furnace, so the nitrogen found is that of the sample's
// share of the volume, and the nitrogen of the sample's own volume is that
// found over the share. 1 for every other replicate.
double ReclaimedSampleShare(const CStateMachine1& machine, const Replicate& replicate) {
    const bool reclaimed =
        IsIn(machine.GetAnalysisMode(), sm_mode::kCombustionNPOC) && replicate.method.spgType == 0;
    return reclaimed ? CTOCHardwareResource::ms_dChamber1SampleShare.load() : 1.0;
}

void StartSampleOfTC(const Replicate& replicate) {
    const CTOCActiveSequenceRow& row = *replicate.row;
    const int mode = row.anaMode;
    const bool reagentBlank = row.smplType == SMPL_TYPE_REAGENT_BLANK;
    Trace(_T("Before Cleaning up CurrentSampleReplicateDetail during 1st rep "), false);
    if (IsIn(mode, {3, 4, 5, 10, 12, 14, 15, 19, 23, 26, 27, 29, 32, 33}) ||
        (reagentBlank && IsIn(mode, row_mode::kReagentBlankTOC))) {
        EmptyDetails();
        Trace(_T("After Cleaning up CurrentSampleReplicateDetail during 1st rep"), false);
        ClearRawSignalFiles(0);
    }
    if ((mode >= 12 && mode <= 19) || (reagentBlank && (mode == 9 || mode == 25))) {
        ClearRawSignalFiles(1);
    }
    Trace(_T("After Clearing All Raw Signal Data Files"), true);
}

} // namespace

int CTOCStateUtil::CalculateSmplInfoPerReplicateForTC(CStateMachine1* stateMachine) {
    if (stateMachine == nullptr) {
        result_support::Debug(
            _T("SM pointer value is NULL at the begin of CalculateSmplInfoPerReplicateForTC method at CStateEndTC::Run"));
        return -1;
    }
    const int id = stateMachine->GetStateMachineID();
    TraceMachine(_T("SM %d - CalculateSmplInfoPerReplicateForTC BEGINS\n"), id);
    Replicate replicate;
    CString missing = Begin(stateMachine, replicate);
    if (missing.IsEmpty() && replicate.method.strName.IsEmpty()) {
        missing = _T("Invalid method returned from TOCActiveRunParamsHandler");
    }
    if (!missing.IsEmpty()) {
        result_support::Debug(missing +
                              _T(" at the begin of CalculateSmplInfoPerReplicateForTC method at CStateEndTC::Run"));
        return -1;
    }
    CTOCActiveSequenceRow& row = *replicate.row;
    if (replicate.first && row.smplType == SMPL_TYPE_STANDARD) {
        TraceMachine(_T("SM %d - CalculateSmplInfoPerReplicateForTC - Performing Calib Std Info Cleanup\n"), id);
    }
    const TCChoice choice = ChooseFor(CTOCDeviceIniConfigs::GetInstance()->GetOxidationMode(), row.anaMode);
    const bool co2Kept = !(choice.co2Kind == PRIMARY_TOC && stateMachine->GetAnalysisMode() == kNoCO2ResultMode);
    const bool co2Calculated = stateMachine->GetAnalysisMode() != kNoCO2ResultMode;
    auto co2 = std::make_unique<CTOCSmplReplResults>();
    auto tnb = choice.tnb ? std::make_unique<CTOCSmplReplResults>() : nullptr;

    if (StartsSample(replicate)) {
        StartSampleOfTC(replicate);
    }
    // The QC blank sums restart for the kinds this detection adds to.
    StartBlankSums(replicate, {choice.co2Kind});
    if (tnb) {
        StartBlankSums(replicate, {PRIMARY_TNB});
    }
    Trace(_T("Before SetCalculationParams"), true);
    const CalculationParams co2Params = ParamsFor(replicate, choice.co2Kind);
    const CalculationParams tnbParams = tnb ? ParamsFor(replicate, PRIMARY_TNB) : CalculationParams{};
    Trace(_T("Before GetResultHeader"), true);
    Trace(_T("Before GetCurSmplReplDetail()->..."), true);
    FillDetails(replicate);
    const double volume = SampleVolume(replicate);
    Trace(_T("Before ProcessBufferedSignalData"), true);
    if (co2Calculated) {
        ProcessBufferedSignalData(stateMachine, 0, co2.get(), &row, choice.co2Kind, replicate.number,
                                  co2Params.offsetArea, co2Params.responseFactor, co2Params.dilutionFactor, volume);
    } else {
        co2->nReplNum = replicate.number;
        co2->pamMode = static_cast<PrimaryAnalysisMode>(choice.co2Kind);
    }
    if (tnb) {
        // Counted over the share, the mass is that of the sample's volume, as
        // its concentration is.
        const double share = ReclaimedSampleShare(*stateMachine, replicate);
        const float responseFactor =
            share > 0.0 ? static_cast<float>(tnbParams.responseFactor / share) : tnbParams.responseFactor;
        ProcessBufferedSignalData(stateMachine, 1, tnb.get(), &row, PRIMARY_TNB, replicate.number,
                                  tnbParams.offsetArea, responseFactor, tnbParams.dilutionFactor, volume);
    }
    Trace(_T("Before CalculateCalibDataPerReplicate"), true);
    if (co2Calculated) {
        CalculateCalibDataPerReplicate(choice.calibrationMode, choice.co2Kind, &row, co2.get(), replicate.number,
                                       stateMachine);
    }
    CTOCSmplReplResults* co2Result = co2.get();
    CTOCSmplReplResults* tnbResult = tnb.get();
    Trace(_T("Before doing AddTail to CurSmplReplDetail's TC list"), false);
    if (co2Kept) {
        Append(co2);
    }
    if (tnb) {
        Append(tnb);
    }
    Trace(_T("After doing AddTail to CurSmplReplDetail's TC list"), false);
    Trace(_T("Before SetBestFitMethodForSample"), true);
    SetBestFitMethodForSample(choice.co2Kind, &row, co2Result, &replicate.method, stateMachine);
    TraceMachine(_T("SM %d - CalculateSmplInfoPerReplicateForTC - Handling Relays\n"), id);
    Outputs(replicate, *co2Result);
    Trace(_T("After AnalogDataOutput->SetReplConc"), false);
    Relays(replicate, *co2Result, result_text::kTCOutOfRange);
    if (tnbResult != nullptr) {
        Outputs(replicate, *tnbResult);
        Relays(replicate, *tnbResult, result_text::kTNbOutOfRange);
    }
    Trace(_T("After HandleRelays"), false);
    Trace(_T("Before SendRawSignalDataFileToRSX -> RSD_CO2"), true);
    if (co2Calculated) {
        Queue(replicate, 0, *co2Result);
    }
    Trace(_T("After SendRawSignalDataFileToRSX"), false);
    result_support::EmptySignalBuffer(0);
    if (tnbResult != nullptr) {
        Queue(replicate, 1, *tnbResult);
        result_support::EmptySignalBuffer(1);
    }
    Trace(_T("After InitializeSignalBuffer"), false);
    return 0;
}
