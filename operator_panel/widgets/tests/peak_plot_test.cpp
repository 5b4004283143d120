// The peak plot: the round ranges it chooses for the traces of the kinds
// shown, and its picture of a sample's replicates with their colours per
// kind and their peak ticks.
#include "operator_panel/widgets/plots/peak_plot.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"
#include "platform/ui/testing/screen.h"
#include "widgets_test_support.h"

#include <QImage>

#include <vector>

namespace {

const ui_testing::GoldenFolder kGoldens(WIDGETS_GOLDEN_DIR);

// A trace rising from `low` to `high` and back over `count` samples.
ReplicatePeakTrace Hill(int kind, int count, int low, int high) {
    ReplicatePeakTrace trace;
    trace.kind = kind;
    trace.loaded = true;
    trace.sampleCount = static_cast<unsigned short>(count);
    for (int i = 0; i < count; ++i) {
        const int distance = std::abs(i - count / 2);
        trace.samples.push_back(static_cast<unsigned short>(high - (high - low) * distance / (count / 2)));
    }
    trace.peakStart = count / 4;
    trace.peakEnd = 3 * count / 4;
    return trace;
}

TEST(PeakAxes, RoundRangesForTheTracesShown) {
    ReplicatePeakTrace unloaded = Hill(kPeakToc, 5000, 0, 60000);
    unloaded.loaded = false;
    ReplicatePeakTrace shortList = Hill(kPeakTic, 10, 100, 130);
    shortList.sampleCount = 60000; // more than it holds
    const struct {
        const char* name;
        ReplicatePeakTraces traces;
        int mask;
        PeakAxes expected; // x maximum, y minimum, y maximum, x and y divisions
    } cases[] = {
        {"no data", {}, 31, {180, 0, 10000, 9, 10}},
        {"nothing in the mask", {Hill(kPeakTnb, 400, 0, 900)}, kPeakToc, {180, 0, 10000, 9, 10}},
        {"signals of 100 to 130", {Hill(kPeakTic, 100, 100, 130)}, 31, {120, 100, 135, 6, 7}},
        {"1200 samples", {Hill(kPeakToc, 1200, 0, 4000)}, 31, {1260, 0, 4500, 7, 9}},
        {"an unloaded trace counts for nothing",
         {unloaded, Hill(kPeakTic, 100, 100, 130)},
         31,
         {120, 100, 135, 6, 7}},
        {"a count past the samples", {shortList}, 31, {11, 100, 135, 11, 7}},
        {"flat zero signal", {Hill(kPeakTic, 3, 0, 0)}, 31, {4, 0, 6, 4, 6}},
    };
    for (const auto& test : cases) {
        const PeakAxes axes = ComputePeakAxes(test.traces, test.mask);
        EXPECT_EQ(
            (std::vector<int>{axes.xMaximum, axes.yMinimum, axes.yMaximum, axes.xDivisions, axes.yDivisions}),
            (std::vector<int>{test.expected.xMaximum, test.expected.yMinimum, test.expected.yMaximum,
                              test.expected.xDivisions, test.expected.yDivisions}))
            << test.name;
    }
}

class PeakPlotTest : public widgets_test::OwnerWindowTest {};

TEST_F(PeakPlotTest, DrawsEachKindInItsColourFamilyWithPeakTicks) {
    const ReplicatePeakTraces traces{Hill(kPeakTic, 300, 200, 3000), Hill(kPeakTic, 300, 300, 2500),
                                     Hill(kPeakToc, 280, 250, 5200), Hill(kPeakTnb, 250, 100, 1500)};
    CPeakPlotCtrl plot;
    ASSERT_TRUE(plot.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 440, 400), &m_owner, 0));
    plot.SetPeakData(&traces, kPeakTic | kPeakToc);
    // The plot as painted: a grab that comes before the paint of a change
    // shows none of the white background yet.
    const auto grab = [&] {
        QImage picture;
        for (int attempt = 0; attempt < 100; ++attempt) {
            // The change painted first: an earlier window's white is no sign of it.
            plot.UpdateWindow();
            picture = GrabWindow(plot);
            if (picture.pixel(5, 5) == ui_testing::PixelOf(0xFFFFFF))
                break;
        }
        return picture;
    };
    const QImage picture = grab();
    kGoldens.ExpectPng("peak_plot.png", picture);
    const auto shows = [&](COLORREF colour) {
        const QRgb pixel = ui_testing::PixelOf(colour);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) == pixel)
                    return true;
        return false;
    };
    EXPECT_TRUE(shows(RGB(255, 10, 10))) << "the first TIC trace";
    EXPECT_TRUE(shows(RGB(255, 20, 20))) << "the second TIC trace";
    EXPECT_TRUE(shows(RGB(10, 255, 10))) << "the TOC trace";
    EXPECT_FALSE(shows(RGB(255, 10, 255))) << "TNb is not in the mask";
    EXPECT_EQ(plot.GetAxes(), ComputePeakAxes(traces, kPeakTic | kPeakToc));
    // Without a list only the axes stay.
    plot.SetPeakData(nullptr, 0);
    const QImage axes = grab();
    EXPECT_FALSE(axes.isNull());
    for (int y = 0; y < axes.height(); ++y)
        for (int x = 0; x < axes.width(); ++x)
            ASSERT_NE(axes.pixel(x, y), ui_testing::PixelOf(RGB(255, 10, 10)));
}

} // namespace
