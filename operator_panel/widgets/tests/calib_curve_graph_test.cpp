// The calibration curve graph: which standards and areas it plots and in
// what order, the line it fits through them, and its picture.
#include "operator_panel/test_support/calib_records.h"
#include "operator_panel/widgets/calib/calib_curve_graph.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screen.h"
#include "widgets_test_support.h"

#include <QImage>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace calib_curve_graph_test {

using panel_testing::MakeCalibRecord;

const ui_testing::GoldenFolder kGoldens(WIDGETS_GOLDEN_DIR);

std::vector<double> Xs(const CalibGraphData& data) {
    std::vector<double> xs;
    for (const CalibGraphStandard& standard : data.standards)
        xs.push_back(standard.x);
    return xs;
}

// A row given to MakeCalibRecord reads as standard number, X and areas. Number 0 is the reagent
// water, and a negative area is an excluded replicate.
TEST(CalibCurvePoints, StandardsInRisingOrderWithTheirIncludedAreas) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        std::unique_ptr<TOCMthCalibAnaStruct> record;
        std::vector<double> xs;
        // Left empty when only the replicate count of the last standard is to be checked.
        std::vector<std::vector<int>> areas;
        double areaMaximum;
    } cases[] = {
        {"out of order, equal X in record order",
         MakeCalibRecord({{3, 5.0, {5000}}, {1, 1.0, {1000}}, {2, 1.0, {1100}}, {0, 0.0, {20, 30}}}),
         {0.0, 1.0, 1.0, 5.0},
         {{20, 30}, {1000}, {1100}, {5000}},
         5000},
        {"excluded replicates and an all-excluded standard",
         MakeCalibRecord({{1, 2.0, {2000, -9000, 2100}}, {2, 4.0, {-4000, -4100}}}),
         {2.0},
         {{2000, 2100}},
         2100},
        {"areas truncated, past 32 bits clamped, not-a-number left out",
         MakeCalibRecord({{1, 1.0, {999.9, 1e12, nan}}, {2, nan, {500}}}),
         {1.0},
         {{999, 2147483647}},
         2147483647},
        {"more than 16 standards of more than 20 replicates",
         MakeCalibRecord(
             {{1, 1, {1}},
              {2, 2, {1}},
              {3, 3, {1}},
              {4, 4, {1}},
              {5, 5, {1}},
              {6, 6, {1}},
              {7, 7, {1}},
              {8, 8, {1}},
              {9, 9, {1}},
              {10, 10, {1}},
              {11, 11, {1}},
              {12, 12, {1}},
              {13, 13, {1}},
              {14, 14, {1}},
              {15, 15, {1}},
              {16, 16, {1}},
              {17, 17, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}}}),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
         {},
         22},
    };
    // In the first case the X values 5, 1, 1, 0 come out as 0, 1, 1, 5, and area 1000 stays ahead
    // of 1100 because its standard comes first in the record. In the second, standard 2 has only
    // excluded areas and disappears, and -9000 does not affect the maximum of 2100. In the third,
    // 999.9 becomes 999, 1e12 becomes 2147483647, and the standard whose X is not a number is left
    // out.
    for (const auto& test : cases) {
        const CalibGraphData data = LoadCalibGraphStandards(*test.record, false);
        EXPECT_EQ(Xs(data), test.xs) << test.name;
        if (!test.areas.empty()) {
            std::vector<std::vector<int>> areas;
            for (const CalibGraphStandard& standard : data.standards)
                areas.push_back(standard.areas);
            EXPECT_EQ(areas, test.areas) << test.name;
        } else {
            // All 22 replicates of the seventeenth standard must survive, so neither 16 standards
            // nor 20 replicates is a limit.
            EXPECT_EQ(data.standards.back().areas.size(), 22u) << test.name;
        }
        EXPECT_EQ(data.areaMaximum, test.areaMaximum) << test.name;
    }
    // The record of the first case: the reagent water is flagged.
    const auto record = MakeCalibRecord({{1, 1.0, {1000}}, {0, 0.0, {20}}});
    // The reagent water is second in the record but first in the result, because its X of 0 sorts
    // before 1.
    EXPECT_TRUE(LoadCalibGraphStandards(*record, false).standards.front().reagentWater);
    // Solids plot masses.
    const auto solids = MakeCalibRecord({{1, 0.25, {800}}}, true);
    EXPECT_EQ(Xs(LoadCalibGraphStandards(*solids, true)), (std::vector<double>{0.25}));
}

TEST(CalibCurveLine, TheFitChosenAndItsFigures) {
    // Expected lines worked out by hand: the points (0, 100), (1, 1000) and
    // (2, 2000), each twice.
    const auto three = MakeCalibRecord({{0, 0, {100, 100}}, {1, 1, {1000, 1000}}, {2, 2, {2000, 2000}}});
    // The ratios are 1000 / 2 = 500 and 1100 / 2 = 550, whose mean is the expected slope of 525.
    const auto single = MakeCalibRecord({{1, 2, {1000, 1100}}});
    const auto reagentWater = MakeCalibRecord({{0, 0, {100, 120}}});
    // Area / X would divide by zero here, so the expected slope is 0.
    const auto zeroX = MakeCalibRecord({{1, 0, {100}}});
    // With no spread in X a slope cannot be worked out; the expected line is flat at the mean
    // area, (100 + 200) / 2 = 150.
    const auto sameX = MakeCalibRecord({{1, 3, {100}}, {2, 3, {200}}});
    // The weighted case, by hand: each point at X 1 weighs 1 / 1000, each at X 2 weighs 1 / 2000,
    // and the reagent water borrows 1 / 1000 from X 1. With two points each, the weights sum to
    // 0.005, weight times X to 0.004, and weight times area to 0.2 + 2 + 2 = 4.2. The slope is
    // 0.0132 / 0.000014, about 942.86, and the intercept about 85.71.
    const struct {
        const char* name;
        // Borrowed from the unique_ptrs above, which must outlive this table.
        const TOCMthCalibAnaStruct* record;
        bool uniform;
        // Scales the weight of the reagent water in the weighted fit; at 0 it no longer pulls on
        // the line.
        double factor;
        CalibLineFit fit;
        double slope, intercept;
    } cases[] = {
        {"unweighted line", three.get(), true, 1.0, CalibLineFit::weightedLine, 950.0,
         1033.0 + 1.0 / 3 - 950.0},
        {"weighted: 1 / mean area, the reagent water as the next standard", three.get(), false, 1.0,
         CalibLineFit::weightedLine, 0.0132 / 0.000014, (4.2 - 0.0132 / 0.000014 * 0.004) / 0.005},
        {"the weighting factor scales the reagent water", three.get(), false, 0.0, CalibLineFit::weightedLine,
         // Without the reagent water: through (1, 1000) and (2, 2000).
         1000.0, 0.0},
        {"one standard: through the origin, mean of area / X", single.get(), false, 1.0,
         CalibLineFit::throughOrigin, 525.0, 0.0},
        {"reagent water alone: no line", reagentWater.get(), false, 1.0, CalibLineFit::none, 0.0, 0.0},
        {"one standard at X 0: a flat line, no division", zeroX.get(), false, 1.0,
         CalibLineFit::throughOrigin, 0.0, 0.0},
        {"two standards at one X: no slope", sameX.get(), true, 1.0, CalibLineFit::weightedLine, 0.0, 150.0},
    };
    for (const auto& test : cases) {
        const CalibGraphData data = LoadCalibGraphStandards(*test.record, false);
        // The kind of line is chosen from the standards alone; the weighting enters only in the
        // fit that follows.
        const CalibLineFit fit = ChooseCalibLineFit(data.standards);
        EXPECT_EQ(fit, test.fit) << test.name;
        const CalibLine line = FitCalibLine(data.standards, fit, test.uniform, test.factor);
        EXPECT_NEAR(line.slope, test.slope, 1e-6) << test.name;
        EXPECT_NEAR(line.intercept, test.intercept, 1e-6) << test.name;
    }
}

// Fixes the display units before each test and resets them afterwards, so that the golden pictures
// do not depend on which test ran before.
class CalibCurveGraphTest : public widgets_test::OwnerWindowTest {
protected:
    void SetUp() override {
        widgets_test::OwnerWindowTest::SetUp();
        SetDisplayUnits(FALSE, FALSE);
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, while the base fixture is still up.
        ResetDisplayUnits();
        widgets_test::OwnerWindowTest::TearDown();
    }
    // The graph as painted after its last change: the paint that the change
    // asked for is over once the GUI thread has taken its turns.
    static QImage Picture(CCalibCurveGraph& graph) {
        graph.UpdateWindow();
        ui_testing::PumpTurns();
        return GrabWindow(graph);
    }
    // Counts exact matches only, so a pixel blended with its surroundings does not count. A
    // COLORREF has red in its low byte: 0x0000FF is red and 0xFF0000 is blue.
    static int Count(const QImage& picture, COLORREF colour) {
        int count = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                count += picture.pixel(x, y) == ui_testing::PixelOf(colour) ? 1 : 0;
        return count;
    }
};

TEST_F(CalibCurveGraphTest, PlotsPointsLineAndFigures) {
    // The standards are deliberately out of order, and -2600 is an excluded replicate that would
    // raise the area maximum if it were counted.
    auto record =
        MakeCalibRecord({{2, 2000.0, {2000, 2050, -2600}}, {0, 0.0, {110, 90}}, {1, 1000.0, {1000, 1020}}});
    record->dRF = 0.00105;
    record->dR2 = 0.9987;
    record->nOffsetArea = 88;
    record->dOffsetMass = -0.0921;
    record->nRgntBlank = 96;
    record->nQCBlank = 101;
    record->strRegressionType = 1;
    // The settings' default factor; the graph asks for it for a weighted fit.
    int asked = 0;
    // The lambda holds a reference to asked, which is declared first and so outlives the graph.
    CCalibCurveGraph graph([&asked] {
        ++asked;
        return 1.0f;
    });
    // An assertion rather than an expectation, since nothing below makes sense without a window.
    ASSERT_TRUE(graph.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 440, 300), &m_owner, 0));
    graph.SetCalibData(500.0f, record.get());
    EXPECT_EQ(graph.GetXMaximum(), 2000.0);
    // 2050 + 500 = 2550, the 500 being the first argument of SetCalibData.
    EXPECT_EQ(graph.GetAreaMaximum(), 2550.0) << "the largest included area + 500";
    EXPECT_EQ(graph.GetLine().fit, CalibLineFit::weightedLine);
    EXPECT_EQ(asked, 1);
    const QImage picture = Picture(graph);
    kGoldens.ExpectPng("calib_curve_graph.png", picture);
    // The counts here are loose lower bounds; the golden picture checks the exact drawing.
    EXPECT_GT(Count(picture, 0x0000FF), 10) << "the red points";
    EXPECT_GT(Count(picture, 0xFF0000), 100) << "the blue line";

    graph.ClearGraph();
    const QImage cleared = Picture(graph);
    EXPECT_EQ(Count(cleared, 0x0000FF), 0);
    EXPECT_EQ(Count(cleared, 0xFF0000), 0);
    // A cleared graph falls back to 1 on both axes, so neither range is zero.
    EXPECT_EQ(graph.GetXMaximum(), 1.0);
    EXPECT_EQ(graph.GetAreaMaximum(), 1.0);
    kGoldens.ExpectPng("calib_curve_graph_cleared.png", cleared);
}

TEST_F(CalibCurveGraphTest, SolidsPlotMassesAndReagentWaterAloneHasNoLine) {
    CCalibCurveGraph graph([] { return 1.0f; });
    ASSERT_TRUE(graph.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 440, 300), &m_owner, 0));
    graph.SetMethodType(28);
    auto solids = MakeCalibRecord({{0, 0.0, {50}}, {1, 0.5, {4000, 4100}}, {2, 1.5, {12000}}}, true);
    solids->dRF = 0.000125;
    graph.SetCalibData(0.0f, solids.get());
    // The largest mass is used as it stands, and the area margin is 0 this time.
    EXPECT_EQ(graph.GetXMaximum(), 1.5);
    kGoldens.ExpectPng("calib_curve_graph_solids.png", Picture(graph));

    // The same graph goes on to another method type and record, so anything left from the solids
    // record, such as its blue line, would show up below.
    graph.SetMethodType(34);
    const auto reagentWater = MakeCalibRecord({{0, 0.0, {100, 140}}});
    graph.SetCalibData(0.0f, reagentWater.get());
    EXPECT_EQ(graph.GetLine().fit, CalibLineFit::none);
    EXPECT_EQ(graph.GetXMaximum(), 1.0) << "a concentration maximum below 1 shows as 1";
    const QImage picture = Picture(graph);
    EXPECT_GT(Count(picture, 0x0000FF), 0) << "the points on the Y axis";
    // Without a fit there must be no line at all, not even a flat one.
    EXPECT_EQ(Count(picture, 0xFF0000), 0);

    // Every standard at mass 0: nothing divides by the zero range.
    graph.SetMethodType(27);
    const auto zero = MakeCalibRecord({{1, 0.0, {100}}, {2, 0.0, {200}}}, true);
    graph.SetCalibData(0.0f, zero.get());
    // A mass maximum stays 0, unlike the concentration maximum above, which is raised to 1.
    // Painting therefore has to cope with a range of zero.
    EXPECT_EQ(graph.GetXMaximum(), 0.0);
    // Only asks that painting finishes and yields a picture; its content is not compared.
    EXPECT_FALSE(Picture(graph).isNull());
}

} // namespace calib_curve_graph_test
