// The pause point, the time limit of a pause's wait for the machine, and the
// user-scheduled pause taken at the end of a replicate.
#include <gtest/gtest.h>

#include <thread>

#include "analyzer_engine/state_machine/state_catalogue.h"
#include "controller_test_support.h"
#include "platform/os/hosting_settings.h"
#include "platform/os/registry.h"
#include "shared_types/status/status_struct.h"

namespace engine_test {
namespace {

using Controller = CStateMachineController1;
using scripted::Script;

// Follows a pause from request to release through the per-machine flags in RunFlags and the run
// status. A request flag makes the machine's thread stop in WaitWhilePaused, which sets held; a
// resume clears requests until none is left and the thread goes on. The first tests set flags and
// status by hand and call the pause point or the resume directly, with a second thread for the
// side that blocks. The last two start a real run with scripted states and pause it through the
// controller.
class ControllerPauseTest : public ControllerTest {};

TEST_F(ControllerPauseTest, PausePointHoldsOnlyWhileARequestIsSetAndNoAbort) {
    HangGuard guard;
    Controller::WaitWhilePaused(1);
    EXPECT_FALSE(RunFlags::held[1].load()) << "no request: returns at once without touching held";
    // An id other than 1 or 2 has to return as well.
    Controller::WaitWhilePaused(3);

    RunFlags::internalPauseRequest[1].store(true);
    // Raised together with the request before the call, which runs on the test thread: nobody else
    // could clear the request.
    RunFlags::systemAbort.store(true);
    Controller::WaitWhilePaused(1);
    EXPECT_FALSE(RunFlags::held[1].load()) << "an abort lets the machine go";
    RunFlags::systemAbort.store(false);

    std::atomic<bool> released{false};
    std::thread machine([&released] {
        Controller::WaitWhilePaused(1);
        released = true;
    });
    // Seeing held set proves that the thread has arrived; the sleep after it then gives a wait
    // that ends too early the time to show itself.
    ASSERT_TRUE(WaitFor([] { return RunFlags::held[1].load(); }));
    platform::Clock::Sleep(2000);
    EXPECT_FALSE(released.load());
    RunFlags::internalPauseRequest[1].store(false);
    machine.join();
    EXPECT_TRUE(released.load());
    EXPECT_FALSE(RunFlags::held[1].load());
}

TEST_F(ControllerPauseTest, ResumeClearsOneRequestAtATime) {
    HangGuard guard;
    // A machine marked running and held with both requests, as a pause
    // point leaves it.
    RunFlags::machineThreadActive[1].store(true);
    Machine(1).SetRunStatus(SM_RUNNING);
    Machine(1).SetRunStatus(SM_PAUSED);
    RunFlags::userPauseRequest[1].store(true);
    RunFlags::internalPauseRequest[1].store(true);
    std::thread machine([] { Controller::WaitWhilePaused(1); });
    ASSERT_TRUE(WaitFor([] { return RunFlags::held[1].load(); }));
    CString error;
    // Each call takes away one request, the user's first. From user and internal both set, the
    // first call leaves only the internal one and the status paused; the second clears that too,
    // the thread leaves its pause point and the status returns to running.
    EXPECT_EQ(0, Controller().ResumeStateMachineByID(1, error));
    EXPECT_FALSE(RunFlags::userPauseRequest[1].load());
    EXPECT_TRUE(RunFlags::internalPauseRequest[1].load());
    EXPECT_EQ(SM_PAUSED, Machine(1).GetRunStatus()) << "still held by the internal request";
    EXPECT_EQ(0, Controller().ResumeStateMachineByID(1, error));
    machine.join();
    EXPECT_EQ(SM_RUNNING, Machine(1).GetRunStatus());

    // Preset to show that a resume with nothing to do still empties the error text.
    error = _T("old");
    RunFlags::userPauseRequest[1].store(true);
    EXPECT_EQ(0, Controller().ResumeStateMachineByID(1, error)) << "not paused";
    EXPECT_TRUE(error.IsEmpty());
    EXPECT_TRUE(RunFlags::userPauseRequest[1].load()) << "a request of a machine not paused stays";
    EXPECT_EQ(-1, Controller().ResumeStateMachineByID(5, error));
    EXPECT_EQ(Text(2804), error.ToUtf8());
    Machine(1).SetRunStatus(SM_IDLE);
    RunFlags::machineThreadActive[1].store(false);
}

// A machine shown paused while it waits for the other machine ends its run
// during the resume's second: it stays idle, not running without a thread.
TEST_F(ControllerPauseTest, AMachineThatLeavesItsRunDuringTheResumeStaysIdle) {
    HangGuard guard;
    // The resume's second at the real pace: the machine surely ends within it.
    platform::Clock::SetScaleForTesting(1.0);
    // No thread runs machine 2 here: the test thread plays its part, first showing it paused and
    // later ending its run.
    RunFlags::machineThreadActive[2].store(true);
    Machine(2).SetRunStatus(SM_RUNNING);
    Machine(2).SetRunStatus(SM_PAUSED);
    RunFlags::internalPauseRequest[2].store(true);
    std::thread resume([this] {
        CString error;
        Controller().ResumeStateMachineByID(2, error);
    });
    // The request cleared: the resume sleeps its second.
    EXPECT_TRUE(WaitFor([] { return !RunFlags::internalPauseRequest[2].load(); }));
    // The resume has to look at the machine again after its sleep. If it simply set SM_RUNNING,
    // that would overwrite the idle status written here and the last check would fail.
    Machine(2).SetRunStatus(SM_IDLE);
    RunFlags::machineThreadActive[2].store(false);
    resume.join();
    EXPECT_EQ(SM_IDLE, Machine(2).GetRunStatus());
}

TEST_F(ControllerPauseTest, APauseGivesUpAfterItsTimeLimitAndLeavesNoRequest) {
    HangGuard guard;
    guard.Watch({&Machine(1), &Machine(2)});
    platform::RegistryKey key;
    ASSERT_EQ(0, platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine,
                                               platform::kHostingSettingsKey, key));
    // The pause's time limit is read from this registry setting. At 3000 it runs out long before
    // the 600000 of the Start Up script.
    ASSERT_EQ(0, key.SetDword(Controller::kPausePointWaitLimitSetting, 3000));
    Script startUp;
    startUp.runMs = 600000;
    startUp.pausable = true;
    States().Set(1, kRowStartUp, startUp);
    CString error;
    ASSERT_EQ(0, Controller().StartStateMachine(_T("alice"), error, CString(), false)) << error.ToUtf8();
    // A pause that gives up must undo itself: besides the -1 and the text in both error and log,
    // the request is cleared and the run stays running. A request left behind would hold the
    // machine at its next pause point, with the caller already told that the pause failed.
    EXPECT_EQ(-1, Controller().PauseStateMachine(_T("alice"), false, error, CString()));
    EXPECT_EQ(Text(2225), error.ToUtf8());
    EXPECT_FALSE(RunFlags::userPauseRequest[1].load());
    EXPECT_EQ(SM_RUNNING, Machine(1).GetRunStatus());
    EXPECT_FALSE(Controller().IsPaused());
    EXPECT_TRUE(Records().LogHas(Text(2225)));
    // Start Up would otherwise go on for the rest of its 600000, so the run is aborted and its end
    // awaited.
    ASSERT_EQ(0, Controller().AbortStateMachine(_T("alice"), error, CString()));
    ASSERT_TRUE(WaitForRunEnd());
}

// A scheduled pause returns 0 at once and only marks itself pending. The run goes on until the
// second state finds the mark and calls UserScheduledPause, which does not return until the
// resume.
TEST_F(ControllerPauseTest, ScheduledPauseIsTakenAtTheEndOfAReplicate) {
    HangGuard guard;
    guard.Watch({&Machine(1), &Machine(2)});
    // Start Up runs while the pause is scheduled; Wait Spl stands in for the
    // replicate's calculation, which takes a pending pause.
    Script startUp;
    startUp.runMs = 3000;
    startUp.pausable = false;
    States().Set(1, kRowStartUp, startUp);
    std::atomic<int> pauseResult{99};
    Script calc;
    // The script keeps a reference to the local pauseResult, so the run has to be over before the
    // test returns; WaitForRunEnd below sees to that.
    calc.onRun = [this, &pauseResult](CState1& state) {
        if (RunFlags::scheduledPausePending.load()) {
            pauseResult = Controller().UserScheduledPause(state.GetStateMachine());
        }
    };
    States().Set(1, kRowWaitToPrepSample, calc);
    States().Chain(1, {kRowStartUp, kRowWaitToPrepSample});
    CString error;
    ASSERT_EQ(0, Controller().StartStateMachine(_T("alice"), error, CString(), false)) << error.ToUtf8();
    // Scheduled by another user than the one who started the run, so the checks can tell whose
    // name the acting user and the audit record carry.
    ASSERT_EQ(0, Controller().PauseStateMachine(_T("carol"), true, error, CString()));
    // The status texts are the last step of marking the run paused.
    ASSERT_TRUE(WaitFor(
        [] { return CTOCHardwareResource::GetStatusStruct()->GetDtldStatusMsg().ToUtf8() == Text(2357); }));
    EXPECT_TRUE(Controller().IsPaused());
    EXPECT_EQ(SM_PAUSED, Machine(1).GetRunStatus());
    EXPECT_EQ(Text(1958), CTOCHardwareResource::GetStatusStruct()->GetStatusMsg().ToUtf8());
    EXPECT_EQ(1, Records().CounterCount(5));
    EXPECT_EQ("carol", Controller::GetActingUser().ToUtf8());
    {
        // The run's threads are still alive and may add records, so the list is read under its
        // lock, and the scope holds the lock only for this look.
        std::lock_guard held(Records().lock);
        EXPECT_EQ((std::pair<std::string, int>{"carol", 2}), Records().audits.back());
    }
    EXPECT_EQ(99, pauseResult.load()) << "the machine stays at its pause point";

    ASSERT_EQ(0, Controller().ResumeStateMachine(_T("alice"), error, CString()));
    // Checked straight after the resume: a mark still pending would make the next replicate pause
    // again.
    EXPECT_FALSE(RunFlags::scheduledPausePending.load());
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(0, pauseResult.load());
}

} // namespace
} // namespace engine_test
