/*
 * Folds a finished replicate into the calibration data of the method being run.
 * CalculateCalibDataPerReplicate picks the method, then writes blank means into its calibrations
 * or, for a standard row, puts the working standard of the run parameters in place of the stored
 * one and refits the curve. CalculateCalibStdStatistics instead redoes the statistics of a whole
 * calibration from its stored replicates and then refits. The blank sums and the working standard
 * are shared state that ProcessBufferedSignalData fills, so that call has to come first for the
 * same replicate.
 */
#include <cmath>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/signal/result_calculator_support.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/replicate.h"

namespace {

using result_support::IsSolidsMode;
using result_support::SpreadOf;
using result_support::TruncToInt;

void Mark(int mark) {
    CString text;
    text.Format(_T("[CalculateCalibDataPerReplicate] - %d\n"), mark);
    result_support::Debug(text);
}

// Every calibration of the kind gets the blank mean (included replicates
// over their count, 0 without any).
template <class Field> void SetBlankMean(TOCMethodStruct& method, int primaryAnalysis, double sum, int count,
                                         Field field) {
    // The fields are whole numbers: a sum of 10 over 4 replicates hands 2.5 to TruncToInt. The
    // test of the count also keeps the division from running on 0.
    const int mean = count > 0 ? TruncToInt(sum / count) : 0;
    for (POSITION position = method.lstCalibAna.GetHeadPosition(); position != nullptr;) {
        TOCMthCalibAnaStruct* calib = method.lstCalibAna.GetNext(position);
        if (calib != nullptr && calib->amaMode == primaryAnalysis) {
            calib->*field = mean;
        }
    }
}

// The statistics of a standard over its replicates that the test keeps.
template <class Keep> void StandardStatistics(TOCMthCalibAnaStd& standard, Keep keep) {
    // A NaN or infinite area is left out of the count as well as the sums, so it cannot spoil the
    // figures of the other replicates. Areas 10 and 12 give n = 2, sum = 22 and squares = 244.
    int n = 0;
    double sum = 0.0, squares = 0.0;
    for (POSITION position = standard.lstReplicates.GetHeadPosition(); position != nullptr;) {
        const TOCMthCalibAnaStdRepl* replicate = standard.lstReplicates.GetNext(position);
        if (replicate != nullptr && keep(*replicate) && std::isfinite(replicate->dArea)) {
            ++n;
            sum += replicate->dArea;
            squares += replicate->dArea * replicate->dArea;
        }
    }
    // Several replicates that add up to nothing give no figures.
    const result_support::Spread spread = n > 1 && sum <= 0.0 ? result_support::Spread{} : SpreadOf(n, sum, squares);
    // In a standard just copied from the working one, the first two fields still hold the running
    // sum and the sum of squares from CollectStandardReplicate; real statistics replace them here.
    standard.dAvgArea = spread.mean;
    standard.dStdDev = spread.sd;
    standard.RelStdDev = spread.rsd;
}

// The row just selects the kind of fit: masses for a solids mode, concentrations otherwise and
// also without a row. It is not passed on, as both curve methods ignore that argument.
void FitFor(TOCMthCalibAnaStruct* calib, const CTOCActiveSequenceRow* row) {
    if (row != nullptr && IsSolidsMode(row->anaMode)) {
        CTOCStateUtil::CalculateSolidsCalibCurve(calib, nullptr);
    } else {
        CTOCStateUtil::CalculateCalibCurve(calib, nullptr);
    }
}

// The standard of the row takes the working copy, with the statistics of
// its included replicates so far.
void UpdateStandard(TOCMthCalibAnaStd& standard, TOCMethodStruct& method, const CTOCActiveSequenceRow& row,
                    CTOCSmplReplResults& result, TOCMthCalibAnaStd& working) {
    // The nominal amount is read from the stored standard, so the working copy and the result must
    // take it before the assignment below overwrites that standard.
    const bool solids = IsSolidsMode(row.anaMode);
    if (solids) {
        working.dMass1 = standard.dMass1;
        result.dMass = standard.dMass1;
    } else {
        working.dConc = standard.dConc;
        // Microlitres times concentration: 500 x 1000 x 0.000001 = 0.5. CalculatePerQuantity goes
        // the other way with its factor of 1,000,000.
        result.dMass = method.dSmplVolumePerRepl * standard.dConc * 0.000001;
        result.dConc = standard.dConc;
    }
    working.dStdVolume = method.dSmplVolumePerRepl;
    // The number must survive the swap: the next replicate finds its standard by it, and the fit
    // tells reagent water (0) from the other standards by it.
    working.nStdNo = standard.nStdNo;
    standard.CleanUp();
    standard = working;
    StandardStatistics(standard, [](const TOCMthCalibAnaStdRepl& replicate) {
        return replicate.bOutlierExcluded == 0;
    });
    // One planned replicate has no spread to report.
    if (row.usReps <= 1) {
        standard.dStdDev = 0.0;
        standard.RelStdDev = 0.0;
    }
}

// The caller got its method through the run parameters, so params is known to exist here. The
// first calibration that matches the analysis kind is the one updated, provided the row has the
// expected mode; the loop ends there.
void CalibrateStandard(TOCMethodStruct& method, int analysisMode, int primaryAnalysis,
                       const CTOCActiveSequenceRow& row, CTOCSmplReplResults& result) {
    CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
    TOCMthCalibAnaStd* working = params->GetCalibStdInfo();
    for (POSITION position = method.lstCalibAna.GetHeadPosition(); position != nullptr;) {
        Mark(7);
        TOCMthCalibAnaStruct* calib = method.lstCalibAna.GetNext(position);
        if (calib == nullptr || calib->amaMode != primaryAnalysis || row.anaMode != analysisMode) {
            continue;
        }
        Mark(8);
        calib->nRgntBlank = primaryAnalysis == PRIMARY_TIC ? 0 : TruncToInt(CTOCStateUtil::ms_dReagentBlankArea);
        // Without a working standard the replacement is skipped, but the curve is still refitted
        // from the stored standards.
        for (POSITION at = calib->lstStandards.GetHeadPosition(); at != nullptr && working != nullptr;) {
            TOCMthCalibAnaStd* standard = calib->lstStandards.GetNext(at);
            if (standard != nullptr && standard->nStdNo == row.nStdNo) {
                UpdateStandard(*standard, method, row, result, *working);
            }
        }
        Mark(9);
        // The fit must follow the update, since it reads the areas and amounts that UpdateStandard
        // has just stored.
        FitFor(calib, &row);
        calib->strCalibLabel = CCoreInterface::GetActiveUserID();
        break;
    }
}

} // namespace

// Returns -1 for a missing result, but 0 when the row or the method is missing. A QC blank with a
// state machine uses the method active for that machine; otherwise the current calibration method
// is used.
int CTOCStateUtil::CalculateCalibDataPerReplicate(int analysisMode, int primaryAnalysis, CTOCActiveSequenceRow* row,
                                                  CTOCSmplReplResults* result, int, CStateMachine1* stateMachine) {
    Mark(1);
    CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
    const bool qcBlank = row != nullptr && row->smplType == SMPL_TYPE_QC_BLANK;
    TOCMethodStruct* method = params == nullptr ? nullptr
                              : qcBlank && stateMachine != nullptr
                                  ? params->GetActiveMethodForStateMC(stateMachine->GetStateMachineID())
                                  : params->GetCurrCalibActiveMethod();
    Mark(2);
    Mark(3);
    if (result == nullptr) {
        return -1;
    }
    if (row == nullptr || method == nullptr) {
        Mark(10);
        return 0;
    }
    // A negative index means that the kind has no blank sums; the test of kind below keeps it from
    // indexing the QC blank arrays.
    const int kind = KindIndex(primaryAnalysis);
    if (row->smplType == SMPL_TYPE_REAGENT_BLANK && CTOCHardwareResource::GetOxidationMode() == 2) {
        if (row->anaMode == analysisMode) {
            SetBlankMean(*method, primaryAnalysis, ms_dReagentBlankArea, ms_nReagentBlankCount,
                         &TOCMthCalibAnaStruct::nRgntBlank);
        }
        Mark(4);
    }
    if (qcBlank && kind >= 0) {
        Mark(5);
        SetBlankMean(*method, primaryAnalysis, ms_adQCBlankArea[kind], ms_anQCBlankCount[kind],
                     &TOCMthCalibAnaStruct::nQCBlank);
        Mark(6);
    }
    if (row->smplType == SMPL_TYPE_STANDARD) {
        CalibrateStandard(*method, analysisMode, primaryAnalysis, *row, *result);
    }
    Mark(10);
    return 0;
}

// Unlike the statistics made after a replicate, these also leave out replicates marked bExcluded.
// The standards are all done first, then the curve is refitted once.
void CTOCStateUtil::CalculateCalibStdStatistics(TOCMthCalibAnaStruct* calib, CTOCActiveSequenceRow* row) {
    if (calib == nullptr) {
        return;
    }
    for (POSITION position = calib->lstStandards.GetHeadPosition(); position != nullptr;) {
        TOCMthCalibAnaStd* standard = calib->lstStandards.GetNext(position);
        if (standard != nullptr) {
            StandardStatistics(*standard, [](const TOCMthCalibAnaStdRepl& replicate) {
                return replicate.bExcluded == 0 && replicate.bOutlierExcluded == 0;
            });
        }
    }
    FitFor(calib, row);
}
