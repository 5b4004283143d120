// The diagnostics commands reach the real handlers: a calibration opened
// and aborted through the commands takes and gives back its activity and
// shows its step, and a missing result record is refused.
#include <gtest/gtest.h>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/tests/maintenance_test_support.h"
#include "shared_types/status/activity_controller.h"

namespace engine_test {
namespace {

// The calibration steps as the panel sends them.
constexpr int kAbortStep = 0;
// This number has two uses: sent as a command it opens a calibration, and reported as a state it
// means that none is running.
constexpr int kIdleStep = 1;
// The state query reports this after an EPC calibration has been opened with kIdleStep.
constexpr int kEPCStarted = 101;

// Adds a look at the activity controller to the maintenance fixture, because the commands' results
// alone don't show whether an activity was taken or given back.
class CoreMaintDiagnosticsTest : public MaintenanceTest {
protected:
    static bool Executing(CActivityController::ACTIVITY_MASK activity) {
        return CActivityController::GetInstance()->IsExecutingActivity(activity) != 0;
    }
};

TEST_F(CoreMaintDiagnosticsTest, CalibrationsOpenAndAbortThroughTheCommands) {
    CString error;
    // Opening takes the activity and moves the reported step from 1 to 101.
    ASSERT_EQ(0, CCoreInterface::ExecuteEPCCalibrationStep(_T("alice"), kIdleStep, error, 0, 0.0F, 0.0F))
        << error.ToUtf8();
    EXPECT_TRUE(Executing(CActivityController::EPC_CALIBRATION));
    int step = 0;
    EXPECT_EQ(0, CCoreInterface::GetEPCCalibCurrentState(step, error));
    EXPECT_EQ(kEPCStarted, step);
    // The abort must undo both effects: the step goes back to 1 and the activity is free again.
    EXPECT_EQ(0, CCoreInterface::ExecuteEPCCalibrationStep(_T("alice"), kAbortStep, error, 0, 0.0F, 0.0F));
    EXPECT_EQ(0, CCoreInterface::GetEPCCalibCurrentState(step, error));
    EXPECT_EQ(kIdleStep, step);
    EXPECT_FALSE(Executing(CActivityController::EPC_CALIBRATION));
    // The old text has to be overwritten with an empty one, which also shows that an abort isn't
    // recorded as an error.
    CString last = _T("stale");
    EXPECT_EQ(0, CCoreInterface::GetEPCCalibLastError(last, error));
    EXPECT_TRUE(last.IsEmpty());

    // The EPC activity was given back above, so it is no longer held when this calibration asks
    // for its own.
    ASSERT_EQ(0, CCoreInterface::ExecuteEFCCalibrationStep(_T("bob"), kIdleStep, 1, error, 0, 0.0F, 0.0F))
        << error.ToUtf8();
    EXPECT_TRUE(Executing(CActivityController::EFC_CALIBRATION));
    EXPECT_EQ(0, CCoreInterface::ExecuteEFCCalibrationStep(_T("bob"), kAbortStep, 1, error, 0, 0.0F, 0.0F));
    EXPECT_EQ(0, CCoreInterface::GetEFCCalibCurrentState(step, error));
    EXPECT_EQ(kIdleStep, step);
    EXPECT_FALSE(Executing(CActivityController::EFC_CALIBRATION));
}

TEST_F(CoreMaintDiagnosticsTest, SelfTestResultsNeedARecord) {
    CString error;
    EXPECT_EQ(-1, CCoreInterface::GetCurSelfTestResults(_T("alice"), nullptr, error));
    EXPECT_EQ(Text(2228), error.ToUtf8());
    // Emptied so that the second text can only come from the second command.
    error.Empty();
    EXPECT_EQ(-1, CCoreInterface::GetLastSelfTestResults(_T("alice"), nullptr, error));
    EXPECT_EQ(Text(2228), error.ToUtf8());
}

} // namespace
} // namespace engine_test
