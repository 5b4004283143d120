// The detection frame of the raw-signal handlers without a detector: points
// outside a detection, a detection that finds no peak end, and the CRDS wait.
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"
#include "analyzer_engine/tests/engine_test_support.h"
#include "shared_types/records/method.h"

namespace engine_test {
namespace {

// Runs the CO2 and TNb handlers through whole detections on a clock 100 times faster, so that
// waits of seconds end by time-out within a fraction of a second. Points are accepted only between
// the start of a detection and its end, and the end also clears the detector modes in the shared
// status record. Handlers and status outlive a single test, so TearDown releases the one and
// zeroes the other.
class RawHandlerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        platform::Clock::SetScaleForTesting(100);
        Settings().UsePeakDetectionLogs = false;
        CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    }
    void TearDown() override {
        CTOCRawSignalDataHandler::Release();
        CTOCRawTNbSignalDataHandler::Release();
        Status().SetCO2DetectorMode(0);
        Status().SetNitrogenDetectorMode(0);
        platform::Clock::SetScaleForTesting(1);
        EngineTest::TearDown();
    }
    static CTOCStatusStruct& Status() { return *CLifeLineDataHandler::GetInstance()->GetStatusStruct(); }
};

TEST_F(RawHandlerTest, ADetectionWithoutPeakEndTimesOutAndEndsBothCaptures) {
    CTOCRawSignalDataHandler& co2 = *CTOCRawSignalDataHandler::GetInstance();
    CTOCRawTNbSignalDataHandler& tnb = *CTOCRawTNbSignalDataHandler::GetInstance();
    Status().SetCO2DetectorMode(1);
    Status().SetNitrogenDetectorMode(1);
    // Outside a detection a point is refused with 1 and not stored, even though the status shows
    // the detector mode on.
    EXPECT_EQ(1, co2.AddDataPoint(1000, &Status()));
    EXPECT_EQ(1, tnb.UpdateSignalData(1000, &Status()));
    EXPECT_EQ(0, co2.GetSignalDataCount());

    TOCMethodStruct method;
    // This one call puts both handlers into detection; the TNb handler gets no start of its own.
    ASSERT_EQ(0, co2.StartBufferingForDetect(&method, 20, 0, nullptr, 20, 1));
    EXPECT_EQ(1, co2.IsInDetectionState());
    EXPECT_EQ(1, tnb.IsInDetectionState());
    // The classic detector: rational form, no c0 scaling.
    EXPECT_EQ(0, Settings().LinearizationModeSelected);
    EXPECT_EQ(0, Settings().BreakPointOptionSelected);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(0, co2.AddDataPoint(1000, &Status()));
        // 0x43E8 is 0x4000 + 1000; the buffer check further down expects the whole word back, high
        // bit included.
        EXPECT_EQ(0, tnb.UpdateSignalData(0x43E8, &Status()));
    }
    // Five points are too few for a peak search, so the start keeps its "not found" value of -1.
    EXPECT_EQ(-1, co2.GetPeakStartPoint());
    EXPECT_EQ(-1, tnb.GetPeakStartPoint());
    EXPECT_EQ(4, tnb.GetPeakEndPoint()); // no end yet: the last point received

    // Called in the test's own thread, it blocks until the 20 s detection times out, about 0.2 s
    // of host time. It returns 1 here, whereas a wait ended by its event returns 0.
    EXPECT_EQ(1, co2.ProcessPeakData(1));
    EXPECT_EQ(0, co2.IsInDetectionState());
    EXPECT_EQ(0, tnb.IsInDetectionState());
    EXPECT_EQ(0, Status().GetCO2DetectorMode());
    EXPECT_EQ(0, Status().GetNitrogenDetectorMode());
    EXPECT_EQ(1, co2.AddDataPoint(1000, &Status()));
    // The late point was refused, and the five buffered ones stay readable after the detection has
    // ended.
    EXPECT_EQ(5, co2.GetSignalDataCount());
    EXPECT_EQ(0x43E8, tnb.GetSignalBuffer()->m_wData[4]);
    EXPECT_EQ(0.0, co2.GetPeakArea());
}

// Both TNb capture procedures wait out the TNb detection and end it.
TEST_F(RawHandlerTest, TheTNbCaptureProceduresRunTheTNbDetection) {
    CTOCRawTNbSignalDataHandler& tnb = *CTOCRawTNbSignalDataHandler::GetInstance();
    TOCMethodStruct method;
    for (auto* procedure : {&CTOCRawSignalDataHandler::RawTNbDataCaptureProc,
                            &CTOCRawSignalDataHandler::RawTNbDataCaptureProc1}) {
        // Started anew for each procedure, since the one before has ended the detection.
        ASSERT_EQ(0, tnb.StartCapture(&method, 2, 1, nullptr));
        EXPECT_EQ(1, tnb.IsInDetectionState());
        // Called directly instead of as a thread, so its return means the 2 s wait is over.
        EXPECT_EQ(0u, procedure(nullptr));
        EXPECT_EQ(0, tnb.IsInDetectionState());
    }
}

TEST_F(RawHandlerTest, TheCRDSWaitTimesOutWithoutItsLevel) {
    CTOCRawSignalDataHandler& co2 = *CTOCRawSignalDataHandler::GetInstance();
    // The wait has to discard this stale signal; if it did not, it would return at once instead of
    // giving the time-out's -1.
    co2.m_eventCRDSPeakEnd.Set(); // an earlier signal does not count
    EXPECT_EQ(-1, co2.WaitForCRDSPeakEndReturnToBaseline(1000));
}

} // namespace
} // namespace engine_test
