/*
 * Rewrites the figures of a calibration record: each standard's mean and deviations, then the
 * response factor, R² and offsets fitted to all of them. ComputeCalibrationStatistics walks the
 * record's lists once, writing the per-standard figures as it goes and copying the included
 * replicates into a table of fixed size. The table must be weighted before it is regressed, since
 * the regression's sums read the weights. Both fits pass over the counting entries twice, first
 * for the line and then for its residuals, and store their results through WriteFigures.
 */
#include "operator_panel/editors/calibration/calib_statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "operator_panel/editors/calibration/calib_fit_tables.h"
#include "operator_panel/shell/rw_weighting.h"
#include "shared_types/records/calibration.h"
#include "shared_types/util/statistics.h"

namespace calib_fit {

namespace {

// Differences this small against the terms they come from are rounding, not
// a slope (every amount or every area the same), as the device takes them.
constexpr double kRoundingShare = 1e-12;

// The limit scales with the terms, so it holds for large and small areas alike. Two zero terms
// also pass, which covers an empty table.
bool IsRounding(double difference, double left, double right) {
    return std::fabs(difference) <= kRoundingShare * (std::fabs(left) + std::fabs(right));
}

double MeanOfCounting(const std::array<Entry, kReplicates>& row) {
    double sum = 0;
    int n = 0;
    for (const Entry& entry : row) {
        if (entry.counts) {
            sum += entry.area;
            ++n;
        }
    }
    return n > 0 ? sum / n : 0.0;
}

template <class Visit> void ForEachCounting(const Tables& tables, Visit visit) {
    for (const auto& row : tables.entries)
        for (const Entry& entry : row)
            if (entry.counts)
                visit(entry);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The clamp comes before the cast because
// converting a double outside int's range is undefined.
int RoundedAwayFromZero(double value) {
    constexpr double kLowest = std::numeric_limits<int>::min(), kHighest = std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(std::clamp(value < 0 ? value - 0.5 : value + 0.5, kLowest, kHighest)));
}

// Figures that are not finite numbers are never stored: the neutral ones.
void WriteFigures(TOCMthCalibAnaStruct& record, double rf, double r2, double intercept) {
    // The intercept carried over to mass: with rf 0.02 and an intercept of 10 counts it is -0.2.
    // It is tested as well, since two finite factors can still overflow.
    const double offsetMass = -(intercept * rf);
    if (!std::isfinite(rf) || !std::isfinite(r2) || !std::isfinite(offsetMass)) {
        rf = 1.0;
        r2 = 0.0;
        intercept = 0.0;
    }
    record.dRF = rf;
    record.dR2 = r2;
    record.nOffsetArea = RoundedAwayFromZero(intercept);
    record.dOffsetMass = std::isfinite(offsetMass) ? offsetMass : 0.0;
}

} // namespace

void ComputeReplicateWeights(int mode, Tables& tables, double reagentWaterFactor) {
    // The count covers the whole list and may exceed the table, so it is capped before indexing.
    const int standards = std::min(tables.standardCount, kStandards);
    if (mode != 0) {
        for (auto& row : tables.entries)
            for (Entry& entry : row)
                if (entry.counts)
                    entry.weight = 1.0;
        return;
    }
    // The reagent water borrows its weight from the first later standard with a positive mean: a
    // mean of 200 and a factor of 0.5 give 0.0025. Without one it stays 1.0.
    double reagentWaterWeight = 1.0;
    if (tables.standardCount > 1) {
        for (int s = 1; s < standards; ++s) {
            const double base = MeanOfCounting(tables.entries[s]);
            if (base > 0) {
                reagentWaterWeight = 1.0 / base * reagentWaterFactor;
                break;
            }
        }
    }
    for (int s = 0; s < standards; ++s) {
        const double base = MeanOfCounting(tables.entries[s]);
        // A standard weighs the inverse of its mean area, 500 counts giving 0.002, so large areas
        // don't dominate the fit. A mean of zero gives weight 0, which takes the standard out of
        // the sums.
        const double weight = tables.numbers[s] == 0 ? reagentWaterWeight : base != 0 ? 1.0 / base : 0.0;
        for (Entry& entry : tables.entries[s])
            if (entry.counts)
                entry.weight = weight;
    }
}

// The slope is the mean of area over amount: areas 90 and 110 at amount 2 give 45 and 55, so d is
// 50 and, at scale 1, the factor 0.02. The sums are kept in single precision; widening them would
// change the last digits.
void FitResponseFactorThroughOrigin(const Tables& tables, TOCMthCalibAnaStruct& record, double scale) {
    float areas = 0, ratios = 0;
    int n = 0;
    ForEachCounting(tables, [&](const Entry& entry) {
        const float x = static_cast<float>(entry.x), area = static_cast<float>(entry.area);
        areas += area;
        ratios += x != 0 ? area / x : 0.0f;
        ++n;
    });
    // Half the mean area, as if each replicate were paired with a point at the origin; the c * c
    // added to the total below is that point's share.
    const float c = n > 0 ? static_cast<float>(areas / (2.0 * n)) : 0.0f;
    const float d = n > 0 ? ratios / static_cast<float>(n) : 0.0f;
    float residual = 0, total = 0;
    ForEachCounting(tables, [&](const Entry& entry) {
        const float x = static_cast<float>(entry.x), area = static_cast<float>(entry.area);
        residual += (area - x * d) * (area - x * d);
        total += (area - c) * (area - c) + c * c;
    });
    const double r2 = total != 0 ? 1.0 - static_cast<double>(residual / total) : 0.0;
    const double rf = d != 0 ? scale / d : 1.0;
    WriteFigures(record, rf, r2, 0.0);
}

void FitWeightedRegression(int mode, const Tables& tables, TOCMthCalibAnaStruct& record, double scale) {
    // Unweighted fits also arrive with mode 0: their weights are all 1.0, which turns the same
    // sums into ordinary least squares.
    if (mode != 0)
        return;
    double s = 0, sx = 0, sy = 0, sxy = 0, sxx = 0;
    ForEachCounting(tables, [&](const Entry& entry) {
        s += entry.weight;
        sx += entry.weight * entry.x;
        sy += entry.weight * entry.area;
        sxy += entry.weight * entry.x * entry.area;
        sxx += entry.weight * entry.x * entry.x;
    });
    // With weights of 1, the points (0, 10) and (2, 110) give d = 4 and numerator = 200, so the
    // slope is 50 and the intercept 10.
    const double d = sxx * s - sx * sx, numerator = sxy * s - sy * sx;
    const bool noSlope = IsRounding(d, sxx * s, sx * sx) || IsRounding(numerator, sxy * s, sy * sx);
    // Without a slope the line is flat at the weighted mean area, and the response factor falls
    // back to 1.0.
    const double slope = noSlope ? 0.0 : numerator / d;
    const double intercept = s != 0 ? (sy - slope * sx) / s : 0.0;
    const double mean = s != 0 ? sy / s : 0.0;
    double residual = 0, total = 0;
    ForEachCounting(tables, [&](const Entry& entry) {
        const double miss = entry.area - entry.x * slope - intercept;
        residual += entry.weight * miss * miss;
        total += entry.weight * (entry.area - mean) * (entry.area - mean);
    });
    const double r2 = total != 0 ? 1.0 - residual / total : 0.0;
    const double rf = slope != 0 ? scale / slope : 1.0;
    WriteFigures(record, rf, r2, intercept);
}

} // namespace calib_fit

int ComputeCalibrationStatistics(double injectionVolumeMicrolitres, TOCMthCalibAnaStruct* record,
                                 int solids) {
    using namespace calib_fit;
    if (record == nullptr)
        return 0;
    Tables tables;
    // Number 0 means reagent water, so slots without a standard must not hold it.
    tables.numbers.fill(-1);
    int reagentWaterReplicates = 0, usableStandards = 0;
    int s = 0;
    // The index also advances past skipped standards and replicates, so table slots follow list
    // positions.
    for (POSITION position = record->lstStandards.GetHeadPosition(); position != nullptr; ++s) {
        TOCMthCalibAnaStd* standard = record->lstStandards.GetNext(position);
        if (standard == nullptr || (standard->nStdNo == 0 && standard->nNoOfRepls == 0))
            continue;
        const double x = solids == 1 ? standard->dMass1 : standard->dConc * 0.001;
        if (s < kStandards)
            tables.numbers[s] = standard->nStdNo;
        double sum = 0, squares = 0;
        int n = 0, r = 0;
        bool tabled = false;
        for (POSITION at = standard->lstReplicates.GetHeadPosition(); at != nullptr; ++r) {
            const TOCMthCalibAnaStdRepl* replicate = standard->lstReplicates.GetNext(at);
            if (replicate == nullptr || replicate->bExcluded != 0 || replicate->bOutlierExcluded != 0 ||
                !std::isfinite(replicate->dArea))
                continue;
            sum += replicate->dArea;
            squares += replicate->dArea * replicate->dArea;
            ++n;
            // Replicates beyond the table still count in the standard's mean and deviations, but
            // not in the fit.
            if (s >= kStandards || r >= kReplicates || !std::isfinite(x))
                continue;
            tables.entries[s][r] = Entry{true, x, replicate->dArea, 1.0};
            tabled = true;
            reagentWaterReplicates += standard->nStdNo == 0 ? 1 : 0;
        }
        double deviation = 0, relative = 0;
        if (ComputeStandardDeviation(squares, sum, n, deviation) != 0 ||
            ComputeRelativeStdDev(squares, sum, n, relative) != 0 || !std::isfinite(deviation) ||
            !std::isfinite(relative)) {
            deviation = relative = 0;
        }
        const double mean = n > 0 ? sum / n : 0.0;
        standard->dAvgArea = std::isfinite(mean) ? mean : 0.0;
        standard->dStdDev = deviation;
        standard->RelStdDev = relative;
        usableStandards += standard->nStdNo > 0 && tabled ? 1 : 0;
    }
    tables.standardCount = s;
    // Microlitres become millilitres, matching the amounts' factor of 0.001: 200 µL gives 0.2, so
    // a slope of 50 yields a factor of 0.004.
    const double scale = solids == 1 ? 1.0 : injectionVolumeMicrolitres * 0.001;
    if (reagentWaterReplicates > 0 && usableStandards == 0) {
        record->dRF = 1.0;
        record->nOffsetArea = 0;
        record->dOffsetMass = 0.0;
    } else if (reagentWaterReplicates > 0 || usableStandards > 0) {
        // A single standard without reagent water cannot fix both slope and intercept, so the
        // origin serves as the second point.
        const bool throughOrigin = reagentWaterReplicates == 0 && usableStandards == 1;
        const int mode = throughOrigin || record->strRegressionType != 0 ? 1 : 0;
        ComputeReplicateWeights(mode, tables, FetchReagentWaterWeightingFactor());
        if (throughOrigin)
            FitResponseFactorThroughOrigin(tables, *record, scale);
        else
            FitWeightedRegression(0, tables, *record, scale);
    }
    return 0;
}
