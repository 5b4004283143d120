/*
 * Turns a calibration record into plottable points and fits a straight line through them.
 * LoadCalibGraphStandards filters and sorts the standards, ChooseCalibLineFit picks the kind of
 * line from how many there are, and FitCalibLine computes slope and intercept. The fit relies on
 * the loader's rising X order, and on each standard having at least one area.
 */
#include "operator_panel/widgets/calib/calib_curve_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "shared_types/records/calibration.h"

namespace calib_curve_points {

// Clamps before the cast, since converting a double outside the int range is undefined: 3e9 gives
// 2147483647 and -3.7 gives -3. NaN would pass through the clamp, so callers must filter it out
// first.
int TruncatedArea(double area) {
    constexpr double kLowest = std::numeric_limits<int>::min(), kHighest = std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(std::clamp(area, kLowest, kHighest)));
}

double MeanArea(const CalibGraphStandard& standard) {
    if (standard.areas.empty())
        return 0;
    double sum = 0;
    for (const int area : standard.areas)
        sum += area;
    return sum / static_cast<double>(standard.areas.size());
}

double InverseOrZero(double value) {
    return value != 0 ? 1.0 / value : 0.0;
}

} // namespace calib_curve_points

using namespace calib_curve_points;

CalibGraphData LoadCalibGraphStandards(const TOCMthCalibAnaStruct& record, bool solids) {
    CalibGraphData data;
    for (POSITION position = record.lstStandards.GetHeadPosition(); position != nullptr;) {
        const TOCMthCalibAnaStd* standard = record.lstStandards.GetNext(position);
        if (standard == nullptr)
            continue;
        CalibGraphStandard shown;
        // A concentration is rounded to float precision before it is widened again, while a mass
        // keeps its full double. The finite check below therefore tests the rounded value.
        shown.x = solids ? standard->dMass1 : static_cast<double>(static_cast<float>(standard->dConc));
        shown.reagentWater = standard->nStdNo == 0;
        if (!std::isfinite(shown.x))
            continue;
        for (POSITION at = standard->lstReplicates.GetHeadPosition(); at != nullptr;) {
            const TOCMthCalibAnaStdRepl* replicate = standard->lstReplicates.GetNext(at);
            if (replicate == nullptr || replicate->bExcluded != 0 || replicate->bOutlierExcluded != 0 ||
                !std::isfinite(replicate->dArea))
                continue;
            const int area = TruncatedArea(replicate->dArea);
            data.areaMaximum = std::max(data.areaMaximum, static_cast<double>(area));
            shown.areas.push_back(area);
        }
        if (!shown.areas.empty())
            data.standards.push_back(std::move(shown));
    }
    std::stable_sort(data.standards.begin(), data.standards.end(),
                     [](const CalibGraphStandard& a, const CalibGraphStandard& b) { return a.x < b.x; });
    return data;
}

// Reagent water alone gives no line, and one other standard alone gives a line through the origin.
// One other with reagent water, or two or more others, give the weighted line.
CalibLineFit ChooseCalibLineFit(const std::vector<CalibGraphStandard>& standards) {
    const auto others =
        std::count_if(standards.begin(), standards.end(),
                      [](const CalibGraphStandard& standard) { return !standard.reagentWater; });
    const bool reagentWater = static_cast<std::size_t>(others) != standards.size();
    if (others == 0)
        return CalibLineFit::none;
    if (!reagentWater && others == 1)
        return CalibLineFit::throughOrigin;
    return CalibLineFit::weightedLine;
}

CalibLine FitCalibLine(const std::vector<CalibGraphStandard>& standards, CalibLineFit fit, bool uniform,
                       double reagentWaterFactor) {
    CalibLine line;
    line.fit = fit;
    if (fit == CalibLineFit::throughOrigin) {
        double ratios = 0;
        std::size_t count = 0;
        for (const CalibGraphStandard& standard : standards) {
            for (const int area : standard.areas) {
                // The slope is the mean of area / X over all replicates: X 2 with areas 100 and
                // 110 gives (50 + 55) / 2 = 52.5. A replicate at X 0 adds nothing but still counts
                // in the divisor.
                ratios += standard.x != 0 ? area / standard.x : 0.0;
                ++count;
            }
        }
        line.slope = count > 0 ? ratios / static_cast<double>(count) : 0.0;
        return line;
    }
    if (fit != CalibLineFit::weightedLine)
        return line;
    // The reagent water weighs as the lowest standard above it.
    const double nextMean = standards.size() > 1 ? MeanArea(standards[1]) : 0.0;
    double s = 0, sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (const CalibGraphStandard& standard : standards) {
        // Larger areas weigh less. With a next mean of 200 and a factor of 0.5, a reagent-water
        // point weighs 0.005 * 0.5 = 0.0025. The next mean is taken from index 1, so the reagent
        // water is expected first.
        const double weight = uniform                 ? 1.0
                              : standard.reagentWater ? InverseOrZero(nextMean) * reagentWaterFactor
                                                      : InverseOrZero(MeanArea(standard));
        for (const int area : standard.areas) {
            s += weight;
            sx += weight * standard.x;
            sy += weight * area;
            sxy += weight * standard.x * area;
            sxx += weight * standard.x * standard.x;
        }
    }
    // Weighted least squares. With uniform weights, the points (0, 10), (2, 50) and (2, 54) give s
    // 3, sx 4, sy 114, sxy 208, sxx 8, so d is 8, the slope 168 / 8 = 21 and the intercept (114 -
    // 84) / 3 = 10. Two points both at X 2 make d 0: the slope stays 0 and the intercept becomes
    // their mean area.
    const double d = sxx * s - sx * sx;
    if (d != 0)
        line.slope = (sxy * s - sy * sx) / d;
    if (s != 0)
        line.intercept = (sy - line.slope * sx) / s;
    return line;
}
