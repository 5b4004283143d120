/*
 * Turns a method's calibration record into the numbers a result is calculated with, and moves a
 * sample to one of its two alternate methods when its first replicate lies outside the calibrated
 * range. Both jobs pick a calibration entry by analysis mode. A switch overwrites the caller's
 * method and row in place, so later calculations on the same objects use the alternate. The
 * outcome is kept in the shared atomics of CTOCStateUtil: nAltMethodState is 0 until a sample is
 * judged out of range, then 1 or 2 for the alternate chosen, or 3 when none fits. Any value but 0
 * blocks a further search.
 */
#include <algorithm>
#include <optional>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/signal/result_calculator_support.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "local_records/records/method_service.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/replicate.h"

namespace {

using result_support::IsCheckStandard;
using result_support::IsQCStandard;

// The instrument counter of a switch to an alternate method.
constexpr int kAltMethodCounter = 13;

// The first entry of the mode wins and later ones of the same mode are ignored. The pointer leads
// into the method's own list, so it must not be used after SwitchTo has replaced the method.
TOCMthCalibAnaStruct* FirstCalibOf(const TOCMethodStruct& method, int primaryAnalysis) {
    for (POSITION position = method.lstCalibAna.GetHeadPosition(); position != nullptr;) {
        TOCMthCalibAnaStruct* calib = method.lstCalibAna.GetNext(position);
        if (calib != nullptr && calib->amaMode == primaryAnalysis) {
            return calib;
        }
    }
    return nullptr;
}

// The method rule of the dilution factor: the pre-processing dilution of
// every row but the QC and check standards, when it is on.
short MethodDilution(const TOCMethodStruct& method, int sampleType) {
    if (method.bPreProcSmplDilution != 1 || IsQCStandard(sampleType) || IsCheckStandard(sampleType)) {
        return 1;
    }
    return static_cast<short>(method.usPreProcDF);
}

// For a sample row the row's own entries come before the method: the additional dilution factor
// first, then the manual one. Rows of other types go straight to the method rule.
short DilutionFor(const TOCMethodStruct& method, const CTOCActiveSequenceRow& row) {
    if (row.smplType == SMPL_TYPE_SAMPLE) {
        int factor = 0;
        if (row.GetSampleAditionalDilutionFactor(factor) || row.GetSampleManualDilutionFactor(factor)) {
            return static_cast<short>(factor);
        }
        float volume = 0.0f;
        // Only the presence of an actual volume counts, not its value: such a row gets factor 1
        // even when the method's pre-processing dilution is on.
        if (row.GetActualSmplVolume(volume)) {
            return 1;
        }
    }
    return MethodDilution(method, row.smplType);
}

// The mean area of the first reagent-water standard; 0 without one.
int ReagentWaterMeanArea(const TOCMthCalibAnaStruct& calib) {
    for (POSITION position = calib.lstStandards.GetHeadPosition(); position != nullptr;) {
        const TOCMthCalibAnaStd* standard = calib.lstStandards.GetNext(position);
        if (standard != nullptr && standard->nStdNo == 0) {
            return result_support::TruncToInt(standard->dAvgArea);
        }
    }
    return 0;
}

// The QC test comes first, so a type that met both tests would take the QC blank. Only check
// standards can use the reagent-water area.
int OffsetFor(const TOCMthCalibAnaStruct& calib, int sampleType) {
    if (IsQCStandard(sampleType)) {
        return calib.nQCBlank;
    }
    if (IsCheckStandard(sampleType)) {
        return calib.strSubtractionOption == 1 ? calib.nOffsetArea : ReagentWaterMeanArea(calib);
    }
    // The method record keeps no offset-for-all switch: its value is always
    // that of a new method, off.
    return calib.strSampleType == 1 ? calib.nOffsetArea : calib.nRgntBlank;
}

bool HasIncludedReplicate(const TOCMthCalibAnaStd& standard) {
    for (POSITION position = standard.lstReplicates.GetHeadPosition(); position != nullptr;) {
        const TOCMthCalibAnaStdRepl* replicate = standard.lstReplicates.GetNext(position);
        if (replicate != nullptr && replicate->bExcluded == 0) {
            return true;
        }
    }
    return false;
}

// Both ends are inclusive and stay unset until a value arrives, so an empty range holds nothing.
// Adding 5, 1 and 10 gives 1 to 10: 10 is held, 10.1 is not. A single standard of 5 holds exactly
// 5.
struct Range {
    std::optional<double> lowest;
    std::optional<double> highest;

    void Add(double value) {
        lowest = lowest ? std::min(*lowest, value) : value;
        highest = highest ? std::max(*highest, value) : value;
    }
    bool Holds(double value) const { return lowest && highest && value >= *lowest && value <= *highest; }
};

// The concentrations the standards cover. The sample's own method counts a
// taking-part reagent-water standard as the range's zero end; the alternate
// methods count only standards with an included replicate.
Range RangeOf(const TOCMthCalibAnaStruct& calib, bool reagentWaterIsZero) {
    Range range;
    for (POSITION position = calib.lstStandards.GetHeadPosition(); position != nullptr;) {
        const TOCMthCalibAnaStd* standard = calib.lstStandards.GetNext(position);
        if (standard == nullptr || !result_support::TakesPart(*standard)) {
            continue;
        }
        if (reagentWaterIsZero && standard->nStdNo == 0) {
            range.lowest = 0.0;
            // An upper end already found is kept, and 0 is used only when there is none, so the
            // order of the standards does not matter. Reagent water with standards of 5 and 10
            // gives 0 to 10 either way.
            range.highest = range.highest ? range.highest : 0.0;
            continue;
        }
        // With the zero rule on, standard 0 was dealt with above and needs no included replicate.
        // With it off, standard 0 counts like any other, by its own concentration.
        if ((standard->nStdNo > 0 || !reagentWaterIsZero) && HasIncludedReplicate(*standard)) {
            range.Add(standard->dConc);
        }
    }
    return range;
}

// Loads the named alternate method: false for an empty name or a method
// that cannot be read.
bool LoadAlternate(const CString& name, TOCMethodStruct& method) {
    CMethodService* service = CMethodService::GetInstance();
    CString error;
    return !name.IsEmpty() && service != nullptr && service->FindMethodByName(name, &method, error) >= 0;
}

// State 3 records that the search failed, and being nonzero it keeps SetBestFitMethodForSample
// from searching again.
void NoUsableAlternate() {
    CTOCStateUtil::nAltMethodState.store(3);
    CTOCStateUtil::nAltMethodPendingSM.store(0);
    CTOCStateUtil::nAltMethodSM.store(0);
}

// Makes the alternate the current method of this state machine. The caller's method object is
// overwritten, not re-pointed, so everything that holds it sees the alternate.
void SwitchTo(int state, const TOCMethodStruct& alternate, TOCMethodStruct& method, CTOCActiveSequenceRow& row,
              StateMachineID id) {
    method.CleanUp(OXIDATION_MODE_WET_CHEMISTRY);
    method = alternate;
    CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
    CString error;
    params->SetCurrActiveMethod(alternate.strName, id, error);
    params->SetCurrMthNm(alternate.strName);
    params->SetActiveMethodForStateMc(alternate.strName, id, error);
    row.bCalibStart = 1;
    row.nSeqRowID = 0;
    // The sample begins again under the new method: its replicate number goes from 1, the only
    // value that leads here, back to 0.
    params->SetCurrReplById(id, 0);
    // The state is stored before the pending flag, so a thread that sees the flag also finds which
    // alternate was chosen.
    CTOCStateUtil::nAltMethodState.store(state);
    CTOCStateUtil::bAltMethodSwitchPending.store(1);
    CTOCStateUtil::nAltMethodPendingSM.store(0);
    result_support::RunLog(RUNLOG_INFO, result_text::kSwitchingMethod, row.strSmplID, alternate.strName);
    CCoreInterface::IncrementCounter(kAltMethodCounter, CString());
}

} // namespace

// Returns 0 also when the method has no calibration for the analysis. The three outputs are then
// left untouched, so the caller must give them usable values beforehand.
int CTOCStateUtil::SetCalculationParams(TOCMethodStruct* method, CTOCActiveSequenceRow* row, int primaryAnalysis,
                                        float& responseFactor, short& dilutionFactor, int& offsetArea) {
    if (method == nullptr) {
        return -1;
    }
    if (row == nullptr) {
        return -2;
    }
    // A method marked for all modes lends the calibration of its own pamAnaMode to every analysis
    // except TNb, which is looked up under its own mode.
    const int kind = method->bUseForAllModes == 1 && primaryAnalysis != PRIMARY_TNB ? method->pamAnaMode
                                                                                     : primaryAnalysis;
    const TOCMthCalibAnaStruct* calib = FirstCalibOf(*method, kind);
    if (calib == nullptr) {
        return 0;
    }
    responseFactor = static_cast<float>(calib->dRF);
    dilutionFactor = DilutionFor(*method, *row);
    offsetArea = OffsetFor(*calib, row->smplType);
    return 0;
}

// -1 means outside the range and also that the range cannot be judged, so an alternate without a
// calibration for this analysis is passed over like one that does not fit.
int CTOCStateUtil::IsInCalibratedRange(const TOCMethodStruct* method, int primaryAnalysis,
                                       const CTOCSmplReplResults* result) {
    const TOCMthCalibAnaStruct* calib = method != nullptr ? FirstCalibOf(*method, primaryAnalysis) : nullptr;
    if (calib == nullptr || result == nullptr) {
        return -1;
    }
    return RangeOf(*calib, false).Holds(result->dConc) ? 0 : -1;
}

// -1 means the rule does not apply to this call and 0 that it was applied. Whether a switch took
// place is read from nAltMethodState, not from the result.
int CTOCStateUtil::SetBestFitMethodForSample(int primaryAnalysis, CTOCActiveSequenceRow* row,
                                             CTOCSmplReplResults* result, TOCMethodStruct* method,
                                             CStateMachine1* stateMachine) {
    CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
    if (row == nullptr || result == nullptr || method == nullptr || stateMachine == nullptr || params == nullptr ||
        row->smplType != SMPL_TYPE_SAMPLE || nAltMethodState.load() != 0) {
        return -1;
    }
    const StateMachineID id = stateMachine->GetStateMachineID();
    // Only the first replicate decides.
    if (params->GetCurrReplById(id) != 1) {
        return -1;
    }
    const TOCMthCalibAnaStruct* calib = FirstCalibOf(*method, primaryAnalysis);
    // A result of another analysis than the method's own mode leaves the method and the shared
    // state alone.
    if (primaryAnalysis != method->pamAnaMode || calib == nullptr) {
        return 0;
    }
    if (RangeOf(*calib, true).Holds(result->dConc)) {
        nAltMethodPendingSM.store(0);
        return 0;
    }
    // The state counts along with the names. For a result of 40 with an own range of 0 to 10 and
    // alternates covering 10 to 30 and 25 to 100, the first is passed over, the state becomes 2
    // and the second is installed.
    int state = 1;
    for (const CString& name : {row->strAltMthNm1, row->strAltMthNm2}) {
        TOCMethodStruct alternate;
        // An empty or unreadable name ends the search, so the second name is tried only after a
        // first method that loaded but did not fit.
        if (!LoadAlternate(name, alternate)) {
            break;
        }
        if (IsInCalibratedRange(&alternate, primaryAnalysis, result) == 0) {
            SwitchTo(state, alternate, *method, *row, id);
            return 0;
        }
        ++state;
    }
    NoUsableAlternate();
    return 0;
}
