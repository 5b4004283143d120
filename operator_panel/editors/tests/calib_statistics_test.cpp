// The calibration statistics of the editor's calibration pages: the fit
// each count of reagent-water replicates and usable standards chooses, its
// weights and figures, worked out by hand, and the device's weighting factor
// fetched behind the busy window.
#include "operator_panel/editors/calibration/calib_fit_tables.h"
#include "operator_panel/editors/calibration/calib_statistics.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/test_support/calib_records.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "shared_types/records/detection_settings.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

namespace calib_statistics_test {

using panel_testing::MakeCalibRecord;
using panel_testing::Reply;

// Feeds small hand-made records to the statistics code and compares the figures written back into
// them. The fixture answers the device request for the weighting factor from one stored reply,
// which AnswerFactor or AnswerFailure sets before a computation. The tests go from whole fits to
// the figures of single standards, then to the weights alone, and end with non-finite and
// oversized input. In the expected values x is the concentration divided by 1000, so a slope in
// counts per x gives an RF of 0.5 / slope.
constexpr double kVolume = 500.0; // µL: the fits' scale is 0.5 mL

// What a fit leaves in the record; offsetArea is the intercept rounded to a whole count,
// offsetMass the unrounded intercept negated and multiplied by RF.
struct Figures {
    double rf, r2;
    int offsetArea;
    double offsetMass;
};

class CalibStatisticsTest : public panel_testing::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        ConnectLink();
        // The handler reads m_reply at request time, so a test can change the answer between two
        // computations without registering again. It captures this, so the link has to be closed
        // before the fixture's members go; TearDown does that.
        Device().On(_T("GetRWRBSettings"), [this](const CTOCRequestPacket&) {
            std::lock_guard held(m_lock);
            return std::optional<Reply>(m_reply);
        });
    }
    void TearDown() override {
        EndBusyDialog();
        DisconnectLink();
        PanelFixture::TearDown();
    }
    void AnswerFactor(float factor) {
        auto settings = std::make_shared<CTOCCnfgRWRBSettings>();
        settings->fReagentWaterWeightingFactor = factor;
        std::lock_guard held(m_lock);
        // Starting from a fresh Reply drops what an earlier AnswerFailure left, so the payload is
        // not sent along with an old error result.
        m_reply = Reply();
        m_reply.payload = settings;
        m_reply.payloadType = 68;
    }
    void AnswerFailure() {
        std::lock_guard held(m_lock);
        m_reply = Reply::Result(-1, _T("no settings"));
    }
    static void ExpectFigures(const TOCMthCalibAnaStruct& record, const Figures& expected, const char* name) {
        // The RF tolerance is relative because the values run from about 0.0005 to 1; a fixed 1e-6
        // would be loose for the small ones. An expected RF of 0 would leave no tolerance at all.
        EXPECT_NEAR(record.dRF, expected.rf, std::fabs(expected.rf) * 1e-6) << name;
        EXPECT_NEAR(record.dR2, expected.r2, 1e-6) << name;
        EXPECT_EQ(record.nOffsetArea, expected.offsetArea) << name;
        EXPECT_NEAR(record.dOffsetMass, expected.offsetMass, 1e-9) << name;
    }

private:
    std::mutex m_lock;
    Reply m_reply;
};

TEST_F(CalibStatisticsTest, EachCountOfReagentWaterAndStandardsChoosesItsFit) {
    AnswerFactor(1.0f);
    // The weighted line through (0, 100), (1, 1000) and (2, 2000), each twice,
    // with the weights 0.001, 0.001 and 0.0005: its sums worked out by hand.
    const double slope942 = 0.0132 / 0.000014, intercept86 = (4.2 - slope942 * 0.004) / 0.005;
    // With w, x and y summed over all six points: w 0.005, wx 0.004, wy 4.2, wxx 0.006, wxy 6. The
    // slope is (0.005 * 6 - 0.004 * 4.2) / (0.005 * 0.006 - 0.004 * 0.004) = 0.0132 / 0.000014,
    // about 942.86, and the intercept about 85.71, stored as 86. R2 measures against the weighted
    // mean, 840, not the plain one.
    const double r2Weighted = [&] {
        const double ws[] = {0.001, 0.001, 0.0005}, xs[] = {0, 1, 2}, ys[] = {100, 1000, 2000};
        const double mean = 4.2 / 0.005;
        double residual = 0, total = 0;
        for (int i = 0; i < 3; ++i) {
            residual += 2 * ws[i] * std::pow(ys[i] - xs[i] * slope942 - intercept86, 2);
            total += 2 * ws[i] * std::pow(ys[i] - mean, 2);
        }
        return 1.0 - residual / total;
    }();
    // In the one-standard case the residual is 50² + 50² = 5000. The total 1107500 is taken around
    // 525, half the mean, with a zero point counted for each replicate: 2 * 525² + 475² + 575².
    // With reagent water and one standard, the line runs from (0, 100) to (2, 2000), so the slope
    // is 950. Two standards at the same x leave no slope, and the intercept becomes their mean,
    // 150. The intercept -2.6 tells rounding from truncation, which would give -2.
    const struct {
        const char* name;
        std::unique_ptr<TOCMthCalibAnaStruct> record;
        int regressionType;
        Figures expected;
    } cases[] = {
        {"reagent water only: neutral figures, R2 kept",
         MakeCalibRecord({{0, 0, {100, 120}}}),
         0,
         {1.0, 0.5, 0, 0.0}},
        {"one standard: through the origin, half the mean in R2",
         MakeCalibRecord({{1, 1000, {1000, 1100}}}),
         0,
         {0.5 / 1050.0, 1.0 - 5000.0 / 1107500.0, 0, 0.0}},
        {"reagent water and one standard: a line through both levels",
         MakeCalibRecord({{0, 0, {100, 100}}, {1, 2000, {2000, 2000}}}),
         0,
         {0.5 / 950.0, 1.0, 100, -100.0 * 0.5 / 950.0}},
        {"weighted by 1 / mean area, the reagent water as the next standard",
         MakeCalibRecord({{0, 0, {100, 100}}, {1, 1000, {1000, 1000}}, {2, 2000, {2000, 2000}}}),
         0,
         {0.5 / slope942, r2Weighted, 86, -intercept86 * 0.5 / slope942}},
        {"a zero denominator: no slope, RF 1 and the negated intercept as mass",
         MakeCalibRecord({{1, 3000, {100}}, {2, 3000, {200}}}),
         1,
         {1.0, 0.0, 150, -150.0}},
        {"an intercept of -2.6 counts gives -3",
         MakeCalibRecord({{1, 1000, {97.4}}, {2, 2000, {197.4}}}),
         1,
         {0.005, 1.0, -3, 2.6 * 0.005}},
        {"an all-excluded standard is not usable",
         MakeCalibRecord({{0, 0, {100, 100}}, {1, 1000, {-900, -950}}}),
         0,
         {1.0, 0.5, 0, 0.0}},
    };
    for (const auto& test : cases) {
        TOCMthCalibAnaStruct& record = *test.record;
        // A preset that a real fit overwrites; it survives in the cases with nothing but reagent
        // water to use, which is how they show that R2 is kept. Type 0 weights the points, type 1
        // counts them equally.
        record.dR2 = 0.5;
        record.strRegressionType = test.regressionType;
        EXPECT_EQ(ComputeCalibrationStatistics(kVolume, &record, 0), 0);
        ExpectFigures(record, test.expected, test.name);
    }
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(CalibStatisticsTest, StandardsGetTheirMeanDeviationAndRelativeDeviation) {
    AnswerFactor(1.0f);
    auto record = MakeCalibRecord({{0, 0, {100, 120}},
                                   {1, 1000, {1000, -5000, 1100}},
                                   {2, 2000, {2000}},
                                   {3, 3000, {-3000, -3100}},
                                   {0, 0, {}}});
    // The tail is the empty second entry with number 0. The 77.0 put there is a marker: a computed
    // mean for an empty standard would replace it.
    TOCMthCalibAnaStd* skipped = record->lstStandards.GetTail();
    skipped->nNoOfRepls = 0;
    skipped->dAvgArea = 77.0; // number and count 0: left alone
    ComputeCalibrationStatistics(kVolume, record.get(), 0);
    std::vector<std::vector<double>> shown;
    for (POSITION position = record->lstStandards.GetHeadPosition(); position != nullptr;) {
        const TOCMthCalibAnaStd* standard = record->lstStandards.GetNext(position);
        shown.push_back({standard->dAvgArea, standard->dStdDev, standard->RelStdDev});
    }
    // The deviation divides by n - 1: for 100 and 120 it is sqrt((10² + 10²) / 1). The negative
    // area -5000 is left out, so standard 1 has the mean 1050 from two values, and a single
    // replicate gives 0 instead of a division by zero.
    const double sd = std::sqrt(200.0), rsd1 = std::sqrt(5000.0) / 1050.0 * 100.0;
    const std::vector<std::vector<double>> expected = {
        {110, sd, sd / 110 * 100}, {1050, std::sqrt(5000.0), rsd1}, {2000, 0, 0}, {0, 0, 0}, {77.0, 0, 0}};
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = 0; j < 3; ++j)
            EXPECT_NEAR(shown[i][j], expected[i][j], 1e-9) << "standard " << i << " figure " << j;
}

TEST_F(CalibStatisticsTest, WeightsTakeTheArithmeticMeanAndTheDevicesFactor) {
    using namespace calib_fit;
    Tables tables;
    // -1 marks a table slot without a standard, so the three slots set below are the ones in use.
    tables.numbers.fill(-1);
    tables.numbers[0] = 0;
    tables.numbers[1] = 1;
    tables.numbers[2] = 2;
    tables.standardCount = 3;
    // The reagent water's own area, 10, would give a weight of 0.1; the check for 1 / 200 shows
    // that it is not used.
    tables.entries[0][0] = Entry{true, 0, 10, 1};
    for (int r = 0; r < 3; ++r)
        tables.entries[1][r] = Entry{true, 1, r == 2 ? 400.0 : 100.0, 1};
    tables.entries[2][0] = Entry{true, 2, 2000, 1};
    ComputeReplicateWeights(0, tables, 1.0);
    EXPECT_DOUBLE_EQ(tables.entries[1][2].weight, 1.0 / 200) << "the mean of 100, 100 and 400";
    EXPECT_DOUBLE_EQ(tables.entries[0][0].weight, 1.0 / 200)
        << "the reagent water weighs as the next standard";
    EXPECT_DOUBLE_EQ(tables.entries[2][0].weight, 0.0005);
    // Emptying standard 1 forces the search for the reagent water's base on to standard 2, whose
    // mean 2000 gives 0.0005.
    tables.entries[1] = {};
    ComputeReplicateWeights(0, tables, 1.0);
    EXPECT_DOUBLE_EQ(tables.entries[0][0].weight, 0.0005) << "base 2000 of the first later standard with one";
    ComputeReplicateWeights(1, tables, 1.0);
    EXPECT_DOUBLE_EQ(tables.entries[2][0].weight, 1.0);

    // The factor as the device gives it, and 1.0 when the request fails.
    const auto line = [] {
        return MakeCalibRecord({{0, 0, {100, 100}}, {1, 1000, {1000, 1000}}, {2, 2000, {2000, 2000}}});
    };
    // A factor of 0 takes the points at x 0 out of the sums, leaving the line through (1, 1000)
    // and (2, 2000): slope 1000, intercept 0. With factor 1.0 the same record gives the slope
    // 942.86 again.
    AnswerFactor(0.0f);
    auto withoutWater = line();
    withoutWater->strRegressionType = 0;
    ComputeCalibrationStatistics(kVolume, withoutWater.get(), 0);
    EXPECT_NEAR(withoutWater->dRF, 0.5 / 1000.0, 1e-12) << "reagent water weighing nothing";
    EXPECT_EQ(withoutWater->nOffsetArea, 0);
    AnswerFailure();
    auto failed = line();
    failed->strRegressionType = 0;
    ComputeCalibrationStatistics(kVolume, failed.get(), 0);
    EXPECT_NEAR(failed->dRF, 0.5 / (0.0132 / 0.000014), 1e-12) << "factor 1.0";
    EXPECT_TRUE(BoxTexts().empty()) << "a failed request is not shown";
    // One request for each of the two full computations; the direct calls of
    // ComputeReplicateWeights take the factor as an argument and ask the device nothing.
    const auto requests = Device().RequestsOf(_T("GetRWRBSettings"));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].m_strService, CString(_T("LOCALDB")));
    EXPECT_EQ(static_cast<int>(requests[0].m_nPayloadType), 68);
}

TEST_F(CalibStatisticsTest, UntrustedRecordsGiveFiniteFiguresAndStayInTheTables) {
    AnswerFactor(std::numeric_limits<float>::quiet_NaN());
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    // Besides NaN and infinity as input, the two areas of 1e308 are finite themselves but their
    // sum overflows a double, so checking single values would not be enough to keep the mean
    // finite.
    auto broken = MakeCalibRecord({{0, 0, {nan, 100}}, {1, 1000, {inf, 1e308, 1e308}}, {2, nan, {500}}});
    broken->strRegressionType = 0;
    ComputeCalibrationStatistics(kVolume, broken.get(), 0);
    for (const double figure : {broken->dRF, broken->dR2, broken->dOffsetMass})
        EXPECT_TRUE(std::isfinite(figure));
    for (POSITION position = broken->lstStandards.GetHeadPosition(); position != nullptr;) {
        const TOCMthCalibAnaStd* standard = broken->lstStandards.GetNext(position);
        EXPECT_TRUE(std::isfinite(standard->dAvgArea) && std::isfinite(standard->dStdDev) &&
                    std::isfinite(standard->RelStdDev));
    }
    // 17 standards and 25 replicates: the 17th and every replicate past the
    // 20th stay out of the fit, as on the device (a line through x 1 to 16).
    auto large = std::make_unique<TOCMthCalibAnaStruct>();
    for (int s = 1; s <= 17; ++s) {
        auto* standard = new TOCMthCalibAnaStd;
        standard->nStdNo = s;
        standard->dConc = 1000.0 * s;
        // The count is a field of its own beside the list, so it is set to match the 25 replicates
        // added below.
        standard->nNoOfRepls = 25;
        for (int r = 0; r < 25; ++r) {
            auto* replicate = new TOCMthCalibAnaStdRepl;
            // Points that belong in the fit lie on y = 100x + 7; the others get 99999, far off
            // that line, so even one of them in the sums would shift the slope, the intercept and
            // R2 checked below.
            replicate->dArea = r < 20 && s <= 16 ? 100.0 * s + 7 : 99999.0;
            standard->lstReplicates.AddTail(replicate);
        }
        large->lstStandards.AddTail(standard);
    }
    large->strRegressionType = 1;
    ComputeCalibrationStatistics(kVolume, large.get(), 0);
    EXPECT_NEAR(large->dRF, 0.5 / 100.0, 1e-12);
    EXPECT_EQ(large->nOffsetArea, 7);
    EXPECT_NEAR(large->dR2, 1.0, 1e-12);
}

} // namespace calib_statistics_test
