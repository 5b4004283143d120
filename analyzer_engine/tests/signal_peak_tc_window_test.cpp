// The TC peak window of a combustion Detect TC. A settings block that never
// carried the TC window (a fresh record holds zeros there) or holds an empty
// one must not end the search at the third point with area 0: the fallback
// window 30..90 applies and the peak is integrated whole.
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/tests/signal_peak_test_support.h"
#include "local_records/settings/device_ini_configs.h"

namespace engine_test {
namespace {

// Rise 41..50 by 100 a point to 1100, fall 10 a point: the return to noise
// (2 x 15 counts above the baseline of 100) ends the peak at point 147.
const Signal kPeakAt50 = TrianglePeak(40, 50, 10.0);

class CombustionTCWindowTest : public PeakDetectionTest {
protected:
    void SetUp() override {
        PeakDetectionTest::SetUp();
        CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(OXIDATION_MODE_COMBUSTION);
        // Machine 1 in Detect TC: the detection takes the TC window.
        CStateMachine1* machine = CStateMachineController1::GetInstance()->GetStateMachine(1);
        ASSERT_NE(nullptr, machine);
        CState1* detectTC = machine->GetStateByRow(kRowDetectTC);
        ASSERT_NE(nullptr, detectTC);
        ASSERT_EQ(37, static_cast<int>(detectTC->GetStateID()));
        machine->SetCurrentState(detectTC);
    }

    void TearDown() override {
        Finish();
        CStateMachineController1::Release();
        PeakDetectionTest::TearDown();
    }
};

TEST_F(CombustionTCWindowTest, AMissingOrEmptyTCWindowTakesTheFallbackWindow) {
    const CTOCCnfgPeakSettings fresh;
    struct Case {
        const char* name;
        int startMinimum;
        int windowStart;
        int windowEnd;
    };
    const Case cases[] = {
        {"as a fresh record holds them", fresh.nTCPeakStartMinimum, fresh.nTCPeakMaxWindowStart,
         fresh.nTCPeakMaxWindowEnd},
        {"window end before its start", 5, 90, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTOCCnfgPeakSettings settings = QuietPeakSettings();
        settings.bUseReturnToNoise = TRUE;
        settings.nTCPeakStartMinimum = c.startMinimum;
        settings.nTCPeakMaxWindowStart = c.windowStart;
        settings.nTCPeakMaxWindowEnd = c.windowEnd;
        InstallPeakSettings(settings);
        Start(300);
        Feed(kPeakAt50, 0, 200);
        Finish();
        CTOCRawSignalDataHandler& handler = Handler();
        EXPECT_TRUE(handler.IsPeakStopFound());
        EXPECT_EQ(40, handler.GetPeakStartPoint());
        EXPECT_EQ(147, handler.GetPeakEndPoint());
        EXPECT_DOUBLE_EQ(ReferenceArea(kPeakAt50, 40, 147, 101.0F), handler.GetPeakArea());
    }
}

} // namespace
} // namespace engine_test
