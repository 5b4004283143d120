// The EPC and EFC calibrations: the constants of worked examples, and
// both procedures on the simulated instrument with sensors that drifted from
// the board's constants, after which pressure and flow read true again.
#include <algorithm>
#include <bit>
#include <cmath>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/maintenance/efc_calibration_handler.h"
#include "analyzer_engine/maintenance/epc_calibration_handler.h"
#include "analyzer_engine/tests/maintenance_test_support.h"

namespace engine_test {
namespace {

// Checks how the EPC and EFC handlers turn readings into board constants, first as plain
// arithmetic, then as whole dialogues. Both handlers are singletons driven by step requests: a
// request names the step the dialogue stands at, several start a thread, and the block from
// GetProgress carries the step reached, the reading count and the error. The tests play the
// operator and pass the plant's true pressure or flow as the gauge or meter reading. A request
// must wait for the last one's thread, since one sent during a running step is refused.
TEST(EPCCalibrationConstants, MeansAndGaugeGiveSlopeAndOffsetBitPatterns) {
    float offset = 0.0F;
    float slope = 0.0F;
    CEPCCalibrationHandler::ComputeConstants(1200, 3700, 25.0F, offset, slope);
    // 3700 - 1200 = 2500 counts span 25 psi, so there are 100 counts per psi. A slope of 1.0 then
    // makes a count a hundredth of a psi, and the offset of -1200 brings the count at 0 psi to
    // zero. Comparing bit patterns leaves no room for rounding.
    EXPECT_EQ(0x3F800000U, std::bit_cast<std::uint32_t>(slope)) << "1.0";
    EXPECT_EQ(0xC4960000U, std::bit_cast<std::uint32_t>(offset)) << "-1200.0";
}

TEST(EFCCalibrationConstants, IntegerPartsMakeEAndEqualSlopesAreRefused) {
    // The plain difference is 1997.5; the half is dropped, not rounded up to 1998.
    EXPECT_EQ(1997.0F, CEFCCalibrationHandler::TruncatedDifference(3002.5F, 1005.0F));
    using Point = CEFCCalibrationHandler::Point;
    CEFCCalibrationHandler::Constants constants;
    // The same 2000 counts at three different flows do not tell how counts follow flow, so the
    // call must return false instead of constants.
    EXPECT_FALSE(CEFCCalibrationHandler::ComputeConstants(
        {Point{100.0F, 2000, 1000.0F}, Point{300.0F, 2000, 3000.0F}, Point{850.0F, 2000, 8500.0F}},
        constants));
    // Three points of counts = (a0 + a2 M) / (1 + a1 M) with a0 = 500,
    // a1 = 0, a2 = 0.5 give those constants back.
    ASSERT_TRUE(CEFCCalibrationHandler::ComputeConstants(
        {Point{100.0F, 1000, 1000.0F}, Point{300.0F, 2000, 3000.0F}, Point{850.0F, 4750, 8500.0F}},
        constants));
    // The points lie on the curve: 500 + 0.5 * 1000 = 1000 counts, 500 + 0.5 * 3000 = 2000 and 500
    // + 0.5 * 8500 = 4750, M being ten times the flow.
    EXPECT_NEAR(500.0F, constants.a0, 0.01F);
    EXPECT_NEAR(0.0F, constants.a1, 1e-7F);
    EXPECT_NEAR(0.5F, constants.a2, 1e-5F);
}

class CalibrationTest : public MaintenanceTest {
protected:
    // The handlers outlive the test, so a dialogue cut short by a failed ASSERT would carry over
    // into the next one. The aborts go out before the base class takes its part down, and their
    // results are ignored because there may be nothing to abort.
    void TearDown() override {
        CString error;
        EPC().ExecuteEPCCalibrationStep(_T("tester"), EPCCALIB_ABORT, error, 0, 0.0F, 0.0F);
        EFC().ExecuteEFCCalibrationStep(_T("tester"), EFCCALIB_ABORT, EFC_CARRIER_GAS_N2_O2, error, 0, 0.0F,
                                        0.0F);
        MaintenanceTest::TearDown();
    }
    static CEPCCalibrationHandler& EPC() { return *CEPCCalibrationHandler::GetInstance(); }
    static CEFCCalibrationHandler& EFC() { return *CEFCCalibrationHandler::GetInstance(); }

    // Sends the request and waits for its thread; settling waits are
    // skipped once they count seconds.
    template <class Handler, class Send>
    static EpcEfcCalibStatusData Step(Handler& handler, Send send, std::initializer_list<int> settling) {
        EXPECT_EQ(0, send());
        const std::vector<int> waits(settling);
        EXPECT_TRUE(RunUntil([&] { return handler.WaitForStep(0); },
                             [&] {
                                 // Time may be skipped only while the block shows one of the
                                 // listed steps. A step that is not listed, such as an averaging,
                                 // keeps the predicate false, and an empty list rules out skipping
                                 // for the whole request.
                                 const EpcEfcCalibStatusData block = handler.GetProgress();
                                 return block.byReadingCount > 0 &&
                                        std::find(waits.begin(), waits.end(), block.nCalibStep) !=
                                            waits.end();
                             },
                             2000));
        // Fetched again after the thread has ended, so the error and step are the final ones and
        // not those of the last poll.
        const EpcEfcCalibStatusData block = handler.GetProgress();
        EXPECT_EQ(0, block.nError) << block.nCalibStep;
        return block;
    }
    int SendEPC(EPCCALIB_STEP step, float value = 0.0F, int flag = 0) {
        CString error;
        const int result = EPC().ExecuteEPCCalibrationStep(_T("tester"), step, error, flag, value, 0.0F);
        EXPECT_EQ(0, result) << error.ToUtf8();
        return result;
    }
    int SendEFC(EFCCALIB_STEP step, float value = 0.0F, int flag = 0) {
        CString error;
        const int result = EFC().ExecuteEFCCalibrationStep(_T("tester"), step, EFC_CARRIER_GAS_N2_O2, error,
                                                           flag, value, 0.0F);
        EXPECT_EQ(0, result) << error.ToUtf8();
        return result;
    }
    // Reads until the sensor agrees with the plant: on a busy host the
    // plant may still be settling after the set point's wait, while a sensor
    // read through wrong constants never agrees.
    template <class Read, class Truth>
    static bool ReadsTrue(Read read, const float& reading, Truth truth, double within) {
        // `reading` must refer to the same variable that read() fills: the read comes first in the
        // condition and the comparison then sees the fresh value. A failed read counts as not yet
        // in agreement and is tried again.
        return RunUntil([&] { return read() == 0 && std::abs(truth() - reading) <= within; }, nullptr, 0);
    }
    // Taken from the plant and not through the board, so these two values do not depend on the
    // constants being calibrated.
    double TruePressure() { return m_sim->Output("epc.pressure"); }
    double TrueFlow() { return m_sim->Output("efc.flow"); }
};

TEST_F(CalibrationTest, BothCalibrationsMakeDriftedSensorsReadTrue) {
    HangGuard guard(180000);
    // 1000 counts at 0 psig and 110 more per psi, for example 3200 counts at 20 psi.
    Board().SetPressureCurve({1000.0, 110.0});
    Board().SetFlowCurve({600.0, 2e-5, 0.45});
    CHardware* board = CHardware::GetInstance();

    SendEPC(EPCCALIB_IDLE);
    // The first two requests confirm the operator's preparations; the third starts the
    // equilibration and averaging at 0 psig and leaves the dialogue at EPCCALIB_0PSIG_DONE.
    for (const EPCCALIB_STEP step : {EPCCALIB_STARTED, EPCCALIB_GAS_DISCONNECTED, EPCCALIB_READY_AT_0PSIG}) {
        Step(EPC(), [&] { return SendEPC(step); }, {EPCCALIB_EQUILIBRATING_AT_0PSIG});
    }
    EXPECT_EQ(EPCCALIB_0PSIG_DONE, EPC().GetProgress().nCalibStep);
    EXPECT_EQ(1000, EPC().GetProgress().nLastReading) << "the sensor's counts at 0 psig";
    Step(EPC(), [&] { return SendEPC(EPCCALIB_0PSIG_DONE); }, {EPCCALIB_EQUILIBRATING_AT_25PSI});
    ASSERT_EQ(EPCCALIB_25PSI_DONE, EPC().GetProgress().nCalibStep);
    // The gauge value is the plant's actual pressure, not a nominal 25 psi, so a drifted sensor
    // that held the pressure elsewhere still gets constants that fit.
    Step(EPC(), [&] { return SendEPC(EPCCALIB_25PSI_DONE, static_cast<float>(TruePressure())); }, {});
    ASSERT_EQ(EPCCALIB_CONSTANTS_WRITTEN, EPC().GetProgress().nCalibStep);
    // A validation set point the register cannot hold is refused.
    SendEPC(EPCCALIB_CONSTANTS_WRITTEN, 1000.0F);
    // This refusal shows in the block alone: the request itself returned 0, as SendEPC expects.
    // The dialogue is not lost by it, since the next step is accepted and ends with the error back
    // at 0.
    EXPECT_EQ(1, EPC().GetProgress().nError);
    CString lastError;
    EPC().GetEPCCalibLastError(lastError);
    EXPECT_NE(-1, lastError.Find(Text(2129)));
    for (const EPCCALIB_STEP step : {EPCCALIB_DISCONNECT_GAUGE}) {
        Step(EPC(), [&] { return SendEPC(step); }, {});
    }
    SendEPC(EPCCALIB_FINISH);
    EXPECT_EQ(EPCCALIB_IDLE, EPC().GetProgress().nCalibStep);

    CString error;
    // The flow part starts with the pressure at 20 psi, set through the EPC constants just
    // written, which is why the EPC is calibrated first.
    ASSERT_EQ(0, board->SetEPCSetpoint(20.0F, error)) << error.ToUtf8();
    SendEFC(EFCCALIB_IDLE);
    Step(EFC(), [&] { return SendEFC(EFCCALIB_SETTLING_F0); }, {EFCCALIB_SETTLING_F0});
    ASSERT_EQ(EFCCALIB_MEASURED_F0, EFC().GetProgress().nCalibStep);
    // Each meter reading closes one point and starts the settling of the next, so the flow has to
    // be read off the plant before the request changes it.
    Step(EFC(), [&] { return SendEFC(EFCCALIB_MEASURED_F0, static_cast<float>(TrueFlow())); },
         {EFCCALIB_SETTLING_F1});
    ASSERT_EQ(EFCCALIB_MEASURED_F1, EFC().GetProgress().nCalibStep);
    Step(EFC(), [&] { return SendEFC(EFCCALIB_MEASURED_F1, static_cast<float>(TrueFlow())); },
         {EFCCALIB_SETTLING_F2});
    ASSERT_EQ(EFCCALIB_MEASURED_F2, EFC().GetProgress().nCalibStep);
    // The last reading has no further point to settle: the constants are computed and written
    // within the call, so the block is checked without waiting for a thread.
    SendEFC(EFCCALIB_MEASURED_F2, static_cast<float>(TrueFlow()));
    ASSERT_EQ(0, EFC().GetProgress().nError);
    ASSERT_EQ(EFCCALIB_CONSTANTS_WRITTEN, EFC().GetProgress().nCalibStep);

    for (const float flow : {200.0F, 500.0F}) {
        ASSERT_EQ(0, board->SetEFCSetpoint(flow, error)) << error.ToUtf8();
        platform::Clock::Sleep(5000);
        float reading = 0.0F;
        EXPECT_TRUE(ReadsTrue([&] { return board->GetEFCFlowRateCurrentValue(reading); }, reading,
                              [this] { return TrueFlow(); }, 0.5))
            << flow << ": read " << reading << ", true " << TrueFlow();
    }
    // Both points are needed. At 20 psi the drifted curve gives 1000 + 110 * 20 = 3200 counts, the
    // same as a sensor with 1200 counts at zero and 100 per psi; at 5 psi the two differ, 1550
    // against 1700.
    for (const float psi : {5.0F, 20.0F}) {
        ASSERT_EQ(0, board->SetEPCSetpoint(psi, error)) << error.ToUtf8();
        platform::Clock::Sleep(5000);
        float reading = 0.0F;
        EXPECT_TRUE(ReadsTrue([&] { return board->GetEPCPressureCurrentValue(reading); }, reading,
                              [this] { return TruePressure(); }, 0.02))
            << psi << ": read " << reading << ", true " << TruePressure();
    }
    SendEFC(EFCCALIB_FINISH);
}

TEST_F(CalibrationTest, RefusalsLeaveTheBoardUntouched) {
    HangGuard guard(60000);
    const std::size_t commands = Board().Commands().size();
    // Equal means: "are same", nothing written.
    SendEPC(EPCCALIB_IDLE);
    CString error;
    // No averaging has run since the reset, so both means are still the same. Unlike a refused
    // validation set point, this one returns -1 and also sets the block's error.
    EXPECT_EQ(-1, EPC().ExecuteEPCCalibrationStep(_T("tester"), EPCCALIB_25PSI_DONE, error, 0, 25.0F, 0.0F));
    EXPECT_EQ(Text(2237), error);
    EXPECT_EQ(1, EPC().GetProgress().nError);
    EXPECT_EQ(-1, EPC().ExecuteEPCCalibrationStep(_T("tester"), EPCCALIB_25PSI_DONE, error, 0, std::nanf(""),
                                                  0.0F));
    // The count was taken before the first request, so it covers the reset and both refusals.
    EXPECT_EQ(commands, Board().Commands().size());
    // A step while the last step's thread runs is refused.
    ASSERT_EQ(0, EPC().ExecuteEPCCalibrationStep(_T("tester"), EPCCALIB_STARTED, error, 0, 0.0F, 0.0F));
    EXPECT_EQ(-1,
              EPC().ExecuteEPCCalibrationStep(_T("tester"), EPCCALIB_GAS_DISCONNECTED, error, 0, 0.0F, 0.0F));
    // The abort below must not meet the running thread, so the step is let finish first.
    ASSERT_TRUE(EPC().WaitForStep(30000));
    SendEPC(EPCCALIB_ABORT);
    // EFC: flows that coincide give 2818 and write no constant.
    SendEFC(EFCCALIB_IDLE);
    SendEFC(EFCCALIB_MEASURED_F2, 100.0F);
    EXPECT_EQ(1, EFC().GetProgress().nError) << "the first two flows were never measured: the same";
    EFC().GetEFCCalibLastError(error);
    EXPECT_NE(-1, error.Find(Text(2818)));
    // The EPC step that ran may have sent commands of its own, so the count no longer decides. The
    // search skips what was sent before the test and looks for command 144 alone.
    const std::vector<std::uint16_t> sent = Board().Commands();
    EXPECT_EQ(sent.end(), std::find(sent.begin() + static_cast<long>(commands), sent.end(), 144));
}

// A flow meter reading that is no flow is refused with a text that names
// the reading, at the first point as at the last.
TEST_F(CalibrationTest, AnUnusableFlowReadingIsNamedAsSuch) {
    HangGuard guard(60000);
    struct Case {
        EFCCALIB_STEP step;
        float value;
        const char* shown;
    };
    // The second case sends the last point without the first two. Its reading has to be judged
    // before the flows are compared, or the text would be the one for coinciding flows, as a valid
    // 100.0 gets.
    for (const Case& c :
         {Case{EFCCALIB_MEASURED_F0, -5.0F, "-5.00"}, Case{EFCCALIB_MEASURED_F2, 0.0F, "0.00"}}) {
        SCOPED_TRACE(c.shown);
        SendEFC(EFCCALIB_IDLE);
        SendEFC(c.step, c.value);
        EXPECT_EQ(1, EFC().GetProgress().nError);
        CString error;
        EFC().GetEFCCalibLastError(error);
        EXPECT_NE(std::string::npos, error.ToUtf8().find(std::string("reading ") + c.shown + " mL/min"))
            << error.ToUtf8();
        EXPECT_EQ(std::string::npos, error.ToUtf8().find("Unable to set FlowRate"));
    }
}

// The sensor cannot be read through the whole averaging (50 s): 2154 with
// the point's set flow, and the calibration stays at that point.
TEST_F(CalibrationTest, NoSampleInFiftySecondsFailsTheAveraging) {
    HangGuard guard(180000);
    SendEFC(EFCCALIB_IDLE);
    // Sent without Step, which would wait for the thread to end, because the board has to go
    // silent in the middle of the step.
    SendEFC(EFCCALIB_SETTLING_F0);
    // The settling wait is quiet on the bus: the board goes silent in it.
    ASSERT_TRUE(RunUntil(
        [&] {
            const EpcEfcCalibStatusData block = EFC().GetProgress();
            return block.nCalibStep == EFCCALIB_SETTLING_F0 && block.byReadingCount > 0;
        },
        nullptr, 0));
    m_sim->Silence(kMainBoard);
    // No time is skipped here, so the averaging runs through its whole period on the platform
    // clock; the limit of 120000 ms leaves room for the settling before it.
    const bool ended = RunUntil([&] { return EFC().WaitForStep(0); }, nullptr, 0, 120000);
    // The board answers again before the ASSERT, so a failure here does not leave it silent for
    // TearDown.
    m_sim->Silence(kMainBoard, false);
    ASSERT_TRUE(ended);
    const EpcEfcCalibStatusData block = EFC().GetProgress();
    EXPECT_EQ(1, block.nError);
    EXPECT_EQ(EFCCALIB_AVERAGING_F0, block.nCalibStep);
    CString error;
    EFC().GetEFCCalibLastError(error);
    CString expected;
    // 100.0 is the set flow of the first point, F0.
    expected.Format(Text(2154), 100.0);
    EXPECT_EQ(expected.ToUtf8(), error.ToUtf8());
}

} // namespace
} // namespace engine_test
