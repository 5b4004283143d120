/*
 * Fits the calibration curve of one analysis kind and stores its response factor, R2 and offsets
 * in the calibration. FitCurve copies the replicates that count into the static slot arrays of
 * CTOCStateUtil, has them weighted, and then fits a line with an offset or one through zero,
 * depending on the standards at hand. The arrays hold one curve at a time, so filling, weighting
 * and fitting must run in that order and not mix with another curve. A curve without a usable
 * slope gets neutral figures and a failure note.
 */
#include <cmath>

#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/signal/result_calculator_support.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "shared_types/records/calibration.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/method.h"

namespace {

using Util = CTOCStateUtil;

// The StatusNotes value "Fail-R2".
constexpr int kFailR2 = 9;
// Differences this small against the terms they come from are rounding, not
// a slope: all amounts or all areas equal.
constexpr double kRoundingShare = 1e-12;

// nonzeroStandards includes standards that take part but have not run yet,
// nonzeroStandardsWithSlots just those with data. The gap between the two tells FitCurve that
// standards are still to come.
struct SlotCounts {
    int reagentWaterReplicates = 0;
    int nonzeroStandards = 0;
    int nonzeroStandardsWithSlots = 0; // of them, those with a replicate that counts
};

// The 0.001 pairs with the one in VolumeFactor: a concentration of 1000 becomes 1.0 per
// millilitre, and 500 microlitres become 0.5 millilitres, which together make a mass of 0.5.
double AmountOf(const TOCMthCalibAnaStd& standard, bool solids) {
    return solids ? standard.dMass1 : standard.dConc * 0.001;
}

// Millilitres of the calibrated method's sample (1.0 for solids, whose
// amounts are masses already).
double VolumeFactor(const TOCMthCalibAnaStruct& calib, bool solids) {
    if (solids) {
        return 1.0;
    }
    if (const TOCMethodStruct* method = result_support::OwnerMethod(&calib)) {
        return method->dSmplVolumePerRepl * 0.001;
    }
    // A struct outside the run's methods: the volume its standards ran with.
    for (POSITION position = calib.lstStandards.GetHeadPosition(); position != nullptr;) {
        const TOCMthCalibAnaStd* standard = calib.lstStandards.GetNext(position);
        if (standard != nullptr && standard->dStdVolume > 0.0) {
            return standard->dStdVolume * 0.001;
        }
    }
    // No volume was found: a fit that has a slope then ends in a response factor of 0.
    return 0.0;
}

// Walks the standards by their list position (at most the slots' 16) and,
// for each, its replicates by position (at most 20).
template <class Visit> void ForEachSlotStandard(const TOCMthCalibAnaStruct& calib, Visit visit) {
    // The index moves on for null entries too, just as in FillSlots. Both walks must count alike,
    // or weights land in the slots of another standard.
    int i = 0;
    for (POSITION position = calib.lstStandards.GetHeadPosition(); position != nullptr; ++i) {
        const TOCMthCalibAnaStd* standard = calib.lstStandards.GetNext(position);
        if (standard != nullptr && i < Util::kMaxCalibStandards) {
            visit(i, *standard);
        }
    }
}

// Slots left by an earlier curve are wiped first, since the arrays are static. The flag in
// ms_abCalibSlotCounts tells whether a slot holds a replicate; a zero area cannot, as it may be a
// measured value.
SlotCounts FillSlots(const TOCMthCalibAnaStruct& calib, bool solids) {
    Util::ms_dCalibArea.fill(0.0);
    Util::ms_dCalibAmount.fill(0.0);
    Util::ms_dCalibWeight.fill(1.0);
    Util::ms_abCalibSlotCounts.fill(false);
    SlotCounts counts;
    bool leftOut = false;
    int i = 0;
    for (POSITION position = calib.lstStandards.GetHeadPosition(); position != nullptr; ++i) {
        const TOCMthCalibAnaStd* standard = calib.lstStandards.GetNext(position);
        if (standard == nullptr || !result_support::TakesPart(*standard)) {
            continue;
        }
        counts.nonzeroStandards += standard->nStdNo > 0 ? 1 : 0;
        const double amount = AmountOf(*standard, solids);
        bool counted = false;
        int j = 0;
        for (POSITION at = standard->lstReplicates.GetHeadPosition(); at != nullptr; ++j) {
            const TOCMthCalibAnaStdRepl* replicate = standard->lstReplicates.GetNext(at);
            if (replicate == nullptr || replicate->bOutlierExcluded != 0 || !std::isfinite(replicate->dArea) ||
                !std::isfinite(amount)) {
                continue;
            }
            // What does not fit into the slots is left out of the curve. The loop goes on, so that
            // one log entry after it covers all such replicates.
            if (i >= Util::kMaxCalibStandards || j >= Util::kMaxCalibReplicates) {
                leftOut = true;
                continue;
            }
            // Rows have a fixed length: with 20 replicates per standard, the fourth replicate (j =
            // 3) of the third standard (i = 2) goes to slot 2 x 20 + 3 = 43. A skipped replicate
            // leaves its slot unused and the later ones do not move up.
            const int slot = i * Util::kMaxCalibReplicates + j;
            Util::ms_dCalibArea[slot] = replicate->dArea;
            Util::ms_dCalibAmount[slot] = amount;
            Util::ms_abCalibSlotCounts[slot] = true;
            counts.reagentWaterReplicates += standard->nStdNo == 0 ? 1 : 0;
            counted = true;
        }
        counts.nonzeroStandardsWithSlots += standard->nStdNo > 0 && counted ? 1 : 0;
    }
    if (leftOut) {
        result_support::RunLog(RUNLOG_ERROR, result_text::kCalibSlotsFull);
    }
    return counts;
}

// With a factor of 1.0 and no offset, CalculateConcentration passes the area on as the mass,
// scaled just by the dilution.
void NeutralFigures(TOCMthCalibAnaStruct& calib) {
    calib.dRF = 1.0;
    calib.dR2 = 0.0;
    calib.nOffsetArea = 0;
    calib.dOffsetMass = 0.0;
}

// A curve without a defined slope keeps the neutral figures but is never a
// good calibration.
void NoSlope(TOCMthCalibAnaStruct& calib) {
    NeutralFigures(calib);
    const int kind = Util::KindIndex(calib.amaMode);
    // A kind without an index has no status note to set; the log entry below is written all the
    // same.
    if (kind >= 0) {
        Util::ms_anCalibStatusNotes[kind] = kFailR2;
    }
    result_support::RunLog(RUNLOG_ERROR, result_text::kNoCalibSlope, static_cast<int>(calib.amaMode));
}

// Reagent water replicates or two nonzero standards call for a line with an offset, a single
// nonzero standard for one through zero. With neither, the calibration keeps the figures it had.
void FitCurve(TOCMthCalibAnaStruct* calib, bool solids) {
    if (calib == nullptr) {
        return;
    }
    const SlotCounts counts = FillSlots(*calib, solids);
    const double volumeFactor = VolumeFactor(*calib, solids);
    const bool unweighted = calib->strRegressionType != 0;
    // Each replicate refits the curve: while only the first standard has
    // replicates and the others are still to run, there is one amount and no
    // slope yet, which is no failure of the calibration.
    const bool awaitingStandards = counts.reagentWaterReplicates == 0 && counts.nonzeroStandardsWithSlots == 1 &&
                                   counts.nonzeroStandards > 1;
    // With three standards of which one has run, the counts are 0, 1 and 3, so the figures stay
    // neutral and no failure is noted. Once a second one has a replicate, the 1 becomes 2 and the
    // line is fitted.
    if (awaitingStandards) {
        NeutralFigures(*calib);
    } else if (counts.reagentWaterReplicates > 0 && counts.nonzeroStandards == 0) {
        NoSlope(*calib);
    } else if (counts.reagentWaterReplicates > 0 || counts.nonzeroStandards >= 2) {
        Util::SetCalibCurveWeights(unweighted, calib);
        Util::FitCalibCurveLinear(calib, volumeFactor);
    } else if (counts.nonzeroStandards == 1) {
        Util::SetCalibCurveWeights(unweighted, calib);
        Util::FitCalibCurveThroughZero(calib, volumeFactor);
    }
}

// Falls back to 1.0 when the snapshot, the settings block or a finite value is missing; the
// reagent water then weighs as much as the standard it borrows its mean from.
float ReagentWaterWeightingFactor() {
    CUnnamedActiveConfigHandler* snapshot = CUnnamedActiveConfigHandler::GetInstance();
    CString error;
    const auto* settings = snapshot != nullptr ? dynamic_cast<const CTOCCnfgRWRBSettings*>(
                                                     snapshot->GetUnnamedConfigStruct(UCT_CnfgRWRBSettings, error))
                                               : nullptr;
    return settings != nullptr && std::isfinite(settings->fReagentWaterWeightingFactor)
               ? settings->fReagentWaterWeightingFactor
               : 1.0f;
}

// Returns 0 for a standard without counting replicates; SetCalibCurveWeights tests for that before
// it divides.
double MeanOfCountingSlots(int standard) {
    double sum = 0.0;
    int n = 0;
    for (int j = 0; j < Util::kMaxCalibReplicates; ++j) {
        const int slot = standard * Util::kMaxCalibReplicates + j;
        if (Util::ms_abCalibSlotCounts[slot]) {
            sum += Util::ms_dCalibArea[slot];
            ++n;
        }
    }
    return n > 0 ? sum / n : 0.0;
}

bool IsDifferenceOfRounding(double difference, double left, double right) {
    return std::fabs(difference) <= kRoundingShare * (std::fabs(left) + std::fabs(right));
}

} // namespace

void CTOCStateUtil::CalculateCalibCurve(TOCMthCalibAnaStruct* calib, CTOCActiveSequenceRow*) {
    FitCurve(calib, false);
}

void CTOCStateUtil::CalculateSolidsCalibCurve(TOCMthCalibAnaStruct* calib, CTOCActiveSequenceRow*) {
    FitCurve(calib, true);
}

// Needs the slots that FillSlots has filled. In a weighted fit the replicates of a standard share
// the weight 1 / mean area, so a mean of 2000 gives 0.0005. A mean of 0 gives weight 0, which
// takes the standard out of the sums.
void CTOCStateUtil::SetCalibCurveWeights(int unweighted, TOCMthCalibAnaStruct* calib) {
    if (calib == nullptr) {
        return;
    }
    if (unweighted != 0) {
        for (int slot = 0; slot < kCalibSlots; ++slot) {
            ms_dCalibWeight[slot] = ms_abCalibSlotCounts[slot] ? 1.0 : ms_dCalibWeight[slot];
        }
        return;
    }
    // Reagent water does not use its own mean but that of the standard at list position 1. With a
    // mean of 2000 there and a factor of 0.5, its weight is 1 / 2000 x 0.5 = 0.00025.
    const double secondMean = MeanOfCountingSlots(1);
    const double reagentWaterWeight = secondMean != 0.0 ? 1.0 / secondMean * ReagentWaterWeightingFactor() : 0.0;
    ForEachSlotStandard(*calib, [&](int i, const TOCMthCalibAnaStd& standard) {
        const double mean = MeanOfCountingSlots(i);
        const double weight = standard.nStdNo == 0 ? reagentWaterWeight : mean != 0.0 ? 1.0 / mean : 0.0;
        for (int j = 0; j < kMaxCalibReplicates; ++j) {
            const int slot = i * kMaxCalibReplicates + j;
            if (ms_abCalibSlotCounts[slot]) {
                ms_dCalibWeight[slot] = weight;
            }
        }
    });
}

// Weighted least squares with area = b x amount + a; here x is the area and y the amount. Areas
// 100, 1100 and 2100 at amounts 0, 1 and 2 with weight 1 give d = 6, numerator = 6000, b = 1000
// and a = 100. A volume factor of 0.5 then makes the response factor 0.0005 and the offset mass
// -0.05.
void CTOCStateUtil::FitCalibCurveLinear(TOCMthCalibAnaStruct* calib, double volumeFactor) {
    if (calib == nullptr) {
        return;
    }
    double w = 0.0, sx = 0.0, sy = 0.0, sxy = 0.0, syy = 0.0;
    for (int slot = 0; slot < kCalibSlots; ++slot) {
        if (!ms_abCalibSlotCounts[slot]) {
            continue;
        }
        const double weight = ms_dCalibWeight[slot], x = ms_dCalibArea[slot], y = ms_dCalibAmount[slot];
        w += weight;
        sx += weight * x;
        sy += weight * y;
        sxy += weight * x * y;
        syy += weight * y * y;
    }
    const double d = w * syy - sy * sy;
    const double numerator = w * sxy - sx * sy;
    // Tested before dividing: equal amounts make d vanish and equal areas the numerator, and a
    // remainder of rounding would otherwise pass for a slope. No counting slots, or weights that
    // are all 0, end up here as well.
    const bool noSlope = IsDifferenceOfRounding(d, w * syy, sy * sy) ||
                         IsDifferenceOfRounding(numerator, w * sxy, sx * sy);
    const double b = noSlope ? 0.0 : numerator / d;
    const double a = w != 0.0 ? (sx - b * sy) / w : 0.0;
    const double mean = w != 0.0 ? sx / w : 0.0;
    double residual = 0.0, spread = 0.0;
    for (int slot = 0; slot < kCalibSlots; ++slot) {
        if (ms_abCalibSlotCounts[slot]) {
            const double weight = ms_dCalibWeight[slot], x = ms_dCalibArea[slot], y = ms_dCalibAmount[slot];
            residual += weight * (x - b * y - a) * (x - b * y - a);
            spread += weight * (x - mean) * (x - mean);
        }
    }
    // The slope is area per amount, so its inverse times the millilitres turns area into mass. The
    // 1.0 just avoids a division by zero; the test of b below rejects that case.
    const double rf = b != 0.0 ? volumeFactor / b : 1.0;
    const double r2 = spread != 0.0 ? 1.0 - residual / spread : 0.0;
    // The figures are stored after this test, so the calibration gets either a full set of finite
    // ones or the neutral set.
    if (b == 0.0 || !std::isfinite(rf) || !std::isfinite(a) || !std::isfinite(r2)) {
        NoSlope(*calib);
        return;
    }
    calib->dRF = rf;
    calib->dR2 = r2;
    // Half is added away from zero before the cut, so 99.6 becomes 100 and -2.6 becomes -3. The
    // offset mass below uses the unrounded intercept.
    calib->nOffsetArea = result_support::TruncToInt(a < 0.0 ? a - 0.5 : a + 0.5);
    calib->dOffsetMass = -(rf * a);
}

// The slope c is the plain mean of area / amount over the counting slots, whatever weights they
// hold. Areas 1900 and 2100 at amount 2 give the ratios 950 and 1050, so c = 1000.
void CTOCStateUtil::FitCalibCurveThroughZero(TOCMthCalibAnaStruct* calib, double volumeFactor) {
    if (calib == nullptr) {
        return;
    }
    float ratios = 0.0f, areas = 0.0f;
    int n = 0;
    for (int slot = 0; slot < kCalibSlots; ++slot) {
        if (!ms_abCalibSlotCounts[slot]) {
            continue;
        }
        const float x = static_cast<float>(ms_dCalibArea[slot]), y = static_cast<float>(ms_dCalibAmount[slot]);
        ratios += y != 0.0f ? x / y : 0.0f;
        areas += x;
        ++n;
    }
    const float c = n > 0 ? ratios / static_cast<float>(n) : 0.0f;
    // This is half the mean area: the mean if each replicate had a partner point at the origin.
    // The (x - h) squared plus h squared below adds up the spread of both points.
    const float h = n > 0 ? areas / static_cast<float>(2 * n) : 0.0f;
    float q = 0.0f, t = 0.0f;
    for (int slot = 0; slot < kCalibSlots; ++slot) {
        if (ms_abCalibSlotCounts[slot]) {
            const float x = static_cast<float>(ms_dCalibArea[slot]), y = static_cast<float>(ms_dCalibAmount[slot]);
            q += (x - c * y) * (x - c * y);
            t += (x - h) * (x - h) + h * h;
        }
    }
    const double rf = c != 0.0f ? volumeFactor / c : 1.0;
    // For areas 1900 and 2100 at amount 2, h is 1000, q is 20000 and t is 4020000, so R2 is about
    // 0.995.
    const double r2 = t != 0.0f ? 1.0 - static_cast<double>(q / t) : 0.0;
    if (c == 0.0f || !std::isfinite(rf) || !std::isfinite(r2)) {
        NoSlope(*calib);
        return;
    }
    calib->dRF = rf;
    calib->dR2 = r2;
    calib->nOffsetArea = 0;
    calib->dOffsetMass = -(rf * 0.0);
}
