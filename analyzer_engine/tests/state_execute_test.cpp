// How a state is carried out: the timed part and its extra time, the abort
// checks, the transition, and the failure path that lets exactly one of the
// two machines run Abort.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_wait_record.h"
#include "analyzer_engine/tests/hang_guard.h"
#include "analyzer_engine/tests/scripted_states.h"
#include "analyzer_engine/tests/state_test_support.h"
#include "platform/os/clock.h"

namespace {

using engine_test::HangGuard;
using engine_test::RunLikeTheRunThread;
using engine_test::StateTest;
using scripted::Script;
using scripted::Step;

// Scripted states are run on real state machines, and the tests check what a visit leaves behind:
// the current state, the run status, the times, the messages and the recorded waits. A test gives
// a script for a machine and a row, makes that state current, sets the machine running and calls
// Execute, which takes the state through its steps and on to the next one. The state's timer moves
// only when UpdateStateTime is called, so a test supplies those ticks from a helper thread or from
// the script itself. The run flags are shared by both machines, and tests that set them also clear
// them. A second fixture covers the header of the memory dump file.
class ExecuteTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        // Waits are measured in platform time, which runs 50 times faster here: five seconds pass
        // in about a tenth of a second.
        platform::Clock::SetScaleForTesting(50);
    }

    void TearDown() override {
        // The scale belongs to the clock and not to this fixture, so it would carry over into
        // later tests.
        platform::Clock::SetScaleForTesting(1);
        StateTest::TearDown();
    }

    std::string StateMessage(StateMachineID id) { return Status().GetStateMsg(id).ToUtf8(); }

    scripted::ScriptedStates m_states;
};

// The state-time updater's part for one state: advances its timer every
// 100 ms while it lives.
class StateTimeUpdater {
public:
    // The thread starts in the initializer and uses the state until the destructor joins it, so
    // the state must outlive this object.
    explicit StateTimeUpdater(CState1& state)
        : m_thread([this, &state] {
              while (m_running.load()) {
                  state.UpdateStateTime(platform::Clock::GetTickCount());
                  platform::Clock::Sleep(100);
              }
          }) {}
    ~StateTimeUpdater() {
        m_running.store(false);
        m_thread.join();
    }
    // The thread holds this object's address, so a copy could not take it over.
    StateTimeUpdater(const StateTimeUpdater&) = delete;
    StateTimeUpdater& operator=(const StateTimeUpdater&) = delete;

private:
    // Must stay declared before m_thread. Members are initialised in that order, and the thread
    // reads this flag as soon as it starts.
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};

// The 60000 ms asked for in Prepare are dropped when the timed part begins, and the 3000 ms asked
// for in Run are kept. The total is therefore 2000 + 3000 = 5000 ms.
TEST_F(ExecuteTest, ExtraTimeCountsOnlyFromTheTimedPart) {
    HangGuard guard;
    CStateMachine1 machine(SM_FIRST);
    Script script;
    script.estimatedMs = 2000;
    script.onPrepare = [](CState1& state) { state.SetExtraTime(60000); };
    script.onRun = [](CState1& state) { state.SetExtraTime(3000); };
    m_states.Set(1, kRowReactTC, script);
    CState1* state = machine.GetStateByRow(kRowReactTC);
    machine.SetCurrentState(state);
    ASSERT_EQ(0, machine.SetRunStatus(SM_RUNNING));

    const DWORD begin = platform::Clock::GetTickCount();
    {
        // The inner block stops and joins the updater before the results are read.
        const StateTimeUpdater updater(*state);
        EXPECT_EQ(0, state->Execute());
    }
    const DWORD took = platform::Clock::GetTickCount() - begin;

    EXPECT_EQ(3000, state->GetExtraTime());
    EXPECT_EQ(5000u, state->GetTotalEstimatedTime());
    // The state really stays for the extra time; it is not only added to the total shown.
    EXPECT_GE(took, 5000u);
    EXPECT_EQ(machine.GetStandbyState(), machine.GetCurrentState());
}

// The script feeds the ticks itself, with no updater thread, so the sums can be checked exactly.
TEST_F(ExecuteTest, ElapsedTimeStandsStillWhilePaused) {
    CStateMachine1 machine(SM_FIRST);
    DWORD beforePause = 0;
    DWORD whilePaused = 0;
    DWORD afterResume = 0;
    Script script;
    script.estimatedMs = 600000;
    script.onRun = [&](CState1& state) {
        CStateMachine1& owner = *state.GetStateMachine();
        const DWORD t0 = platform::Clock::GetTickCount();
        state.UpdateStateTime(t0 + 1000);
        beforePause = state.GetElapsedTime();
        owner.SetRunStatus(SM_PAUSED);
        // Updates during the pause add nothing, but they still move the point the next step is
        // counted from. The update at t0 + 10000 therefore adds 1000 ms, counted from t0 + 9000,
        // and not the whole time since the pause began.
        state.UpdateStateTime(t0 + 5000);
        state.UpdateStateTime(t0 + 9000);
        whilePaused = state.GetElapsedTime();
        owner.SetRunStatus(SM_RUNNING);
        state.UpdateStateTime(t0 + 10000);
        afterResume = state.GetElapsedTime();
        // Let the visit end.
        state.UpdateStateTime(t0 + 2000000);
    };
    m_states.Set(1, kRowDetectTC, script);
    machine.SetCurrentState(machine.GetStateByRow(kRowDetectTC));
    ASSERT_EQ(0, machine.SetRunStatus(SM_RUNNING));
    EXPECT_EQ(0, machine.GetCurrentState()->Execute());

    // Only a lower bound, because the timer was started a little before t0 was taken.
    EXPECT_GE(beforePause, 1000u);
    EXPECT_EQ(beforePause, whilePaused);
    EXPECT_EQ(beforePause + 1000, afterResume);
    // The estimated 600000 ms are shown as ten minutes.
    EXPECT_EQ("10:00", Status().GetTotTmForSt(SM_FIRST).FormatMS().ToUtf8());
}

// The record of the states' waits: only while switched on, each wait with
// its machine, state, start and the time asked for, an aborted one too.
TEST_F(ExecuteTest, WaitRecordKeepsEachWaitWhileSwitchedOn) {
    // Switches the record off however the test ends, also when an ASSERT returns early, since the
    // record is not part of the fixture.
    struct RecordOff {
        ~RecordOff() { state_wait_record::Keep(false); }
    } off;
    CStateMachine1 machine(SM_SECOND);
    ASSERT_EQ(0, machine.SetRunStatus(SM_RUNNING));
    CState1* state = machine.GetStateByRow(kRowDetectTOC);
    EXPECT_EQ(0, state->WaitWithAbortCheck(100));
    EXPECT_TRUE(state_wait_record::Waits().empty());

    state_wait_record::Keep(true);
    const DWORD before = platform::Clock::GetTickCount();
    EXPECT_EQ(0, state->WaitWithAbortCheck(700));
    EXPECT_GE(platform::Clock::GetTickCount() - before, 700U);
    RunFlags::systemAbort.store(true);
    // The flag is already up, so the wait ends early with -1, yet the record keeps the 600000 ms
    // asked for and not the time spent.
    EXPECT_EQ(-1, state->WaitWithAbortCheck(600000));
    RunFlags::systemAbort.store(false);

    const std::vector<state_wait_record::Wait> waits = state_wait_record::Waits();
    ASSERT_EQ(2U, waits.size());
    EXPECT_EQ(700U, waits[0].ms);
    EXPECT_EQ(600000U, waits[1].ms);
    for (const state_wait_record::Wait& wait : waits) {
        EXPECT_EQ(2, wait.machine);
        EXPECT_EQ(static_cast<int>(state->GetStateID()), wait.state);
    }
    EXPECT_GE(waits[0].start, before);
    // The first wait took its full 700 ms before the second could start.
    EXPECT_GE(waits[1].start - waits[0].start, 700U);

    // Switching off also empties the record.
    state_wait_record::Keep(false);
    EXPECT_TRUE(state_wait_record::Waits().empty());
}

// A state lasts its estimated time from its timer's start however quickly
// its work is done: the record times it from there, until the wait after a
// quicker work ended, or for the estimated time when the work outlasted it.
TEST_F(ExecuteTest, WaitRecordTimesAStateFromItsTimerStart) {
    struct RecordOff {
        ~RecordOff() { state_wait_record::Keep(false); }
    } off;
    HangGuard guard;
    struct Case {
        const char* name;
        int estimatedMs;
        DWORD runMs;
    };
    // The work of 500 ms within 2000 leaves a rest to wait for, while the work of 1000 ms outlasts
    // its 300.
    for (const Case& c : {Case{"quicker work", 2000, 500}, Case{"longer work", 300, 1000}}) {
        SCOPED_TRACE(c.name);
        CStateMachine1 machine(SM_FIRST);
        Script script;
        script.estimatedMs = c.estimatedMs;
        script.runMs = c.runMs;
        m_states.Set(1, kRowReactTC, script);
        CState1* state = machine.GetStateByRow(kRowReactTC);
        machine.SetCurrentState(state);
        ASSERT_EQ(0, machine.SetRunStatus(SM_RUNNING));
        // Declared after the machine, so it is joined first at the end of each round, while the
        // state still exists.
        const StateTimeUpdater updater(*state);
        // Switched on only around Execute, so the count of two holds nothing from the setup.
        state_wait_record::Keep(true);
        const DWORD begin = platform::Clock::GetTickCount();
        EXPECT_EQ(0, state->Execute());
        const DWORD end = platform::Clock::GetTickCount();
        const std::vector<state_wait_record::Wait> waits = state_wait_record::Waits();
        state_wait_record::Keep(false);

        // The Run's own wait, then the state's time.
        ASSERT_EQ(2U, waits.size());
        EXPECT_EQ(state_wait_record::Kind::kFixed, waits[0].kind);
        const state_wait_record::Wait& timed = waits[1];
        EXPECT_EQ(state_wait_record::Kind::kStateTime, timed.kind);
        EXPECT_EQ(static_cast<int>(state->GetStateID()), timed.state);
        EXPECT_GE(timed.start, begin);
        // The state's time starts no later than the Run's own wait, so the two entries overlap and
        // must not be added up.
        EXPECT_LE(timed.start, waits[0].start);
        if (c.estimatedMs > static_cast<int>(c.runMs)) {
            // The entry spans the work and the rest after it, so it is at least 2000 ms long and
            // ends between the end of the work and the return of Execute.
            EXPECT_GE(timed.ms, static_cast<DWORD>(c.estimatedMs));
            EXPECT_LE(timed.start + timed.ms, end);
            EXPECT_GE(timed.start + timed.ms, waits[0].start + waits[0].ms);
        } else {
            // Exactly the 300 ms estimated, although the work took 1000: the overrun is not
            // counted as the state's time.
            EXPECT_EQ(static_cast<DWORD>(c.estimatedMs), timed.ms);
        }
    }
}

// The same calls are made twice with the abort flag up, first with the state's check off and then
// with it on.
TEST_F(ExecuteTest, AbortFlagStopsTimedWaitsUnlessTheStateSwitchedItsCheckOff) {
    CStateMachine1 machine(SM_FIRST);
    ASSERT_EQ(0, machine.SetRunStatus(SM_RUNNING));
    CState1* state = machine.GetStateByRow(kRowDetectTOC);
    // Far longer than the test runs, so the time can only show as elapsed because of the abort.
    state->SetBaseTime(600000);
    RunFlags::systemAbort.store(true);

    state->SetAbortCheck(false);
    EXPECT_EQ(0, state->BeginStateTimer());
    // With the check off the wait runs its full length and reports success, and the machine stays
    // running.
    EXPECT_EQ(0, state->WaitWithAbortCheck(600));
    EXPECT_FALSE(state->IsStateTimeElapsed());
    EXPECT_EQ(SM_RUNNING, machine.GetRunStatus());

    state->SetAbortCheck(true);
    // With the check on, each call sees the flag at once. The machine goes to SM_ABORTING and the
    // state shows "Abort*" with no detail text.
    EXPECT_EQ(-1, state->BeginStateTimer());
    EXPECT_EQ(-1, state->WaitWithAbortCheck(600000));
    EXPECT_TRUE(state->IsStateTimeElapsed());
    EXPECT_EQ(SM_ABORTING, machine.GetRunStatus());
    EXPECT_EQ("Abort*", state->GetStateMessage().ToUtf8());
    EXPECT_EQ("", state->GetDetailedStateMessage().ToUtf8());

    RunFlags::systemAbort.store(false);
    // Once the flag is down the state can wait again; nothing of the abort is kept in it.
    EXPECT_EQ(0, state->WaitWithAbortCheck(0));
    EXPECT_FALSE(state->IsAbortRequested());
}

TEST_F(ExecuteTest, ChangeStateRecordsTheLastStateAndRefusesNoState) {
    CStateMachine1 machine(SM_SECOND);
    CState1* from = machine.GetStateByRow(kRowDrain);
    CState1* to = machine.GetStateByRow(kRowRinse);
    machine.SetCurrentState(from);
    from->SetStateMessage(CString(_T("Draining")), MSG_TYPE_TEXT);

    // Without a target the change fails and the current state stays, but the closing log line is
    // still written, with the message of the state being left.
    EXPECT_EQ(-1, from->ChangeState(nullptr));
    EXPECT_EQ(from, machine.GetCurrentState());
    EXPECT_NE(std::string::npos, DebugLog().find("[CState1::ChangeState] - End of Change ...State [Draining]"));

    EXPECT_EQ(0, from->ChangeState(to));
    EXPECT_EQ(to, machine.GetCurrentState());
    EXPECT_EQ(11, machine.GetLastStateID());
    EXPECT_EQ(2, Status().GetStateType(SM_SECOND));
    EXPECT_EQ("00:00", Status().GetTotTmForSt(SM_SECOND).FormatMS().ToUtf8());
}

// One machine fails while the other's thread runs (or not), with results
// pending (or not) from one of them: which of them goes through Abort.
TEST_F(ExecuteTest, FailureGoesToAbortOrLeavesItToTheOtherMachine) {
    struct Case {
        const char* name;
        bool otherRunning;
        bool pending;
        int lastPublisher;
        bool abortStarted;
        bool runsAbort;
    };
    // The first machine is the one that fails. It leaves Abort to the other in two cases: the
    // other's thread runs and the pending results are the other's own, or abort processing has
    // already started. In the remaining rows it runs Abort itself.
    const Case cases[] = {
        {"other not running", false, true, 2, false, true},
        {"nothing to publish", true, false, 2, false, true},
        {"own results pending", true, true, 1, false, true},
        {"other's results pending", true, true, 2, false, false},
        {"other already aborting", false, false, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flags outlive a case, so a value such as abortProcessingStarted would otherwise
        // decide the next one.
        engine_test::ClearRunFlags();
        RunFlags::machineThreadActive[2].store(c.otherRunning);
        RunFlags::publicationPending.store(c.pending);
        RunFlags::lastPublisher.store(c.lastPublisher);
        RunFlags::abortProcessingStarted.store(c.abortStarted);
        Script failing;
        failing.failAt = Step::Prepare;
        m_states.Set(1, kRowInjectAcid, failing);
        CStateMachine1 machine(SM_FIRST);
        machine.SetCurrentState(machine.GetStateByRow(kRowInjectAcid));
        ASSERT_EQ(0, machine.SetRunStatus(SM_RUNNING));

        // Both outcomes return -1, so the result alone doesn't tell which way the machine went;
        // the current state and run status do.
        EXPECT_EQ(-1, machine.GetCurrentState()->Execute());
        if (c.runsAbort) {
            // The machine is left running with Abort as its current state, so its run loop carries
            // on into it, and the started flag keeps the other machine out.
            EXPECT_EQ(machine.GetAbortState(), machine.GetCurrentState());
            EXPECT_EQ(SM_RUNNING, machine.GetRunStatus());
            EXPECT_TRUE(RunFlags::abortProcessingStarted.load());
        } else {
            // This machine is finished: idle, at Standby and showing that text, without having
            // gone through Abort.
            EXPECT_EQ(machine.GetStandbyState(), machine.GetCurrentState());
            EXPECT_EQ(SM_IDLE, machine.GetRunStatus());
            EXPECT_EQ("Standby", StateMessage(SM_FIRST));
        }
    }
}

// Both machines fail at about the same moment, over many runs with varied
// timing: every run has exactly one Abort, and the other machine shows
// "Standby" and ends.
TEST_F(ExecuteTest, BothMachinesFailingRunExactlyOneAbort) {
    HangGuard guard(60000);
    // Replaces the fixture's scale of 50, to get through 500 runs in reasonable time; TearDown
    // sets it back to 1.
    platform::Clock::SetScaleForTesting(500);
    CStateMachineController1* controller = CStateMachineController1::GetInstance();
    CStateMachine1* machines[2] = {controller->GetStateMachine(1), controller->GetStateMachine(2)};
    guard.Watch({machines[0], machines[1]});
    constexpr int kRuns = 500;
    int lastAborts1 = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        engine_test::ClearRunFlags();
        for (int id = 1; id <= 2; ++id) {
            Script failing;
            // Varies the step that fails. In run 1, for example, the first machine fails in Run (2
            // % 3 = 2) and the second in Prepare (3 % 3 = 0).
            failing.failAt = (run + id) % 3 == 0 ? Step::Prepare : Step::Run;
            // Gives 0, 300, 600 or 900 ms of work. In run 3 the first machine gets 900 and the
            // second 600, since 6 % 4 = 2.
            failing.runMs = static_cast<DWORD>(((run * id) % 4) * 300);
            // The two ids differ by one, so in each run this is set for exactly one of the
            // machines.
            failing.failRaisesAbort = (run + id) % 2 == 0;
            m_states.Set(id, kRowReactTC, failing);
            CStateMachine1& machine = *machines[id - 1];
            machine.SetCurrentState(machine.GetStateByRow(kRowReactTC));
        }
        // The visit counts add up over the runs, so each run is judged by the difference.
        const int abortsBefore = m_states.Visits(1, kRowAbortVesselDrain) + m_states.Visits(2, kRowAbortVesselDrain);
        std::thread second([&] {
            // Zero to six yields shift the second thread's start against the first.
            for (int spin = 0; spin < run % 7; ++spin) {
                std::this_thread::yield();
            }
            RunLikeTheRunThread(*machines[1]);
        });
        // The first machine runs on the test's own thread, at the same time as the second.
        RunLikeTheRunThread(*machines[0]);
        second.join();
        const int aborts1 = m_states.Visits(1, kRowAbortVesselDrain);
        const int aborts2 = m_states.Visits(2, kRowAbortVesselDrain);
        // Neither two Aborts nor none will do. An ASSERT, because the check of the bystander below
        // relies on there being exactly one.
        ASSERT_EQ(abortsBefore + 1, aborts1 + aborts2);
        for (CStateMachine1* machine : machines) {
            EXPECT_EQ(SM_IDLE, machine->GetRunStatus());
            EXPECT_EQ(machine->GetStandbyState(), machine->GetCurrentState());
        }
        // The machine that did not abort took the pseudo Standby.
        const StateMachineID bystander = aborts1 > lastAborts1 ? SM_SECOND : SM_FIRST;
        lastAborts1 = aborts1;
        EXPECT_EQ("Standby", StateMessage(bystander));
    }
    // Ends the watch on the two machines before the guard goes out of scope.
    guard.Watch({});
}

} // namespace

namespace {

class StateMemDumpTest : public engine_test::StateTest {
protected:
    // Turns the application's own path into the place on the host where the test can reach the
    // file.
    std::filesystem::path DumpFile() const {
        return Host(std::string(engine_test::kApplicationFolder) + "/StateMemDump.txt");
    }
};

// The result is 1 with the setting off, 0 when the header was written, and negative when the path
// can't be used. A negative result also switches the setting off, so later calls don't try again.
TEST_F(StateMemDumpTest, HeaderIsWrittenWhenWantedAndTheSettingDropsOnABadPath) {
    Settings().UseStateMemoryUsageLog = false;
    EXPECT_EQ(1, CState1::WriteStateMemDumpHeader());
    EXPECT_FALSE(std::filesystem::exists(DumpFile()));

    Settings().UseStateMemoryUsageLog = true;
    EXPECT_EQ(0, CState1::WriteStateMemDumpHeader());
    const std::vector<std::string> lines = engine_test::Lines(engine_test::ReadText(DumpFile()));
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(std::string(48, '='), lines[0]);
    EXPECT_EQ(lines[0], lines[2]);
    // rfind with position 0 tests for the prefix only, since the rest of the line is the start
    // time.
    EXPECT_EQ(0u, lines[1].rfind("DEVICE STARTED AT : [", 0));

    std::filesystem::remove(DumpFile());
    // A directory in the file's place can't be opened for writing.
    std::filesystem::create_directory(DumpFile());
    EXPECT_EQ(-2, CState1::WriteStateMemDumpHeader());
    EXPECT_FALSE(Settings().UseStateMemoryUsageLog);

    std::filesystem::remove(DumpFile());
    { std::ofstream(DumpFile()) << "kept"; }
    // Takes away the right to write, which gives a different code from the directory case.
    std::filesystem::permissions(DumpFile(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                 std::filesystem::perms::others_read);
    // The failure before switched the setting off; without this the call would return 1 and never
    // reach the file.
    Settings().UseStateMemoryUsageLog = true;
    EXPECT_EQ(-3, CState1::WriteStateMemDumpHeader());
    EXPECT_FALSE(Settings().UseStateMemoryUsageLog);
    // A refused write must leave what the file already held.
    EXPECT_EQ("kept", engine_test::ReadText(DumpFile()));
}

} // namespace
