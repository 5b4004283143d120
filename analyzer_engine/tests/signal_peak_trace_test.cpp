// Synthetic traces through the CO2 handler's AddDataPoint: each end test, no
// end, the area as a plain sum, a negative area, the CRDS level, abort, and
// indexes and settings that point outside the points received.
//
// Unless a case says otherwise the traces rise from a baseline of 100 counts
// and the baseline search finds 100, so the level subtracted is
// 100 + 0.5 x 2 = 101 counts. The end search examines the points from the
// maximum - 1 up to n - 5 at the first step (n = 93, the window end + 3), then
// the two points n - 6 and n - 5 at each later point n.
#include <climits>
#include <cmath>

#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/tests/signal_peak_test_support.h"

namespace engine_test {
namespace {

constexpr float kOffset = 101.0F;

struct TraceCase {
    const char* name;
    void (*adjust)(CTOCCnfgPeakSettings&);
    Signal signal;
    long seconds;
    int fed;
    int start;
    int end;
    bool found;
    // The last point of the final integration.
    int integratedTo;
};

void PrintTo(const TraceCase& c, std::ostream* out) {
    *out << c.name;
}

// Rise 21..30 by 100 a point to 1100, fall 10 a point back to 100 at 130.
const Signal kPeakAt30 = TrianglePeak(20, 30, 10.0);

const TraceCase kCases[] = {
    // Heights above the baseline fall to 100 (90 % return) at 120 and to the
    // noise level 2 x 15 = 30 at 127; the return-to-baseline run needs 20
    // evaluations (ten points) and is overtaken by the noise test at 127.
    {"ReturnToNoiseEndsAPeakWhoseBaselineRunHadStarted",
     [](CTOCCnfgPeakSettings& s) {
         s.bUseReturnToNoise = TRUE;
         s.bUseReturnToBaseline = TRUE;
         s.sReturnToBaselinePct = 90;
         s.nCutoffCounterEndOfPeak = 20;
     },
     kPeakAt30, 300, 140, 20, 127, true, 127},
    // Maximum 1000 above the baseline at 60, falling 27 a point: first below
    // 20 % (200) at 90, 30 points later; width 3 predicts 60 + 3 x 30 = 150,
    // declared at the first point after it.
    {"Multiple80EndsAtThePredictedPoint", [](CTOCCnfgPeakSettings& s) { s.nScalePeakWidthAt80PctReturn = 3; },
     TrianglePeak(50, 60, 27.0), 300, 170, 50, 150, true, 150},
    // Falling 7 a point: the 90 % return (100 above the baseline) is first
    // reached at 159 (97); four evaluations later the end is that point - 4.
    {"ReturnToBaselineEndsAtItsFirstPointLessTheCount",
     [](CTOCCnfgPeakSettings& s) {
         s.bUseReturnToBaseline = TRUE;
         s.sReturnToBaselinePct = 90;
     },
     TrianglePeak(20, 30, 7.0), 300, 180, 20, 155, true, 155},
    // Below 20 % from 111 on, but the smoothed slope is negative until its
    // seven points lie on the flat baseline (from 133): four evaluations with
    // a slope >= 0 end the peak at 133 - 4.
    {"D1VEndsAtItsFirstFlatPointLessTheCount", [](CTOCCnfgPeakSettings& s) { s.bUseD1V = TRUE; }, kPeakAt30,
     300, 150, 20, 129, true, 129},
    // No test on and the 20 % crossing (at 111) predicts 30 + 6 x 81 = 516:
    // the scan stops at the detection's end, 120 (reached with point 125),
    // and the last integration ran when the scan stopped at 120 - 6.
    {"WithoutAnEndTheScanStopsAtTheDetectionEnd", [](CTOCCnfgPeakSettings&) {}, kPeakAt30, 120, 126, 20, 120,
     false, 114},
    // One point of 103: one count above the level there, one below at each
    // of the other points from the start at 29 to the last integrated point.
    {"ANegativeAreaIsReportedAsZero", [](CTOCCnfgPeakSettings&) {},
     [](int i) -> WORD { return i == 30 ? 103 : 100; }, 100, 100, 29, 95, false, 94},
    // The maximum at 5: the baseline search would start at 5 - 11.
    {"AMaximumBeforePoint11",
     [](CTOCCnfgPeakSettings& s) {
         s.nPeakMaxWindowStart = 1;
         s.bUseReturnToNoise = TRUE;
     },
     TrianglePeak(0, 5, 10.0), 300, 110, 0, 102, true, 102},
    // A 100 % return makes the baseline search walk to point 0, taking the
    // smoothed slope of points 1 and 2, whose windows start before point 0.
    {"TheSlopeAtTheFirstPoints",
     [](CTOCCnfgPeakSettings& s) {
         s.sReturnToBaselinePct = 100;
         s.nPeakStartMinimum = 0;
         s.bUseReturnToNoise = TRUE;
     },
     TrianglePeak(6, 12, 10.0), 300, 120, 6, 109, true, 109},
    // Window 10..400 in a 100 s detection: the steps run from point 90 and
    // the window ends at the last point received.
    {"ASearchWindowPastTheLastPoint", [](CTOCCnfgPeakSettings& s) { s.nPeakMaxWindowEnd = 400; }, kPeakAt30,
     100, 100, 20, 95, false, 94},
    // 1500 s: analysed as a detection of the buffer's 1200 points.
    {"ADetectionLongerThanTheBuffer", [](CTOCCnfgPeakSettings& s) { s.nScalePeakWidthAt80PctReturn = 100; },
     kPeakAt30, 1500, 1250, 20, 1195, false, 1194},
};

class PeakTraceTest : public PeakDetectionTest, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(PeakTraceTest, FindsTheStartTheEndAndThePlainSumArea) {
    const TraceCase& c = GetParam();
    CTOCCnfgPeakSettings settings = QuietPeakSettings();
    c.adjust(settings);
    InstallPeakSettings(settings);
    Start(c.seconds);
    Feed(c.signal, 0, c.fed);

    EXPECT_EQ(c.start, Handler().GetPeakStartPoint());
    EXPECT_EQ(c.end, Handler().GetPeakEndPoint());
    EXPECT_EQ(c.found, Handler().IsPeakStopFound());
    EXPECT_EQ(ReferenceArea(c.signal, c.start, c.integratedTo, kOffset), Handler().GetPeakArea());
    EXPECT_TRUE(RunLog().empty());
}

INSTANTIATE_TEST_SUITE_P(Traces, PeakTraceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PeakDetectionTest, TheLongDetectionIsNotedOnceInTheDebugLog) {
    CTOCCnfgPeakSettings settings = QuietPeakSettings();
    settings.nScalePeakWidthAt80PctReturn = 100;
    InstallPeakSettings(settings);
    Start(1500);
    Feed(kPeakAt30, 0, 1250);
    Finish();
    EXPECT_EQ(1, TraceLinesWith("signal buffer"));
}

TEST_F(PeakDetectionTest, TheCRDSLevelIsSignalledOncePerStepAndEndsNothing) {
    // Falling 20 a point from 1100 at 30: at or below 15 % (150, the default
    // 85 % return) from 73 on. Two evaluations in a row are needed: the
    // first step sees 16 such points (73..88) and signals once; each later
    // point's step sees two and signals again.
    CTOCCnfgPeakSettings settings = QuietPeakSettings();
    settings.nCutoffCounterEndOfPeak = 2;
    InstallPeakSettings(settings);
    Start(300);
    Feed(TrianglePeak(20, 30, 20.0), 0, 100);

    EXPECT_TRUE(Handler().m_eventCRDSPeakEnd.Wait(0));
    EXPECT_FALSE(Handler().IsPeakStopFound());
    Finish();
    EXPECT_EQ(1 + (100 - 93), TraceLinesWith("CRDS Peak End found."));
}

TEST_F(PeakDetectionTest, AbortSetsTheThreeEventsAtTheNextPoint) {
    CStateMachine1 machine(SM_FIRST);
    machine.SetCO2DetectorMode(1);
    Start(300, &machine);
    Feed(kPeakAt30, 0, 50); // before the first step: no peak start yet
    RunFlags::systemAbort = true;
    Feed(kPeakAt30, 50, 51);

    // The wait ends on its event, not at its 300 s time-out.
    m_wait.join();
    EXPECT_EQ(0, m_waitResult);
    EXPECT_TRUE(Handler().m_eventPeakStartFound.Wait(0));
    EXPECT_TRUE(Handler().m_eventCRDSPeakEnd.Wait(0));
    EXPECT_EQ(0, Handler().IsInDetectionState());
    EXPECT_EQ(0, machine.GetCO2DetectorMode());
    EXPECT_EQ(-1, Handler().GetPeakStartPoint());
}

TEST_F(PeakDetectionTest, ANonFiniteLinearisationGivesAreaZeroAndOneRunLogError) {
    // c1 = -1/128: the rational form divides by 1 - x/128, zero for the
    // height 128 that the plateau of 229 gives above the level of 101. The
    // detection integrates six times near its end; the error is logged once.
    InstallCoefficients({{{1.0, 0}, {-7.8125, -3}, {0.0, 0}, {0.0, 0}, {0.0, 0}, {0.0, 0}}});
    Start(100);
    Feed([](int i) -> WORD { return i >= 25 && i <= 35 ? 229 : 100; }, 0, 100);
    Finish();

    EXPECT_EQ(0.0, Handler().GetPeakArea());
    const auto runLog = RunLog();
    ASSERT_EQ(1U, runLog.size());
    EXPECT_EQ(Text(9330), runLog[0].first);
    EXPECT_EQ(RUNLOG_ERROR, runLog[0].second);
}

TEST_F(PeakDetectionTest, SettingsFromAFileCannotLeadOutsideThePoints) {
    const auto extreme = [](void (*adjust)(CTOCCnfgPeakSettings&)) {
        CTOCCnfgPeakSettings settings = QuietPeakSettings();
        settings.bUseReturnToNoise = TRUE;
        settings.bUseReturnToBaseline = TRUE;
        settings.bUseD1V = TRUE;
        adjust(settings);
        return settings;
    };
    const CTOCCnfgPeakSettings records[] = {
        extreme([](CTOCCnfgPeakSettings& s) {
            s.nPeakMaxWindowStart = INT_MIN;
            s.nPeakMaxWindowEnd = INT_MAX;
            s.nPeakStartMinimum = INT_MIN;
        }),
        extreme([](CTOCCnfgPeakSettings& s) {
            s.nPeakMaxWindowStart = 5000;
            s.nPeakMaxWindowEnd = -5000;
            s.nCutoffCounterEndOfPeak = 0;
        }),
        extreme([](CTOCCnfgPeakSettings& s) {
            s.nCutoffCounterEndOfPeak = INT_MIN;
            s.nScalePeakWidthAt80PctReturn = INT_MAX;
            s.nReturnToNoiseMultiplier = INT_MAX;
            s.nNoisePeakToPeak = INT_MAX;
        }),
        extreme([](CTOCCnfgPeakSettings& s) {
            s.nCutoffCounterEndOfPeak = INT_MAX;
            s.nScalePeakWidthAt80PctReturn = INT_MIN;
            s.sReturnToBaselinePct = SHRT_MIN;
            s.nMinReturnToBaseline = INT_MIN;
            s.nPeakStartD1VThreshold = INT_MIN;
        }),
    };
    for (const CTOCCnfgPeakSettings& settings : records) {
        InstallPeakSettings(settings);
        Start(150);
        Feed(kPeakAt30, 0, 150);
        Finish();
        const double area = Handler().GetPeakArea();
        EXPECT_TRUE(std::isfinite(area));
        EXPECT_GE(area, 0.0);
    }
}

} // namespace
} // namespace engine_test
