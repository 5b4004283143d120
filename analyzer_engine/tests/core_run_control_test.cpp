// Run control through the core's commands on real machine threads with
// scripted states: the active user acts, the pause command toggles, and the
// run state reads as the panel expects.
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

#include "analyzer_engine/state_machine/state_catalogue.h"
#include "local_records/settings/device_ini_configs.h"
#include "platform/os/host_path.h"
#include "controller_test_support.h"

namespace engine_test {
namespace {

using scripted::Script;

// Starts, pauses, resumes and aborts scripted runs through the core's commands and checks the
// acting user, the run state and the marker of an unfinished run. ScriptRun sets up the states for
// machine 1 before it calls for the controller, and the tests then start the run themselves. Work
// happens on machine threads, so the tests wait for the run to end before they read final counts.
// SetUp makes "alice" the active user, and tests that switch users do so in mid-run.
class CoreRunControlTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        CCoreInterface::SetActiveUserID(_T("alice"));
    }
    void TearDown() override {
        CCoreInterface::SetActiveUserID(CString());
        ControllerTest::TearDown();
    }

    // Machine 1 runs a pausable Start Up, then a short Wait Spl.
    void ScriptRun() {
        Script startUp;
        // Three seconds give the test time to pause or abort while Start Up is still working; a
        // much shorter state could end first.
        startUp.runMs = 3000;
        startUp.pausable = true;
        States().Set(1, kRowStartUp, startUp);
        Script waitSpl;
        States().Set(1, kRowWaitToPrepSample, waitSpl);
        // The order of the list is the order of the run, so a visit to the second row shows that
        // the machine got past Start Up.
        States().Chain(1, {kRowStartUp, kRowWaitToPrepSample});
        Controller();
    }
};

TEST_F(CoreRunControlTest, PauseRunPausesThenResumesTheRun) {
    HangGuard guard;
    ScriptRun();
    // Covers both machines before the run starts, so a hang anywhere in the test is within the
    // guard's reach.
    guard.Watch({&Machine(1), &Machine(2)});
    CString error;
    // This command answers 0 for a running machine and -1 for an idle one, so it must not be used
    // as a plain true or false.
    EXPECT_EQ(-1, CCoreInterface::IsSMRunning(CString(), error)) << "idle";
    ASSERT_EQ(0, CCoreInterface::StartRun(error, 0)) << error.ToUtf8();
    EXPECT_EQ(0, CCoreInterface::IsSMRunning(CString(), error));

    ASSERT_EQ(0, CCoreInterface::PauseRun(false, error)) << error.ToUtf8();
    EXPECT_TRUE(Controller().IsPaused());
    EXPECT_EQ(0, CCoreInterface::IsSMRunning(CString(), error)) << "a paused run still counts";
    EXPECT_EQ("alice", CStateMachineController1::GetActingUser().ToUtf8());

    // The user changes while the run is paused, so "bob" as the acting user can only come from the
    // second pause command.
    CCoreInterface::SetActiveUserID(_T("bob"));
    // The same call with the same argument as before; the paused state alone decides that it
    // resumes.
    ASSERT_EQ(0, CCoreInterface::PauseRun(false, error)) << error.ToUtf8();
    EXPECT_FALSE(Controller().IsPaused());
    EXPECT_EQ("bob", CStateMachineController1::GetActingUser().ToUtf8());
    ASSERT_TRUE(WaitForRunEnd());
    // Exactly one visit means that the pause neither cut the run short nor made the state repeat.
    EXPECT_EQ(1, States().Visits(1, kRowWaitToPrepSample));
}

TEST_F(CoreRunControlTest, AbortRunActsAsTheActiveUser) {
    HangGuard guard;
    ScriptRun();
    guard.Watch({&Machine(1), &Machine(2)});
    CString error;
    ASSERT_EQ(0, CCoreInterface::StartRun(error, 0)) << error.ToUtf8();
    // The run was started under "alice", so finding "dave" at the end shows that the abort itself
    // sets the acting user.
    CCoreInterface::SetActiveUserID(_T("dave"));
    ASSERT_EQ(0, CCoreInterface::AbortRun(error)) << error.ToUtf8();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ("dave", CStateMachineController1::GetActingUser().ToUtf8());
    EXPECT_EQ(1, Records().CounterCount(7)) << "one manual abort";
}

TEST_F(CoreRunControlTest, ReleaseAndWakeUpOutsideGasSaver) {
    CString error = _T("old");
    // Succeeds and leaves the old text in place, so callers cannot expect the message to be
    // cleared.
    EXPECT_EQ(0, CCoreInterface::ReleaseSM(error));
    EXPECT_EQ("old", error.ToUtf8());
    Controller();
    // The wake-up reaches the controller, which has nothing to wake.
    EXPECT_EQ(-1, CCoreInterface::SMStartup(CString(), false, error));
    EXPECT_NE(std::string::npos, error.ToUtf8().find("neither in the"));
}

TEST_F(CoreRunControlTest, TheRunStartedMarkerTellsHowTheLastRunEnded) {
    const std::optional<std::string> marker =
        platform::HostPath::Resolve(CTOCDeviceIniConfigs::GetInstance()->GetRunStartedDatabasePath().ToUtf8());
    // Has to stop the test on failure, as the path is dereferenced on the next line.
    ASSERT_TRUE(marker.has_value());
    // Creates the folder only. The marker is still absent, which is why the first status reads as
    // normal.
    std::filesystem::create_directories(std::filesystem::path(*marker).parent_path());
    EXPECT_EQ(RUN_TERMINATION_NORMAL, CCoreInterface::LastRunTerminationStatus());
    // A run that never ended leaves its marker behind (a power loss).
    ASSERT_EQ(0, CStateMachineController1::SetRunStartedFlag());
    EXPECT_EQ(RUN_TERMINATION_ABNORMAL, CCoreInterface::LastRunTerminationStatus());
    // Asking for the status left the marker in place, since there is still one to delete here. The
    // result is 1 when a marker was removed and 0 when there was none.
    EXPECT_EQ(1, CCoreInterface::ResetRunStartedFlag());
    EXPECT_EQ(RUN_TERMINATION_NORMAL, CCoreInterface::LastRunTerminationStatus());
    EXPECT_EQ(0, CCoreInterface::ResetRunStartedFlag()) << "nothing left to delete";
}

} // namespace
} // namespace engine_test
