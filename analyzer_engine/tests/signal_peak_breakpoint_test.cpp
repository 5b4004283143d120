// The break-point linearisation, which a detection uses when the newer CO2
// detector model answers on the bus (its model bit in the status word): the
// area is the sum of the piecewise form and is scaled by c0.
#include <cmath>

#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "analyzer_engine/tests/signal_peak_test_support.h"
#include "sim/instrument/boards/detector_board.h"

namespace engine_test {
namespace {

constexpr double c0 = 2.0;
constexpr double c1 = 500.0;
constexpr double c2 = 50.0;
constexpr double c3 = 1.0;
constexpr double c4 = 1.0;
constexpr double c5 = 1.0;

// The break-point form with the coefficients above.
double BreakPointForm(double x) {
    if (x <= 0.0) {
        return c4 * x;
    }
    if (x <= c2) {
        return c4 * std::pow(x, c5);
    }
    if (x < c1) {
        return c1 * std::pow(x, c3) / (c1 - x);
    }
    return c1 * std::pow(c1 - 1.0, c3);
}

class PeakBreakPointTest : public PeakDetectionFixture<BoardTest> {
protected:
    void SetUp() override {
        PeakDetectionFixture<BoardTest>::SetUp();
        CSignalDataHandler::SetLocalModbus(&Bus());
    }
    void TearDown() override {
        PeakDetectionFixture<BoardTest>::TearDown();
        CSignalDataHandler::Release();
        CSignalDataHandler::SetLocalModbus(nullptr);
    }
};

TEST_F(PeakBreakPointTest, HeightsAtAndAboveC1CountAsC1LessOneAndC0ScalesTheArea) {
    auto& detector = dynamic_cast<sim::DetectorBoard&>(
        *m_sim->Simulator().Slave().ModbusAt(sim::DetectorBoard::kCO2Address));
    detector.Set(0, 0x04); // the newer model
    CString error;
    ASSERT_EQ(0, CSignalDataHandler::GetInstance()->ReadStatusRegister(0, error)) << error.ToUtf8();
    InstallCoefficients({{{c0, 0}, {c1, 0}, {c2, 0}, {c3, 0}, {c4, 0}, {c5, 0}}});
    CTOCCnfgPeakSettings settings = QuietPeakSettings();
    settings.bUseReturnToNoise = TRUE;
    InstallPeakSettings(settings);

    // Heights above the level of 101 run -1, 99, ..., 499 (at point 25, the
    // value of c1 - 1), ..., 999 and back down; the noise level is the
    // linearised 30, reached at point 127 as with the identity.
    const Signal signal = TrianglePeak(20, 30, 10.0);
    Start(300);
    Feed(signal, 0, 140);
    EXPECT_EQ(1, Settings().BreakPointOptionSelected);
    EXPECT_EQ(1, Settings().LinearizationModeSelected);

    double sum = 0.0;
    for (int i = 20; i <= 127; ++i) {
        sum += BreakPointForm(std::trunc(static_cast<float>(signal(i)) - 101.0F));
    }
    EXPECT_EQ(127, Handler().GetPeakEndPoint());
    EXPECT_DOUBLE_EQ(c0 * sum, Handler().GetPeakArea());
}

} // namespace
} // namespace engine_test
