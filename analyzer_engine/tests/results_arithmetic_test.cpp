// The arithmetic of the result calculation: rounding, mass and
// concentration, standard statistics and the calibration fits, checked
// against figures worked out by hand or by the normal equations here.
#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <vector>

#include "analyzer_engine/signal/result_calculator.h"
#include "analyzer_engine/tests/results_test_support.h"
#include "shared_types/records/detection_settings.h"

namespace {

using engine_test::AddCalibration;
using engine_test::AddStandard;
using engine_test::RunContextTest;

// Feeds the calculator and the calibration functions small inputs whose results can be worked out
// on paper, including inputs that allow no valid result. The fit tests share a fixture that
// supplies one calibration; a test adds standards with replicate areas, runs the statistics or the
// curve, and reads the figures back from the same structures. Calculating the statistics also
// refits the curve, so some tests make only that call. The status notes and the run log outlive a
// single fit, so tests that check them first clear the notes and remember the log's length.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ResultsArithmeticTest, RoundingIsOnceAndHalfUp) {
    // Rounding must happen in one step: 12.46 taken first to 12.5 and then to a whole number would
    // give 13 instead of 12. Values that are not finite are expected as 0.
    const struct {
        double value;
        double expected;
    } cases[] = {{12.46, 12.0}, {12.96, 13.0}, {12.4567, 12.0}, {12.5, 13.0}, {12.3456, 12.0},
                 {0.0, 0.0},    {kNaN, 0.0},   {kInf, 0.0}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, CTOCStateUtil::RoundHalfUp(c.value)) << c.value;
    }
}

TEST(ResultsArithmeticTest, MassAndConcentrationNeverNegativeNorNonFinite) {
    CResultCalculator calculator;
    // The offset comes off the area before scaling: (1500 - 500) x 0.001 x 2 = 2.0. In the next
    // check 400 - 500 is negative, and the result is held at 0.
    EXPECT_DOUBLE_EQ(2.0, calculator.CalculateConcentration(1500.0, 500.0, 0.001, 2.0f));
    EXPECT_EQ(0.0, calculator.CalculateConcentration(400.0, 500.0, 0.001, 1.0f)) << "area below the offset";
    EXPECT_EQ(0.0, calculator.CalculateConcentration(1500.0, 500.0, kNaN, 1.0f));
    EXPECT_EQ(0.0, calculator.CalculateConcentration(kInf, 0.0, 0.001, 1.0f));
    // With the last argument false the expected result is a million times the plain quotient:
    // 0.0123456 / 1000 becomes 12.3456. With true, as in the last check, it is the quotient
    // itself, 1.0 / 2.0 = 0.5.
    EXPECT_NEAR(12.3456, calculator.CalculatePerQuantity(0.0123456, 1000.0, 0.001f, false), 1e-9);
    // The third argument is the smallest quantity accepted. Anything below it, here 0.0009 against
    // 0.001, gives 0 instead of a huge quotient; zero and NaN are treated alike.
    EXPECT_EQ(0.0, calculator.CalculatePerQuantity(1.0, 0.0009, 0.001f, false)) << "below the least volume";
    EXPECT_EQ(0.0, calculator.CalculatePerQuantity(1.0, 0.0, 0.001f, false));
    EXPECT_EQ(0.0, calculator.CalculatePerQuantity(1.0, kNaN, 0.001f, false));
    EXPECT_DOUBLE_EQ(0.5, calculator.CalculatePerQuantity(1.0, 2.0, 0.001f, true));
}

// The fits on a calibration of the run's calibration method (sample volume
// 1000 uL, so the volume factor is 1 mL).
class CalibFitTest : public RunContextTest {
protected:
    void SetUp() override {
        RunContextTest::SetUp();
        m_method = CTOCActiveRunParamsHandler::GetInstance()->GetCurrCalibActiveMethod();
        m_method->dSmplVolumePerRepl = 1000.0;
        m_calib = AddCalibration(*m_method, PRIMARY_TOC);
    }

    // Weighted least squares of area on amount by the normal equations:
    // slope, intercept and weighted R2.
    struct Line {
        double slope, intercept, r2;
    };
    // Here x is the area, the fitted value, and y the amount, the reverse of the usual naming. The
    // three vectors must be equally long. Areas 1000 and 2000 at amounts 1 and 2 with weights of 1
    // give a determinant of 5 x 2 - 3 x 3 = 1, a slope of 5000 x 2 - 3 x 3000 = 1000 and an
    // intercept of 5 x 3000 - 3 x 5000 = 0.
    static Line NormalEquations(const std::vector<double>& x, const std::vector<double>& y,
                                const std::vector<double>& w) {
        double sw = 0, swy = 0, swyy = 0, swx = 0, swxy = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            sw += w[i];
            swy += w[i] * y[i];
            swyy += w[i] * y[i] * y[i];
            swx += w[i] * x[i];
            swxy += w[i] * x[i] * y[i];
        }
        // Zero when all amounts are equal, so callers must pass at least two different amounts.
        const double det = swyy * sw - swy * swy;
        const double slope = (swxy * sw - swy * swx) / det;
        const double intercept = (swyy * swx - swy * swxy) / det;
        double residual = 0, total = 0;
        // R2 is measured against the weighted mean area, so the areas must not all be equal
        // either, or the total would be zero.
        const double mean = swx / sw;
        for (std::size_t i = 0; i < x.size(); ++i) {
            residual += w[i] * std::pow(x[i] - slope * y[i] - intercept, 2);
            total += w[i] * std::pow(x[i] - mean, 2);
        }
        return {slope, intercept, 1.0 - residual / total};
    }

    TOCMethodStruct* m_method = nullptr;
    TOCMthCalibAnaStruct* m_calib = nullptr;
};

TEST_F(CalibFitTest, StandardStatisticsOverTheIncludedReplicates) {
    // The deviations are 50 either side of 1050, and the squares are divided by n - 1: the root of
    // 5000 / 1 is 70.71, where dividing by n would give 50. The relative figure is a percentage,
    // 70.71 / 1050 = 6.73.
    TOCMthCalibAnaStd* two = AddStandard(*m_calib, 1, 1000.0, {1000.0, 1100.0});
    TOCMthCalibAnaStd* three = AddStandard(*m_calib, 2, 2000.0, {1000.0, 1010.0, 990.0, 5000.0});
    // Three replicates remain, with a deviation of the root of (0 + 100 + 100) / 2 = 10. Counting
    // the excluded one would move the mean to 2000.
    three->lstReplicates.GetTail()->bOutlierExcluded = 1;
    CTOCStateUtil::CalculateCalibStdStatistics(m_calib, nullptr);
    EXPECT_DOUBLE_EQ(1050.0, two->dAvgArea);
    EXPECT_NEAR(70.71, two->dStdDev, 0.005);
    EXPECT_NEAR(6.73, two->RelStdDev, 0.005);
    EXPECT_DOUBLE_EQ(1000.0, three->dAvgArea) << "the excluded 5000 stays out";
    EXPECT_NEAR(10.0, three->dStdDev, 1e-9);
    EXPECT_NEAR(1.0, three->RelStdDev, 1e-9);
}

TEST_F(CalibFitTest, LinearFitsMatchTheNormalEquations) {
    AddStandard(*m_calib, 0, 0.0, {52.0, 48.0});
    AddStandard(*m_calib, 1, 1000.0, {1040.0, 1060.0});
    AddStandard(*m_calib, 2, 2000.0, {2010.0, 2050.0});
    // Areas and amounts pair up by position and repeat the standards above. An amount is the
    // concentration divided by 1000, times the 1 mL volume factor.
    const std::vector<double> area = {52, 48, 1040, 1060, 2010, 2050};
    const std::vector<double> amount = {0, 0, 1, 1, 2, 2};

    // Type 1 is the unweighted fit, so the reference line gets six weights of 1. It has a slope of
    // 990 and an intercept of 53.33, giving an offset area of 53.
    m_calib->strRegressionType = 1;
    CTOCStateUtil::CalculateCalibCurve(m_calib, nullptr);
    Line line = NormalEquations(area, amount, std::vector<double>(6, 1.0));
    EXPECT_NEAR(1.0 / line.slope, m_calib->dRF, 1e-12);
    EXPECT_NEAR(line.r2, m_calib->dR2, 1e-12);
    EXPECT_EQ(std::lround(line.intercept), m_calib->nOffsetArea);
    // The offset mass comes from the unrounded intercept, 53.33 / 990 with the sign turned; using
    // the rounded 53 would miss this tolerance.
    EXPECT_NEAR(-(1.0 / line.slope) * line.intercept, m_calib->dOffsetMass, 1e-12);

    CTOCCnfgRWRBSettings settings;
    settings.fReagentWaterWeightingFactor = 0.5f;
    CString error;
    // The reagent water factor is read from the configuration snapshot, so it has to be stored
    // there before the weighted fit runs.
    ASSERT_EQ(0, Snapshot().UpdateUnnamedConfigStruct(&settings, UCT_CnfgRWRBSettings, error));
    // Type 0 selects the weighted fit, run on the same standards; the curve figures of the first
    // fit are overwritten.
    m_calib->strRegressionType = 0;
    CTOCStateUtil::CalculateCalibCurve(m_calib, nullptr);
    // Standards weigh 1 / their mean area; reagent water 1 / the second
    // standard's mean times the factor.
    const double rw = 1.0 / 1050.0 * 0.5;
    // Reagent water borrows the weight of the next standard because its own mean is only 50: a
    // weight of 1 / 50 would be about 20 times that of the 1050 standard and pull the line onto
    // the blank.
    line = NormalEquations(area, amount, {rw, rw, 1 / 1050.0, 1 / 1050.0, 1 / 2030.0, 1 / 2030.0});
    EXPECT_NEAR(1.0 / line.slope, m_calib->dRF, 1e-12);
    EXPECT_NEAR(line.r2, m_calib->dR2, 1e-12);
    EXPECT_EQ(std::lround(line.intercept), m_calib->nOffsetArea);
}

TEST_F(CalibFitTest, OneStandardWithoutReagentWaterGoesThroughZero) {
    AddStandard(*m_calib, 1, 1000.0, {1000.0, 1100.0});
    // Both replicates belong to one standard and so carry the same weight, which is why the
    // weighted and the unweighted fit must agree.
    for (int regression : {1, 0}) {
        m_calib->strRegressionType = regression;
        CTOCStateUtil::CalculateCalibCurve(m_calib, nullptr);
        // Slope: the mean of area / amount, 1050; R2 = 1 - Q / T with h the
        // area sum over 2n: Q = 50^2 + 50^2, T = (1000-525)^2 + (1100-525)^2 + 2 x 525^2.
        EXPECT_NEAR(1.0 / 1050.0, m_calib->dRF, 1e-9);
        EXPECT_NEAR(1.0 - 5000.0 / 1107500.0, m_calib->dR2, 1e-6);
        // A line forced through zero has no intercept, so both offsets must be exactly 0.
        EXPECT_EQ(0, m_calib->nOffsetArea);
        EXPECT_EQ(0.0, m_calib->dOffsetMass);
    }
}

TEST_F(CalibFitTest, OffsetAreaRoundsHalfAwayFromZero) {
    // Two points always lie on their line, so the intercept is exactly the value given and the
    // weighting has no influence. Rounding by adding 0.5 and taking the floor would turn -2.5 into
    // -2, not the expected -3.
    for (const auto& [intercept, offset] : {std::pair{-2.5, -3}, std::pair{2.5, 3}}) {
        // Both passes use the same calibration, so the standards of the first must go before the
        // second adds its own. The mode is then set again.
        m_calib->CleanUp();
        m_calib->amaMode = PRIMARY_TOC;
        AddStandard(*m_calib, 0, 0.0, {intercept});
        AddStandard(*m_calib, 1, 1000.0, {1000.0 + intercept});
        CTOCStateUtil::CalculateCalibCurve(m_calib, nullptr);
        EXPECT_EQ(offset, m_calib->nOffsetArea) << intercept;
        EXPECT_DOUBLE_EQ(0.001, m_calib->dRF);
        // Again taken from the unrounded intercept: -2.5 gives 0.0025, not the 0.003 that the
        // rounded offset area would give.
        EXPECT_DOUBLE_EQ(-0.001 * intercept, m_calib->dOffsetMass);
    }
}

// Degenerate calibrations: no crash, and a figure reported is finite; a
// calibration without a slope keeps RF 1.0, R2 0 and no offsets, is logged
// and marked "Fail-R2".
TEST_F(CalibFitTest, DegenerateCalibrationsReportNoInvalidFigure) {
    // The flags choose the expectations: sameAmount puts all standards at 1000, noSlope expects
    // the fallback figures, and untouched expects the calibration to stay as it was. With all
    // three false a usable fit is expected.
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::vector<double>>> standards; // number, areas (conc = number x 1000)
        bool sameAmount;
        bool noSlope;
        bool untouched;
    };
    // A single point still gives a slope, because one standard is fitted through zero. Reagent
    // water alone does not, as its amount is 0.
    const std::vector<Case> cases = {
        {"one point", {{1, {1000.0}}}, false, false, false},
        {"all standards at one amount", {{1, {1000.0}}, {2, {2000.0}}}, true, true, false},
        {"equal areas", {{1, {500.0, 500.0}}, {2, {500.0}}}, false, true, false},
        {"zero areas", {{0, {0.0}}, {1, {0.0}}, {2, {0.0}}}, false, true, false},
        {"NaN and infinite areas", {{1, {kNaN}}, {2, {kInf, -kInf}}}, false, true, false},
        {"replicate count 0", {{1, {}}}, false, true, false},
        {"reagent water only", {{0, {40.0, 60.0}}}, false, true, false},
        {"empty list", {}, false, false, true},
    };
    for (const Case& c : cases) {
        m_calib->CleanUp();
        m_calib->amaMode = PRIMARY_TOC;
        // A start value that is neither the fallback 1.0 nor a result of these cases shows whether
        // the fit wrote to the field at all.
        m_calib->dRF = 0.25;
        // The notes are static and shared by all cases; without clearing them a 9 left by one case
        // would satisfy or spoil the next.
        CTOCStateUtil::ms_anCalibStatusNotes.fill(0);
        const std::size_t logged = RunLog().size();
        for (const auto& [number, areas] : c.standards) {
            // The standard is created without areas so that the replicates and their count can be
            // set by hand, including a count of 0.
            TOCMthCalibAnaStd* standard = AddStandard(*m_calib, number, c.sameAmount ? 1000.0 : number * 1000.0, {});
            standard->nNoOfRepls = static_cast<int>(areas.size());
            for (double area : areas) {
                auto* replicate = new TOCMthCalibAnaStdRepl();
                replicate->nReplNo = standard->lstReplicates.GetCount() + 1;
                replicate->dArea = area;
                standard->lstReplicates.AddTail(replicate);
            }
        }
        // This one call also refits the curve, so the curve figures can be checked right after it.
        CTOCStateUtil::CalculateCalibStdStatistics(m_calib, nullptr);
        EXPECT_TRUE(std::isfinite(m_calib->dRF) && std::isfinite(m_calib->dR2) && std::isfinite(m_calib->dOffsetMass))
            << c.name;
        // The statistics of a standard have their own divisions by zero to avoid: no replicates
        // for the mean, one replicate for the deviation, a mean of 0 for the relative deviation.
        for (POSITION at = m_calib->lstStandards.GetHeadPosition(); at != nullptr;) {
            const TOCMthCalibAnaStd* standard = m_calib->lstStandards.GetNext(at);
            EXPECT_TRUE(std::isfinite(standard->dAvgArea) && std::isfinite(standard->dStdDev) &&
                        std::isfinite(standard->RelStdDev))
                << c.name;
        }
        if (c.untouched) {
            EXPECT_EQ(0.25, m_calib->dRF) << c.name;
        } else if (c.noSlope) {
            EXPECT_EQ(1.0, m_calib->dRF) << c.name;
            EXPECT_EQ(0.0, m_calib->dR2) << c.name;
            EXPECT_EQ(0, m_calib->nOffsetArea) << c.name;
            EXPECT_EQ(0.0, m_calib->dOffsetMass) << c.name;
            EXPECT_EQ(9, CTOCStateUtil::ms_anCalibStatusNotes[1]) << c.name;
            // Stops the test unless this case added an entry; otherwise the checks on the last
            // entry could read one logged by an earlier case.
            ASSERT_GT(RunLog().size(), logged) << c.name;
            EXPECT_EQ(RUNLOG_ERROR, RunLog().back().second) << c.name;
            EXPECT_THAT(RunLog().back().first, ::testing::HasSubstr("[E.01.1300]")) << c.name;
        } else {
            EXPECT_EQ(0, CTOCStateUtil::ms_anCalibStatusNotes[1]) << c.name;
            EXPECT_GT(m_calib->dRF, 0.0) << c.name;
        }
    }
}

// The curve is refitted after every replicate: while only the first of three
// standards has replicates it has no slope yet, which is neither logged nor
// noted as a failure; the second standard then gives the line.
TEST_F(CalibFitTest, ACurveAwaitingItsOtherStandardsIsNoFailure) {
    // Unlike a calibration with one standard, which is fitted through zero, this one lists two
    // more standards that still have no replicates. That is why the figures stay at RF 1.0 and
    // zero offsets.
    TOCMthCalibAnaStd* first = AddStandard(*m_calib, 1, 1000.0, {});
    TOCMthCalibAnaStd* second = AddStandard(*m_calib, 2, 2000.0, {});
    // Gets no replicates at any point, so the final line must come from the first two standards
    // alone.
    AddStandard(*m_calib, 3, 3000.0, {});
    CTOCStateUtil::ms_anCalibStatusNotes.fill(0);
    const std::size_t logged = RunLog().size();
    for (const double area : {1000.0, 1010.0, 990.0}) {
        auto* replicate = new TOCMthCalibAnaStdRepl();
        // The count is read before the replicate is added, which numbers the replicates from 1.
        replicate->nReplNo = first->lstReplicates.GetCount() + 1;
        replicate->dArea = area;
        first->lstReplicates.AddTail(replicate);
        CTOCStateUtil::CalculateCalibStdStatistics(m_calib, nullptr);
        EXPECT_EQ(1.0, m_calib->dRF);
        EXPECT_EQ(0, m_calib->nOffsetArea);
        EXPECT_EQ(0.0, m_calib->dOffsetMass);
    }
    // Compared after all three refits, so an entry from any one of them would show.
    EXPECT_EQ(logged, RunLog().size()) << RunLog().back().first;
    EXPECT_EQ(0, CTOCStateUtil::ms_anCalibStatusNotes[1]);

    auto* replicate = new TOCMthCalibAnaStdRepl();
    replicate->nReplNo = 1;
    replicate->dArea = 2000.0;
    second->lstReplicates.AddTail(replicate);
    CTOCStateUtil::CalculateCalibStdStatistics(m_calib, nullptr);
    // Weighted by 1 / mean area (1000 and 2000): the line through both means,
    // 1000 counts per ppm and no intercept; RF = 1 mL / 1000.
    EXPECT_NEAR(0.001, m_calib->dRF, 1e-12);
    EXPECT_EQ(0, m_calib->nOffsetArea);
    EXPECT_EQ(0, CTOCStateUtil::ms_anCalibStatusNotes[1]);
}

TEST_F(CalibFitTest, SlotsBeyondSixteenStandardsOfTwentyReplicatesAreLeftOut) {
    // 17 standards of 21 replicates on one line, area = 1000 x amount: the
    // part that fits gives the same line.
    for (int number = 1; number <= 17; ++number) {
        TOCMthCalibAnaStd* standard = AddStandard(*m_calib, number, number * 1000.0, {});
        for (int j = 1; j <= 21; ++j) {
            auto* replicate = new TOCMthCalibAnaStdRepl();
            replicate->nReplNo = j;
            // Only the 21st replicate is moved off the line: standard 3 has twenty areas of 3000
            // and one of 3777. If it were fitted, R2 would drop below 1.
            replicate->dArea = number * 1000.0 + (j == 21 ? 777.0 : 0.0);
            standard->lstReplicates.AddTail(replicate);
        }
    }
    CTOCStateUtil::CalculateCalibCurve(m_calib, nullptr);
    EXPECT_NEAR(0.001, m_calib->dRF, 1e-12) << "the 21st replicates, off the line, are not in the fit";
    EXPECT_NEAR(1.0, m_calib->dR2, 1e-12);
    // Leaving data out must not pass silently: the last log entry has to carry the code for it.
    // The check for an empty log comes first because back() needs an entry.
    ASSERT_FALSE(RunLog().empty());
    EXPECT_THAT(RunLog().back().first, ::testing::HasSubstr("[E.01.1302]"));
}

} // namespace
