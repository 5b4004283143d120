// The controller's threads on real threads with scripted states: start-up
// through Power Up, a run from Start Up to End Seq on both machines, and the
// wait for every thread at shut-down.
#include <gtest/gtest.h>

#include "analyzer_engine/state_machine/sequence_end.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "controller_test_support.h"
#include "platform/os/event.h"

namespace engine_test {
namespace {

using Controller = CStateMachineController1;
using scripted::Script;

constexpr int kStartUpActivity = 55;

class ControllerThreadsTest : public ControllerTest {
protected:
    // Machine 1: Start Up (long enough for the run start to see it
    // running), Wait Spl, which starts machine 2, then End Seq. Machine 2:
    // Wait Spl, then End Seq.
    void ScriptTwoMachineRun() {
        Script startUp;
        startUp.runMs = 2000;
        States().Set(1, kRowStartUp, startUp);
        Script waitSpl;
        waitSpl.onRun = [this](CState1&) {
            CString error;
            EXPECT_EQ(0, Controller().StartOtherStateMachine(1, error)) << error.ToUtf8();
        };
        States().Set(1, kRowWaitToPrepSample, waitSpl);
        States().Chain(1, {kRowStartUp, kRowWaitToPrepSample, kRowEndOfSequence});
        States().Chain(2, {kRowWaitToPrepSample, kRowEndOfSequence});
    }
};

TEST_F(ControllerThreadsTest, PowerUpToStandbyThenARunOnBothMachinesThenEveryThreadStops) {
    HangGuard guard;
    guard.Watch({&Machine(1), &Machine(2)});
    CString error;
    ASSERT_EQ(0, CCoreInterface::SetActivityToController(kStartUpActivity, error));
    ASSERT_EQ(0, Controller().InitializeStateMachine(_T("alice"), error)) << error.ToUtf8();
    // The start-up activity is given back after the flags are cleared.
    ASSERT_TRUE(WaitFor([] {
        return !RunFlags::initThreadActive.load() &&
               CActivityController::GetInstance()->IsExecutingActivity(CActivityController::POWER_UP) == 0;
    }));
    EXPECT_EQ(1, States().Visits(1, kRowPowerUp));
    EXPECT_EQ(SM_IDLE, Machine(1).GetRunStatus());
    EXPECT_EQ(state_id::kStandby, Machine(1).GetCurrentState()->GetStateID());
    EXPECT_EQ(1, Machine(1).GetChamberID());
    EXPECT_FALSE(RunFlags::machineThreadActive[1].load());
    EXPECT_EQ(1, Records().CounterCount(0)) << "one instrument initialisation counted";
    ASSERT_TRUE(WaitFor([] { return RunFlags::updaterThreadActive.load(); }));

    ScriptTwoMachineRun();
    ASSERT_EQ(0, Controller().StartStateMachine(_T("alice"), error, CString(), true)) << error.ToUtf8();
    ASSERT_TRUE(WaitForRunEnd());
    for (int id = 1; id <= 2; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(1, States().Visits(id, kRowWaitToPrepSample));
        EXPECT_EQ(1, States().Visits(id, kRowEndOfSequence));
        EXPECT_EQ(SM_IDLE, Machine(id).GetRunStatus());
        EXPECT_EQ(state_id::kStandby, Machine(id).GetCurrentState()->GetStateID());
    }
    EXPECT_EQ(1, States().Visits(1, kRowStartUp));
    EXPECT_EQ(0, States().Visits(2, kRowStartUp)) << "the second machine begins at Wait Spl";
    EXPECT_EQ(1, Machine(1).GetChamberID());
    EXPECT_EQ(2, Machine(2).GetChamberID());
    EXPECT_EQ(1, Records().CounterCount(3)) << "one run started";
    EXPECT_TRUE(Records().LogHas(Text(2485).replace(Text(2485).find("%s"), 2, "")));
    {
        std::lock_guard held(Records().lock);
        ASSERT_EQ(1u, Records().audits.size());
        EXPECT_EQ((std::pair<std::string, int>{"alice", 1}), Records().audits[0]);
    }

    // The state-time updater still runs: the shut-down stops it and every
    // thread has ended within the wait.
    EXPECT_EQ(-1, Controller::WaitTillStateMachineStopped(0, error));
    EXPECT_EQ(Text(2387), error.ToUtf8());
    ASSERT_EQ(0, Controller().ShutdownDevice(_T("alice"), error));
    error.Empty();
    EXPECT_EQ(0, Controller::WaitTillStateMachineStopped(30000, error));
    EXPECT_TRUE(error.IsEmpty());
    RunFlags::deviceShuttingDown.store(false);
}

TEST_F(ControllerThreadsTest, StartUpWithoutAChamberEndsTheInitialisationAndFreesItsActivity) {
    HangGuard guard;
    EnableChambers(false, false);
    CString error;
    ASSERT_EQ(0, CCoreInterface::SetActivityToController(kStartUpActivity, error));
    ASSERT_EQ(0, Controller().InitializeStateMachine(_T("alice"), error));
    ASSERT_TRUE(WaitFor([] {
        return !RunFlags::initThreadActive.load() &&
               CActivityController::GetInstance()->IsExecutingActivity(CActivityController::POWER_UP) == 0;
    }));
    EXPECT_EQ(0, States().Visits(1, kRowPowerUp));
    EXPECT_TRUE(Records().LogHas(Text(2795)));
    EXPECT_FALSE(RunFlags::updaterThreadActive.load());
}

// Without Power Up no state time is kept and a run would wait for good: a
// configuration that brings a chamber starts Power Up once, as the start
// would have; one without a chamber, or a second activation, does nothing.
TEST_F(ControllerThreadsTest, AChamberActivatedAfterAStartUpWithoutOneRunsPowerUpOnce) {
    HangGuard guard;
    guard.Watch({&Machine(1)});
    EnableChambers(false, false);
    const auto initialisationOver = [] {
        return !RunFlags::initThreadActive.load() &&
               CActivityController::GetInstance()->IsExecutingActivity(CActivityController::POWER_UP) == 0;
    };
    CString error;
    ASSERT_EQ(0, CCoreInterface::SetActivityToController(kStartUpActivity, error));
    ASSERT_EQ(0, Controller().InitializeStateMachine(_T("alice"), error));
    ASSERT_TRUE(WaitFor(initialisationOver));
    EXPECT_EQ(0, Controller().PowerUpIfStartUpFoundNoChamber(error)) << error.ToUtf8();
    EXPECT_FALSE(RunFlags::initThreadActive.load()) << "still no chamber";

    EnableChambers(false, true);
    ASSERT_EQ(0, Controller().PowerUpIfStartUpFoundNoChamber(error)) << error.ToUtf8();
    ASSERT_TRUE(WaitFor(initialisationOver));
    EXPECT_EQ(1, States().Visits(1, kRowPowerUp));
    EXPECT_EQ(2, Machine(1).GetChamberID());
    EXPECT_EQ(state_id::kStandby, Machine(1).GetCurrentState()->GetStateID());
    ASSERT_TRUE(WaitFor([] { return RunFlags::updaterThreadActive.load(); }));
    EXPECT_EQ(0, Controller().PowerUpIfStartUpFoundNoChamber(error));
    EXPECT_FALSE(RunFlags::initThreadActive.load()) << "Power Up runs once";
    EXPECT_EQ(1, States().Visits(1, kRowPowerUp));

    ASSERT_EQ(0, Controller().ShutdownDevice(_T("alice"), error));
    error.Empty();
    EXPECT_EQ(0, Controller::WaitTillStateMachineStopped(30000, error)) << error.ToUtf8();
    RunFlags::deviceShuttingDown.store(false);
}

TEST_F(ControllerThreadsTest, WaitTillStoppedNamesTheThreadsStillRunningAndKillsNothing) {
    HangGuard guard;
    guard.Watch({&Machine(1), &Machine(2)});
    Script startUp;
    startUp.runMs = 600000;
    States().Set(1, kRowStartUp, startUp);
    CString error;
    ASSERT_EQ(0, Controller().StartStateMachine(_T("alice"), error, CString(), false)) << error.ToUtf8();

    error = _T("before:");
    EXPECT_EQ(-1, Controller::WaitTillStateMachineStopped(2000, error));
    EXPECT_EQ("before:" + Text(2385), error.ToUtf8());
    EXPECT_TRUE(RunFlags::machineThreadActive[1].load()) << "the thread was left running";
    CStateMachineController1::Release();
    EXPECT_EQ(&Controller(), CStateMachineController1::GetInstance())
        << "a controller with a live thread is kept";

    // The thread ends by itself once the run is aborted.
    ASSERT_EQ(0, Controller().AbortStateMachine(_T("alice"), error, CString()));
    error.Empty();
    EXPECT_EQ(0, Controller::WaitTillStateMachineStopped(60000, error)) << error.ToUtf8();
    EXPECT_EQ(1, States().Visits(1, kRowAbortVesselDrain));
}

// Machine 2 stepped aside in the pass before; machine 1 then launches it
// for a new pass and finds the cursor empty before machine 2 has looked.
// Machine 1 steps aside: had it claimed the end, a repetition would reset
// the cursor under machine 2, and the two would each run the first row.
TEST_F(ControllerThreadsTest, APartnerLaunchedForAPassTakesRowsUntilItHasLooked) {
    HangGuard guard;
    guard.Watch({&Machine(1), &Machine(2)});
    platform::Event looked(true, false);
    Script held;
    held.onPrepare = [&looked](CState1&) { looked.Wait(INFINITE); };
    States().Set(2, kRowWaitToPrepSample, held);
    std::atomic<bool> stepsAside{false};
    Script waitSpl;
    waitSpl.onRun = [this, &stepsAside, &looked](CState1&) {
        EXPECT_TRUE(sequence_end::StepAside(2)) << "the pass before";
        CString error;
        EXPECT_EQ(0, Controller().StartOtherStateMachine(1, error)) << error.ToUtf8();
        stepsAside.store(sequence_end::StepAside(1));
        looked.Set();
    };
    States().Set(1, kRowWaitToPrepSample, waitSpl);
    States().Chain(1, {kRowStartUp, kRowWaitToPrepSample});
    CString error;
    ASSERT_EQ(0, Controller().StartStateMachine(_T("alice"), error, CString(), false)) << error.ToUtf8();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_TRUE(stepsAside.load());
    EXPECT_FALSE(RunFlags::sequenceEndClaimed.load());
    EXPECT_EQ(1, States().Visits(2, kRowWaitToPrepSample));
}

TEST_F(ControllerThreadsTest, AFailingRunStartGivesTheRunActivityBack) {
    HangGuard guard;
    CString error;
    // No chamber for machine 1.
    EnableChambers(false, false);
    EXPECT_EQ(-1, Controller().StartStateMachine(_T("alice"), error, CString(), false));
    EXPECT_EQ(Text(2255), error.ToUtf8());
    EXPECT_EQ(0,
              CActivityController::GetInstance()->IsExecutingActivity(CActivityController::RUNNING_SEQUENCE));
    EXPECT_FALSE(RunFlags::machineThreadActive[1].load());
}

} // namespace
} // namespace engine_test
