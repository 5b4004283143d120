// The panel's calibration statistics give the device's figures for the same
// record: the device's fits of a calibration of the run's method against
// the panel's computation on a copy of it.
#include <gtest/gtest.h>

#include <cmath>

#include "analyzer_engine/tests/results_test_support.h"
#include "operator_panel/editors/calibration/calib_statistics.h"
#include "operator_panel/shell/rw_weighting.h"
#include "operator_panel/test_support/calib_records.h"

// The device's RW/RB settings keep their default factor here, as the
// panel's request would fetch it.
float FetchReagentWaterWeightingFactor() {
    return 1.0f;
}

namespace panel_calib_match_test {

using panel_testing::MakeCalibRecord;

class PanelCalibMatchTest : public engine_test::RunContextTest {};

TEST_F(PanelCalibMatchTest, GoldenRecordsGiveTheDevicesFigures) {
    TOCMethodStruct* method = CTOCActiveRunParamsHandler::GetInstance()->GetCurrCalibActiveMethod();
    method->dSmplVolumePerRepl = 500.0;
    // The third number of each case is the regression type. In "-2.6 gives -3" the line through
    // (1000, 97.4) and (2000, 197.4) has slope 0.1 and meets the axis at 97.4 - 100 = -2.6;
    // rounding gives -3 where cutting off would give -2.
    const struct {
        const char* name;
        std::unique_ptr<TOCMthCalibAnaStruct> record;
        int regressionType;
        bool solids;
    } cases[] = {
        {"one standard through the origin", MakeCalibRecord({{1, 1000, {1000, 1100}}}), 0, false},
        {"reagent water weight 0.0005", MakeCalibRecord({{0, 0, {100, 120}}, {1, 2000, {2000, 2000}}}), 0,
         false},
        {"the mean base 100, 100, 400",
         MakeCalibRecord({{0, 0, {20, 30}}, {1, 1000, {100, 100, 400}}, {2, 3000, {900, 980}}}), 0, false},
        {"-2.6 gives -3", MakeCalibRecord({{1, 1000, {97.4}}, {2, 2000, {197.4}}}), 1, false},
        {"unweighted with exclusions",
         MakeCalibRecord({{0, 0, {50, -400}}, {1, 500, {600, 640}}, {2, 1500, {1500, -1, 1580}}}), 1, false},
        {"solids by mass", MakeCalibRecord({{0, 0, {40}}, {1, 0.5, {4000, 4100}}, {2, 1.5, {12000}}}, true),
         0, true},
    };
    for (const auto& test : cases) {
        // The type must be set before the record is copied, so that both sides fit the same way.
        test.record->strRegressionType = test.regressionType;
        TOCMthCalibAnaStruct* device = engine_test::AddCalibration(*method, PRIMARY_TOC);
        *device = *test.record;
        // Copied from the untouched test record rather than from `device`, so no figure computed
        // by the device can leak into the panel's input.
        TOCMthCalibAnaStruct panel(*test.record);
        if (test.solids)
            CTOCStateUtil::CalculateSolidsCalibCurve(device, nullptr);
        else
            CTOCStateUtil::CalculateCalibCurve(device, nullptr);
        ComputeCalibrationStatistics(method->dSmplVolumePerRepl, &panel, test.solids ? 1 : 0);
        // Two untouched records would agree as well; a dRF other than 1.0 shows that a fit took
        // place.
        EXPECT_NE(device->dRF, 1.0) << test.name << ": a fitted curve";
        // The tolerance scales with dRF, because its size differs between cases; the offset area
        // is a whole number and must match exactly.
        EXPECT_NEAR(panel.dRF, device->dRF, std::fabs(device->dRF) * 1e-9) << test.name;
        EXPECT_NEAR(panel.dR2, device->dR2, 1e-9) << test.name;
        EXPECT_EQ(panel.nOffsetArea, device->nOffsetArea) << test.name;
        EXPECT_NEAR(panel.dOffsetMass, device->dOffsetMass, 1e-9) << test.name;
    }
}

} // namespace panel_calib_match_test
