// Peaks of known shape and area from the simulated detectors, read through
// the real readers and bus and integrated on the fly by a detection: the
// area matches what the simulator put in, and with configured coefficients
// what the linearised noiseless trace gives.
#include <thread>

#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/tests/detector_peak_support.h"
#include "analyzer_engine/tests/signal_reader_test_support.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/method.h"
#include "sim/instrument/instrument_simulator.h"
#include "sim/instrument/testing/detector_peak.h"

namespace engine_test {
namespace {

// Each test scripts a peak into a simulated module, starts the reader and waits until it is up,
// lets Detect run one whole detection, stops the readers and then compares the area held by the
// signal data handler with a known one. The handlers are singletons: the readers feed them, Detect
// waits on them and the checks read them, so the results are read only after StopReaders.
// Coefficients go into the active configuration before a reader starts, and SetUp leaves them at
// identity for tests that set none.
constexpr long kDetectionSeconds = 180;
// A standard's peak area, as 10 ug of carbon gives.
constexpr double kStandardArea = 60000.0;
// Slow enough that the bus keeps its time-outs under load.
constexpr double kClockScale = 12;

class PeakThroughReaderTest : public SignalReaderTest {
protected:
    // The base SetUp comes first because it sets DisableUsingHW to true, which is reversed here.
    // The coefficients {1.0, 0, 0, 0} mean c0 = 1 and c1 = 0, so y = x / (1 + 0) = x and the area
    // stays in plain counts.
    void SetUp() override {
        SignalReaderTest::SetUp();
        sim::testing::SimulatedInstrument::ScaleClock(kClockScale);
        Settings().DisableUsingHW = false;
        Settings().UsePeakDetectionLogs = false;
        Settings().CO2NominalScalingFactor = 1.0F;
        SetCO2Coefficients({1.0, 0, 0, 0});
        SetTNbCoefficients({1.0, 0, 0, 0});
        ASSERT_NO_FATAL_FAILURE(InstallQuickPeakSettings());
        m_sim->RunPlant(true);
    }

    // The plant is stopped before the base class releases the handlers and takes the bus away.
    void TearDown() override {
        m_sim->RunPlant(false);
        SignalReaderTest::TearDown();
    }

    // Mantissa and power of ten of c0..c3 (c4, c5 0).
    struct Coefficients {
        double m0;
        int e0;
        double m1;
        int e1;
    };

    static void SetCO2Coefficients(const Coefficients& c) {
        CTOCCnfgCO2Detector detector;
        detector.m_dMantissaCoeff0 = c.m0;
        detector.m_nExponentCoeff0 = c.e0;
        detector.m_dMantissaCoeff1 = c.m1;
        detector.m_nExponentCoeff1 = c.e1;
        // The exponents of these terms stay as the struct sets them; a mantissa of 0 makes the
        // term 0 whatever its exponent.
        detector.m_dMantissaCoeff2 = detector.m_dMantissaCoeff3 = 0.0;
        detector.m_dMantissaCoeff4 = detector.m_dMantissaCoeff5 = 0.0;
        CString error;
        ASSERT_EQ(0, CUnnamedActiveConfigHandler::GetInstance()->UpdateUnnamedConfigStruct(
                         &detector, UCT_CnfgCO2Detector, error))
            << error.ToUtf8();
    }

    static void SetTNbCoefficients(const Coefficients& c) {
        CTOCCnfgTNbModule module;
        module.m_dMantissaCoeff0 = c.m0;
        module.m_nExponentCoeff0 = c.e0;
        module.m_dMantissaCoeff1 = c.m1;
        module.m_nExponentCoeff1 = c.e1;
        module.m_dMantissaCoeff2 = module.m_dMantissaCoeff3 = 0.0;
        CString error;
        ASSERT_EQ(0, CUnnamedActiveConfigHandler::GetInstance()->UpdateUnnamedConfigStruct(
                         &module, UCT_CnfgTNbModule, error))
            << error.ToUtf8();
    }

    // One detection as a detection state runs it: start, then the wait in a
    // thread of its own. Returns ProcessPeakData's result.
    static int Detect(bool withTNb) {
        TOCMethodStruct method;
        CTOCRawSignalDataHandler& handler = *CTOCRawSignalDataHandler::GetInstance();
        // ASSERT macros need a function that returns void, so a failed start is only recorded here
        // and the wait still runs.
        EXPECT_EQ(0, handler.StartBufferingForDetect(&method, kDetectionSeconds, 0, nullptr, kDetectionSeconds,
                                                     withTNb ? 1 : 0));
        int result = -1;
        std::thread wait([&] { result = handler.ProcessPeakData(withTNb ? 1 : 0); });
        // The join makes Detect block until the detection is over, and it must precede the return
        // because the thread writes the local result by reference.
        wait.join();
        return result;
    }
};

TEST_F(PeakThroughReaderTest, AnIdentityLinearisedPeakIntegratesToTheSimulatorsArea) {
    const sim::testing::DetectorPeak peak = PeakFromNow(*m_sim, kStandardArea);
    Module(kCO2).ScriptPoints(peak.Script());
    ASSERT_EQ(0, Readers().StartNDIRPolling());
    ASSERT_EQ(0, Readers().WaitTillNDIRThreadInitialized(60000));
    EXPECT_EQ(0, Detect(false));
    StopReaders();

    CTOCRawSignalDataHandler& handler = *CTOCRawSignalDataHandler::GetInstance();
    EXPECT_TRUE(handler.IsPeakStopFound());
    EXPECT_GE(handler.GetPeakStartPoint(), 0);
    // Dividing by the scripted area makes the tolerance relative: one percent either way, whatever
    // the size of the peak.
    EXPECT_NEAR(handler.GetPeakArea() / peak.area, 1.0, 0.01) << handler.GetPeakArea();
}

// The new coefficients replace the identity ones from SetUp before the reader starts, so no point
// of the peak is linearised with the old ones.
TEST_F(PeakThroughReaderTest, ConfiguredCoefficientsMatchTheLinearisedNoiselessTrace) {
    // y = c0 x / (1 + c1 x) with c0 = 1.5, c1 = 2e-4: strongly curved at the top.
    SetCO2Coefficients({1.5, 0, 2.0, -4});
    const sim::testing::DetectorPeak peak = PeakFromNow(*m_sim, kStandardArea);
    Module(kCO2).ScriptPoints(peak.Script());
    ASSERT_EQ(0, Readers().StartNDIRPolling());
    ASSERT_EQ(0, Readers().WaitTillNDIRThreadInitialized(60000));
    EXPECT_EQ(0, Detect(false));
    StopReaders();

    double reference = 0.0;
    for (std::uint64_t second = 1; second < static_cast<std::uint64_t>(peak.startSecond) + 200; ++second) {
        const double x = peak.Counts(second) - peak.baseline;
        // With one point a second the sum of the heights is the area. At x = 5000 the divisor is 1
        // + 1 = 2 and the height 3750 instead of 7500, so an area taken without the curve would
        // miss the tolerance clearly.
        reference += 1.5 * x / (1.0 + 2e-4 * x);
    }
    const double area = CTOCRawSignalDataHandler::GetInstance()->GetPeakArea();
    EXPECT_NEAR(area / reference, 1.0, 0.01) << area << " vs " << reference;
}

TEST_F(PeakThroughReaderTest, ATNbPeakIsCapturedBesideTheCO2PeakInOneCombustionDetection) {
    SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    UseTNbModule(true);
    const sim::testing::DetectorPeak carbon = PeakFromNow(*m_sim, kStandardArea);
    // The copy keeps the carbon peak's shape and baseline; only the area and a start three seconds
    // later differ, so mixing up the two channels would show in the areas.
    sim::testing::DetectorPeak nitrogen = carbon;
    nitrogen.area = 20000.0;
    nitrogen.startSecond += 3.0;
    Module(kCO2).ScriptPoints(carbon.Script());
    Module(kTNb).ScriptPoints(nitrogen.Script(true));
    ASSERT_EQ(0, Readers().StartNDIRPolling());
    ASSERT_EQ(0, Readers().StartTNbPolling());
    ASSERT_EQ(0, Readers().WaitTillNDIRThreadInitialized(60000));
    ASSERT_EQ(0, Readers().WaitTillTNbThreadInitialized(60000));
    EXPECT_EQ(0, Detect(true));
    StopReaders();

    CTOCRawSignalDataHandler& co2 = *CTOCRawSignalDataHandler::GetInstance();
    CTOCRawTNbSignalDataHandler& tnb = *CTOCRawTNbSignalDataHandler::GetInstance();
    EXPECT_TRUE(co2.IsPeakStopFound());
    EXPECT_TRUE(tnb.IsPeakStopFound());
    EXPECT_EQ(0, tnb.IsInDetectionState());
    EXPECT_NEAR(co2.GetPeakArea() / carbon.area, 1.0, 0.01) << co2.GetPeakArea();
    // For an area of 20000 this accepts 19800 to 20200, far from the carbon peak's.
    EXPECT_NEAR(tnb.GetPeakArea() / nitrogen.area, 1.0, 0.01) << tnb.GetPeakArea();
    EXPECT_GE(tnb.GetPeakStartPoint(), 0);
}

} // namespace
} // namespace engine_test
