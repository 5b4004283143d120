// Run control on real machine threads with scripted states: the refusals of
// the run start, pause and resume of the run, the internal pause, the abort
// and the shut-down.
#include <gtest/gtest.h>

#include <thread>

#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/run_context/core_util.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "controller_test_support.h"
#include "platform/os/event.h"
#include "shared_types/status/status_struct.h"

namespace engine_test {
namespace {

using scripted::Script;

// Tells whether the run activity is taken. The refusal tests call it after a failed start to prove
// that the start left nothing reserved that would block the next one.
bool RunActivityHeld() {
    return CActivityController::GetInstance()->IsExecutingActivity(CActivityController::RUNNING_SEQUENCE) !=
           0;
}

// Adds a two-state run script and start and pause helpers to the controller fixture. The base
// SetUp clears the records and run flags for each test, so the counter and audit checks can expect
// exact totals.
class ControllerRunControlTest : public ControllerTest {
protected:
    void TearDown() override {
        // The check is installed through a static function and would outlive the test. It is
        // removed before the base class waits for the threads.
        CCoreUtil::SetPreRunSanityCheck(nullptr);
        ControllerTest::TearDown();
    }

    // Machine 1 runs Start Up for `startUpMs` (pausable unless said
    // otherwise), then Wait Spl for `waitSplMs`, then ends the run.
    void ScriptRun(DWORD startUpMs, DWORD waitSplMs, bool pausable = true) {
        Script startUp;
        startUp.runMs = startUpMs;
        startUp.pausable = pausable;
        States().Set(1, kRowStartUp, startUp);
        Script waitSpl;
        waitSpl.runMs = waitSplMs;
        States().Set(1, kRowWaitToPrepSample, waitSpl);
        States().Chain(1, {kRowStartUp, kRowWaitToPrepSample});
    }

    // Starts a run without the pre-run checks, or resumes a paused one, since both go through
    // StartStateMachine. The result is returned as well as expected, so a caller can wrap the call
    // in ASSERT_EQ and stop when the start fails.
    int Start(const CString& user = _T("alice")) {
        CString error;
        const int result = Controller().StartStateMachine(user, error, CString(), false);
        EXPECT_EQ(0, result) << error.ToUtf8();
        return result;
    }

    // Pauses the run now (not scheduled) and expects it paused.
    void PauseRun(const CString& user) {
        // The ASSERT macros return without a value, so this helper has to be void. A failed one
        // leaves only the helper, not the calling test.
        CString error;
        ASSERT_EQ(0, Controller().PauseStateMachine(user, false, error, CString())) << error.ToUtf8();
        ASSERT_EQ(SM_PAUSED, Machine(1).GetRunStatus());
        ASSERT_TRUE(Controller().IsPaused());
    }
};

TEST_F(ControllerRunControlTest, RunStartRefusesInItsOrder) {
    HangGuard guard;
    CString error;
    // No instrument id comes before everything, even a shut-down.
    CTOCDeviceIniConfigs::GetInstance()->SetInstrumentId(CString());
    // The missing id and the shut-down now hold together, so the text returned shows which of the
    // two is tested first.
    RunFlags::deviceShuttingDown.store(true);
    EXPECT_EQ(-1, Controller().StartStateMachine(_T("alice"), error, CString(), true));
    EXPECT_EQ(Text(3161), error.ToUtf8());
    CTOCDeviceIniConfigs::GetInstance()->SetInstrumentId(_T("QX-0001"));
    // With the id restored, the shut-down is the only reason left to refuse.
    EXPECT_EQ(-1, Controller().StartStateMachine(_T("alice"), error, CString(), true));
    EXPECT_EQ(Text(2223), error.ToUtf8());
    RunFlags::deviceShuttingDown.store(false);

    // Machine 1 busy without holding the run activity (as Power Up does).
    Machine(1).SetRunStatus(SM_RUNNING);
    EXPECT_EQ(-1, Controller().StartStateMachine(_T("alice"), error, CString(), true));
    EXPECT_EQ(Text(53), error.ToUtf8());
    // Besides refusing, the start must not keep the run activity, or later starts would be refused
    // for the wrong reason.
    EXPECT_FALSE(RunActivityHeld());
    Machine(1).SetRunStatus(SM_ABORTING);
    EXPECT_EQ(-1, Controller().StartStateMachine(_T("alice"), error, CString(), true));
    EXPECT_EQ(Text(2250), error.ToUtf8());
    EXPECT_FALSE(RunActivityHeld());
    // Back to idle, so that the next refusal can come only from the activity held below.
    Machine(1).SetRunStatus(SM_IDLE);

    // The run activity held by something else refuses with its own text.
    ASSERT_EQ(0, CCoreInterface::SetActivityToController(CActivityController::LEAK_TEST, error));
    // Emptied first, so that the non-empty check after the call proves that the refusal itself
    // wrote a text.
    error.Empty();
    EXPECT_EQ(-1, Controller().StartStateMachine(_T("alice"), error, CString(), true));
    EXPECT_FALSE(error.IsEmpty());
    // Given back before the pre-run checks are tried, because a held activity would refuse the
    // start with its own text instead.
    CCoreInterface::ResetActivityToController(CActivityController::LEAK_TEST, error);

    // Failed pre-run checks: their own code for -15 and -50 to -54, else -1001.
    for (const auto& [code, expected] : {std::pair{-37, -1001}, std::pair{-52, -52}, std::pair{-15, -15}}) {
        SCOPED_TRACE(code);
        // The init-capture copies the value because a structured binding cannot be captured by its
        // plain name before C++20. For -37 the start returns -1001, while -52 and -15 come back
        // unchanged.
        CCoreUtil::SetPreRunSanityCheck([code = code](CString& checks) {
            checks = _T("Syringe");
            return code;
        });
        EXPECT_EQ(expected, Controller().StartStateMachine(_T("alice"), error, CString(), true));
        // The message is text 244 followed directly by the list that the check wrote, here
        // "Syringe".
        EXPECT_EQ(Text(244) + "Syringe", error.ToUtf8());
        EXPECT_FALSE(RunActivityHeld());
        EXPECT_FALSE(RunFlags::machineThreadActive[1].load());
    }
    // Without the checks the same run starts.
    ScriptRun(1000, 0);
    // The check that returns -15 is still installed. Success therefore shows that the last
    // argument, false, keeps it from deciding the start.
    EXPECT_EQ(0, Controller().StartStateMachine(_T("alice"), error, CString(), false)) << error.ToUtf8();
    EXPECT_TRUE(WaitForRunEnd());
}

TEST_F(ControllerRunControlTest, UserPauseHoldsTheMachineAndRunResumesIt) {
    HangGuard guard;
    guard.Watch({&Machine(1), &Machine(2)});
    ScriptRun(3000, 0);
    ASSERT_EQ(0, Start());
    PauseRun(_T("alice"));
    // The machine counted as stopped in its waiting section; it then stops
    // at its pause point.
    EXPECT_TRUE(WaitFor([] { return RunFlags::held[1].load(); }));
    EXPECT_EQ(1, Records().CounterCount(5));
    EXPECT_TRUE(Records().LogHas(Text(309)));
    CTOCStatusStruct* status = CTOCHardwareResource::GetStatusStruct();
    EXPECT_EQ(Text(1958), status->GetStatusMsg().ToUtf8());
    EXPECT_EQ(Text(2357), status->GetDtldStatusMsg().ToUtf8());
    EXPECT_EQ(0, States().Visits(1, kRowWaitToPrepSample)) << "held at the end of Start Up";
    EXPECT_EQ("alice", CStateMachineController1::GetActingUser().ToUtf8());

    // "Run" on a paused run resumes it.
    ASSERT_EQ(0, Start(_T("bob")));
    EXPECT_FALSE(Controller().IsPaused());
    EXPECT_EQ("bob", CStateMachineController1::GetActingUser().ToUtf8());
    // Text 1958, shown during the pause, must be gone once the run has resumed.
    EXPECT_TRUE(status->GetStatusMsg().IsEmpty());
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(1, States().Visits(1, kRowWaitToPrepSample));
    EXPECT_EQ(1, Records().CounterCount(3)) << "resuming is not a new run";
    // The audits are read directly, so the lock is held to the end of the test. CounterCount and
    // LogHas take the same non-recursive mutex and must not be called after this line.
    std::lock_guard held(Records().lock);
    // The start is audited as item 1, and the pause and the resume both as item 2. Bob's resume
    // therefore adds {"bob", 2} and no second item 1.
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"alice", 1}, {"alice", 2}, {"bob", 2}}),
              Records().audits);
}

TEST_F(ControllerRunControlTest, RunResumesAMachineHeldByAnInternalPause) {
    HangGuard guard;
    guard.Watch({&Machine(1), &Machine(2)});
    ScriptRun(1000, 0);
    // Takes the script that ScriptRun stored and adds only the hook, so the run time and the chain
    // stay as they were.
    Script waitSpl = States().Get(1, kRowWaitToPrepSample);
    std::atomic<int> pauseResult{99};
    waitSpl.onRun = [this, &pauseResult](CState1& state) {
        // The state gets texts of its own before the pause replaces them, so that their return can
        // be checked after the run.
        state.SetStateMessage(_T("Own"), MSG_TYPE_WARNING);
        state.SetDetailedStateMessage(_T("own detail"));
        pauseResult =
            Controller().InternalPause(1, _T("Waiting..."), _T("Inject now"), MSG_TYPE_FLASH_WARNING, true);
    };
    States().Set(1, kRowWaitToPrepSample, waitSpl);
    ASSERT_EQ(0, Start());
    // The pause thread's last step is its run-log entry.
    ASSERT_TRUE(WaitFor([] { return Records().LogHas(Text(469)); }));
    // The machine reports paused although the controller's IsPaused stays false, so the two must
    // not be treated as the same condition.
    EXPECT_EQ(SM_PAUSED, Machine(1).GetRunStatus());
    // The pointer is taken while the state is held. After the run the machine is in another state,
    // and the restored texts can be read only through this pointer.
    CState1* state = Machine(1).GetCurrentState();
    EXPECT_EQ("Waiting...", state->GetStateMessage().ToUtf8());
    EXPECT_EQ("Inject now", state->GetDetailedStateMessage().ToUtf8());
    EXPECT_FALSE(Controller().IsPaused()) << "an internal pause is not the user's";

    ASSERT_EQ(0, Start(_T("bob")));
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(0, pauseResult.load());
    EXPECT_EQ("Own", state->GetStateMessage().ToUtf8()) << "the state's own texts are back";
    EXPECT_EQ(MSG_TYPE_WARNING, state->GetStateMessageType());
    EXPECT_EQ("own detail", state->GetDetailedStateMessage().ToUtf8());
}

TEST_F(ControllerRunControlTest, PauseRequestsThatCannotBeServedLeaveNoRequest) {
    HangGuard guard;
    guard.Watch({&Machine(1), &Machine(2)});
    CString error;
    EXPECT_EQ(-1, Controller().PauseStateMachine(_T("alice"), false, error, CString()));
    EXPECT_EQ(Text(2246), error.ToUtf8()) << "nothing runs";

    // Start Up is not pausable and far outlasts the pause request, so the request finds no point
    // at which to take effect.
    ScriptRun(600000, 0, false);
    ASSERT_EQ(0, Start());
    // An unserved pause returns 9999, distinct from the -1 of a refused one.
    EXPECT_EQ(9999, Controller().PauseStateMachine(_T("alice"), false, error, CString()));
    EXPECT_EQ(Text(2323), error.ToUtf8());
    // A request left set could still stop the machine at a later pause point, after the caller was
    // told that the pause failed.
    EXPECT_FALSE(RunFlags::userPauseRequest[1].load());
    EXPECT_FALSE(Records().LogHas(Text(2323)));

    // Scheduled: taken later, at the end of a replicate; a second is refused.
    EXPECT_EQ(0, Controller().PauseStateMachine(_T("carol"), true, error, CString()));
    // The string still held text 2323 from the failed pause, so a successful call clears it.
    EXPECT_TRUE(error.IsEmpty());
    EXPECT_TRUE(RunFlags::scheduledPausePending.load());
    EXPECT_EQ("carol", CStateMachineController1::GetScheduledPauseUser().ToUtf8());
    EXPECT_EQ(-1, Controller().PauseStateMachine(_T("carol"), true, error, CString()));
    EXPECT_EQ(Text(3039), error.ToUtf8());
    // A pending scheduled pause blocks an immediate one too, with the same text.
    EXPECT_EQ(-1, Controller().PauseStateMachine(_T("carol"), false, error, CString()));
    EXPECT_EQ(Text(3039), error.ToUtf8());

    ASSERT_EQ(0, Controller().AbortStateMachine(_T("alice"), error, CString()));
    ASSERT_TRUE(WaitForRunEnd());
}

TEST_F(ControllerRunControlTest, APauseWhoseMachineEndsMeanwhileReturns) {
    HangGuard guard;
    guard.Watch({&Machine(1), &Machine(2)});
    // Start Up ends the run through EnterStandby: no pause point follows.
    Script startUp;
    startUp.runMs = 3000;
    startUp.pausable = true;
    States().Set(1, kRowStartUp, startUp);
    ASSERT_EQ(0, Start());
    CString error;
    // The run ends while the call waits for the pause, and the result is the same as when nothing
    // runs: -1 with text 2246.
    EXPECT_EQ(-1, Controller().PauseStateMachine(_T("alice"), false, error, CString()));
    EXPECT_EQ(Text(2246), error.ToUtf8());
    EXPECT_FALSE(RunFlags::userPauseRequest[1].load());
    EXPECT_FALSE(Controller().IsPaused());
    EXPECT_FALSE(Controller().IsPauseInProgress());
    ASSERT_TRUE(WaitForRunEnd());
}

TEST_F(ControllerRunControlTest, AbortFreesAPausedMachineAndASecondAbortIsRefused) {
    HangGuard guard;
    guard.Watch({&Machine(1), &Machine(2)});
    ScriptRun(3000, 0);
    // The abort is held until the second request has been refused.
    platform::Event secondRefused(true, false);
    Script abort;
    // The hook runs on the machine's thread and uses a local event of the test, so the test must
    // wait for the run to end before it returns. The timeout keeps a failed check from holding the
    // abort for good.
    abort.onRun = [&secondRefused](CState1&) { secondRefused.Wait(20000); };
    States().Set(1, kRowAbortVesselDrain, abort);
    ASSERT_EQ(0, Start());
    PauseRun(_T("alice"));
    CString error;
    ASSERT_EQ(0, Controller().AbortStateMachine(_T("dave"), error, CString()));
    EXPECT_EQ(-1, Controller().AbortStateMachine(_T("dave"), error, CString()));
    EXPECT_EQ(Text(2247), error.ToUtf8());
    secondRefused.Set();
    ASSERT_TRUE(WaitForRunEnd());
    // One drain shows that the refused second request did not start another abort.
    EXPECT_EQ(1, States().Visits(1, kRowAbortVesselDrain));
    EXPECT_FALSE(RunFlags::userPauseRequest[1].load());
    EXPECT_EQ(1, Records().CounterCount(7)) << "one manual abort";
    EXPECT_EQ(0, Records().CounterCount(6));
    EXPECT_EQ("dave", CStateMachineController1::GetActingUser().ToUtf8());

    // Text 2248 now replaces 2247, so a caller can tell "nothing to abort" from "already
    // aborting".
    EXPECT_EQ(-1, Controller().AbortStateMachine(_T("dave"), error, CString()));
    EXPECT_EQ(Text(2248), error.ToUtf8()) << "nothing runs";
}

TEST_F(ControllerRunControlTest, ShutdownDuringWhichAMachineRaisesASystemErrorCompletes) {
    HangGuard guard;
    guard.Watch({&Machine(1), &Machine(2)});
    ScriptRun(600000, 0);
    Script abort;
    // The error is raised on the machine's own thread while ShutdownDevice waits for that machine
    // to finish its abort.
    abort.onRun = [](CState1&) {
        CSystemErrorHandler::RaiseSystemError(_T("Valve bank A failed"), _T("Valve bank A failed"),
                                              RUNLOG_ERROR, 0, 0x1);
    };
    States().Set(1, kRowAbortVesselDrain, abort);
    ASSERT_EQ(0, Start());
    CString error;
    ASSERT_EQ(0, Controller().ShutdownDevice(_T("alice"), error));
    // Checked without a wait, because ShutdownDevice must not return before the machines have
    // stopped.
    EXPECT_EQ(0, CStateMachineController1::IsStateMachineRunning());
    // The system error raised inside the abort must not lead to a second one.
    EXPECT_EQ(1, States().Visits(1, kRowAbortVesselDrain));
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(0x1));
    EXPECT_EQ(1, Records().CounterCount(6)) << "the shut-down's automatic abort";
    EXPECT_FALSE(RunFlags::updaterRun.load());
    EXPECT_EQ(0, Controller().ShutdownDevice(_T("alice"), error)) << "a second shut-down returns at once";
    // The device still counts as shutting down, so the pause is refused with 2223 and not with
    // 2246 for an idle machine. The base TearDown resets that flag.
    EXPECT_EQ(-1, Controller().PauseStateMachine(_T("alice"), false, error, CString()));
    EXPECT_EQ(Text(2223), error.ToUtf8());
    // The controller fixture's TearDown does not clear system errors, so bit 0x1 would otherwise
    // still be set when it ends.
    CSystemErrorHandler::ClearAllSystemErrors();
}

TEST_F(ControllerRunControlTest, WaterBlanks) {
    HangGuard guard;
    guard.Watch({&Machine(1), &Machine(2)});
    CString error;
    EXPECT_EQ(-1, Controller().StartWaterBlanks(_T("alice"), 0, 0, error));
    EXPECT_FALSE(RunActivityHeld());
    RunFlags::deviceShuttingDown.store(true);
    EXPECT_EQ(-1, Controller().StartWaterBlanks(_T("alice"), 2, 0, error));
    EXPECT_EQ(Text(2223), error.ToUtf8());
    RunFlags::deviceShuttingDown.store(false);

    // A mode other than the expected 2, so that the later check proves that the start wrote it.
    Machine(1).SetAnalysisMode(7);
    Script startUp;
    startUp.runMs = 600000;
    States().Set(1, kRowStartUp, startUp);
    ASSERT_EQ(0, Controller().StartWaterBlanks(_T("alice"), 2, 0, error)) << error.ToUtf8();
    EXPECT_EQ(2, Machine(1).GetAnalysisMode());
    EXPECT_TRUE(Machine(1).IsWaterBlank());
    EXPECT_TRUE(RunActivityHeld());
    // Start Up must have been entered before the second request, so that the request meets a run
    // in progress.
    ASSERT_TRUE(WaitFor([this] { return States().Visits(1, kRowStartUp) == 1; }));
    EXPECT_EQ(-1, Controller().StartWaterBlanks(_T("alice"), 1, 1, error));
    EXPECT_EQ(Text(2418), error.ToUtf8());
    // Start Up is scripted for 600000 ms, so the run is ended by an abort instead of being waited
    // out.
    ASSERT_EQ(0, Controller().AbortStateMachine(_T("alice"), error, CString()));
    ASSERT_TRUE(WaitForRunEnd());
}

} // namespace
} // namespace engine_test
