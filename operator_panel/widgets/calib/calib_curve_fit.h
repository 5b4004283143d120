#pragma once

// What the calibration curve graph plots of a calibration: its standards
// with the areas of their included replicates, in rising X order, and the
// line it fits through them. Any number of standards and replicates.
#include <vector>

class TOCMthCalibAnaStruct;

struct CalibGraphStandard {
    double x = 0;              // concentration, or the mass of a solids method
    bool reagentWater = false; // the standard numbered 0
    std::vector<int> areas;    // counts
};

struct CalibGraphData {
    std::vector<CalibGraphStandard> standards;
    double areaMaximum = 0; // the largest plotted area, 0 without any
};

enum class CalibLineFit { none, weightedLine, throughOrigin };

struct CalibLine {
    CalibLineFit fit = CalibLineFit::none;
    double slope = 0;
    double intercept = 0;
};

// The standards that have an included replicate (neither exclusion flag),
// sorted by X, equal X in record order. Replicates whose area is not a
// finite number, and standards whose X is not, are left out; areas are
// truncated into the 32-bit range.
CalibGraphData LoadCalibGraphStandards(const TOCMthCalibAnaStruct& record, bool solids);

// Which line the standards give.
CalibLineFit ChooseCalibLineFit(const std::vector<CalibGraphStandard>& standards);

// The line of that choice. `uniform` gives every point weight 1.0, else each
// point weighs 1 / its standard's mean area and a reagent-water point
// 1 / the mean of the standard after it in X order, times the factor (a
// mean of 0 weighs 0). A zero denominator leaves that figure 0.
CalibLine FitCalibLine(const std::vector<CalibGraphStandard>& standards, CalibLineFit fit, bool uniform,
                       double reagentWaterFactor);
