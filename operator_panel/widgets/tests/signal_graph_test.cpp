// The signal graph: the frame with its scales and titles, a history plotted
// with its channels' colours and the newest value at the right edge, a value
// appended and scrolled in, values beyond the range that leave the margins
// clean, the two backgrounds' ways of combining the layers, and the ranges
// and counts that draw nothing of their part.
#include "operator_panel/widgets/plots/signal_graph.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screen.h"
#include "widgets_test_support.h"

#include <QImage>

namespace {

const ui_testing::GoldenFolder kGoldens(WIDGETS_GOLDEN_DIR);

class SignalGraphTest : public widgets_test::OwnerWindowTest {
protected:
    void SetUp() override {
        widgets_test::OwnerWindowTest::SetUp();
        ASSERT_TRUE(m_graph.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 470, 330), &m_owner, 0));
        // As the signal graph page sets it up.
        m_graph.SetXAxisTitle(_T("Time (min)"));
        m_graph.SetYAxisTitle(_T("Signal  (TNb)"));
        m_graph.SetGridColor(0x787878);
        m_graph.SetTracePen(0xFFFFFF, 2);
        m_graph.SetTextColor(0xFFFFFF);
        ASSERT_EQ(m_graph.SetChannelCount(5), 0);
        for (const auto& [channel, colour] :
             {std::pair{0u, 0x7D7D7Du}, std::pair{1u, 0x0000FFu}, std::pair{2u, 0x00FF00u},
              std::pair{3u, 0x00FF00u}, std::pair{4u, 0x808000u}})
            ASSERT_EQ(m_graph.SetChannelColor(channel, colour), 0);
        m_graph.SetXAxisGrid(true, 10, 2);
        m_graph.SetYAxisGrid(true, 10, true);
        m_graph.SetYRange(0, 10000, 0);
        m_graph.SetXRange(300, 30);
        m_graph.Redraw();
    }
    void TearDown() override {
        m_graph.DestroyWindow();
        widgets_test::OwnerWindowTest::TearDown();
    }
    QImage Shown() {
        ui_testing::PumpTurns();
        return GrabWindow(m_graph);
    }
    // Whether any pixel of the rows (or columns) within the box has the colour.
    static bool Has(const QImage& picture, const CRect& box, COLORREF colour) {
        const QRgb pixel = ui_testing::PixelOf(colour);
        for (int y = std::max(0, int(box.top)); y < std::min(picture.height(), int(box.bottom)); ++y)
            for (int x = std::max(0, int(box.left)); x < std::min(picture.width(), int(box.right)); ++x)
                if (picture.pixel(x, y) == pixel)
                    return true;
        return false;
    }
    CSignalGraph m_graph;
};

TEST_F(SignalGraphTest, AHistoryIsDrawnInItsChannelsColoursWithTheNewestAtTheRightEdge) {
    // 400 values, more than the 300 that fit: a step from 2000 to 6000 in
    // TOC detection (channel 2) after a TIC part (channel 1).
    std::vector<DWORD> values(400, 2000);
    std::vector<BYTE> channels(400, 1);
    for (std::size_t i = 300; i < 400; ++i) {
        values[i] = 6000;
        channels[i] = 2;
    }
    m_graph.PlotData(&values, &channels);
    EXPECT_EQ(m_graph.GetLastValue(), 6000.0);
    const QImage picture = Shown();
    kGoldens.ExpectPng("signal_graph.png", picture);
    const CRect plot = m_graph.GetPlotRect();
    const int yHigh = plot.bottom - static_cast<int>(6000 * (plot.Height() / 10000.0));
    EXPECT_TRUE(Has(picture, CRect(plot.right - 40, yHigh - 2, plot.right, yHigh + 3), 0x00FF00))
        << "TOC, newest";
    EXPECT_TRUE(Has(picture, CRect(plot.left, plot.top, plot.left + 100, plot.bottom), 0x0000FF)) << "TIC";

    // Arrays of different lengths change nothing; empty ones clear the plot.
    std::vector<BYTE> shorter(399, 1);
    m_graph.PlotData(&values, &shorter);
    EXPECT_EQ(m_graph.GetLastValue(), 6000.0);
    std::vector<DWORD> none;
    std::vector<BYTE> noChannels;
    m_graph.PlotData(&none, &noChannels);
    EXPECT_EQ(m_graph.GetLastValue(), 0.0);
    const QImage cleared = Shown();
    EXPECT_FALSE(Has(cleared, plot, 0x00FF00));
    EXPECT_FALSE(Has(cleared, plot, 0x0000FF));
}

TEST_F(SignalGraphTest, AppendedValuesScrollInAndValuesBeyondTheRangeLeaveTheMarginsClean) {
    const CRect plot = m_graph.GetPlotRect();
    for (int i = 0; i < 30; ++i)
        m_graph.AppendValue(i % 2 == 0 ? 50000.0 : -50000.0);
    m_graph.AppendValue(5000.0);
    EXPECT_EQ(m_graph.GetLastValue(), 5000.0);
    const QImage picture = Shown();
    EXPECT_TRUE(Has(picture, CRect(plot.right - 10, plot.top, plot.right, plot.bottom), 0xFFFFFF));
    EXPECT_FALSE(Has(picture, CRect(plot.left, 0, plot.right, plot.top - 1), 0xFFFFFF)) << "above";
    EXPECT_FALSE(Has(picture, CRect(plot.left + 1, plot.bottom + 2, plot.right, plot.bottom + 4), 0xFFFFFF))
        << "below, above the labels";
    // Fewer than one pixel a value: the chart moves by whole pixels only now
    // and then, and the trace still reaches the right edge.
    m_graph.SetXRange(2000);
    EXPECT_LT(m_graph.GetXPixelsPerUnit(), 1.0);
    for (int i = 0; i < 10; ++i)
        m_graph.AppendValue(1000.0);
    EXPECT_EQ(m_graph.GetLastValue(), 1000.0);
}

TEST_F(SignalGraphTest, OnWhiteTheTracesAreCombinedByAnd) {
    m_graph.SetBackgroundColor(0xFFFFFF);
    m_graph.SetTracePen(0x0000FF, 2);
    for (int i = 0; i < 20; ++i)
        m_graph.AppendValue(5000.0);
    const QImage picture = Shown();
    const CRect plot = m_graph.GetPlotRect();
    EXPECT_EQ(picture.pixel(plot.left + 20, plot.top + 20), ui_testing::PixelOf(0xFFFFFF));
    EXPECT_TRUE(Has(picture, CRect(plot.right - 20, plot.top, plot.right, plot.bottom), 0x0000FF));
}

TEST_F(SignalGraphTest, CountsAndRangesOfNothingDrawNothingOfTheirPart) {
    EXPECT_EQ(m_graph.SetChannelCount(11), -1);
    EXPECT_EQ(m_graph.SetChannelColor(4, 0x123456), 0) << "the old pens stay";
    EXPECT_EQ(m_graph.SetChannelColor(5, 0x123456), -1);
    m_graph.SetXAxisGrid(true, 0, 0);
    m_graph.SetYAxisGrid(true, 0, true);
    m_graph.Redraw();
    m_graph.SetXAxisGrid(true, 10, 0);
    m_graph.SetYRange(500, 500, 0);
    std::vector<DWORD> values(50, 500);
    std::vector<BYTE> channels(50, 1);
    m_graph.PlotData(&values, &channels);
    m_graph.AppendValue(500);
    const CRect plot = m_graph.GetPlotRect();
    EXPECT_FALSE(Has(Shown(), CRect(plot.left + 1, plot.top, plot.right, plot.bottom - 1), 0x0000FF));
    m_graph.SetYRange(0, 1000, 0);
    m_graph.SetXRange(0);
    m_graph.AppendValue(500);
    m_graph.PlotData(&values, &channels);
    EXPECT_FALSE(Has(Shown(), CRect(plot.left + 1, plot.top, plot.right, plot.bottom - 1), 0xFFFFFF));
}

} // namespace
