// A state machine's table of states, run status transitions, syringe
// sharing and schematic.
#include <gtest/gtest.h>

#include "analyzer_engine/state_machine/elapsed_tick_timer.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/tests/state_test_support.h"
#include "platform/os/clock.h"
#include "shared_types/records/module_settings.h"

namespace {

using engine_test::StateTest;

// Checks what a freshly built CStateMachine1 holds and what it passes on to the shared status
// object. Rows and state ids lead to state objects, SetRunStatus moves the machine between four
// statuses, and some of these moves also drop a pending need for the syringe. Current state,
// chamber and image are set on the machine and read back from Status(). Tests of elapsed time set
// the platform clock, which runs on from the value given, so they compare with a margin.
class StateMachineTableTest : public StateTest {};

TEST_F(StateMachineTableTest, NewMachineIsIdleInStandbyWithoutChamberOrSyringeNeed) {
    CStateMachine1 machine(SM_SECOND);
    EXPECT_EQ(SM_SECOND, machine.GetStateMachineID());
    EXPECT_EQ(SM_IDLE, machine.GetRunStatus());
    ASSERT_NE(nullptr, machine.GetCurrentState());
    EXPECT_EQ(1, machine.GetCurrentState()->GetStateID());
    EXPECT_EQ(0, machine.GetChamberID());
    EXPECT_EQ(4, machine.GetFlowPath());
    // The value has three meanings: -1 for no need of the syringe, 0 for a need at once, and a
    // positive number for the milliseconds left.
    EXPECT_EQ(-1, machine.GetApproxFreeSyringeTime());
}

TEST_F(StateMachineTableTest, StatesCarryTheirRowsValues) {
    CStateMachine1 machine(SM_FIRST);
    // The row is a place in the table and the id belongs to the state, so the two must not be
    // mixed up: rows 31 and 32 both carry id 42, with different messages and times. Base times are
    // in milliseconds.
    struct Row {
        int row;
        int id;
        int type;
        const char* message;
        DWORD baseTime;
        bool pausable;
    };
    // Values as the state table lists them; Abort's base time is the drain
    // settings' default 5 s x 1000 + 25000.
    const Row rows[] = {
        {1, 48, 7, "Aborting", 30000, true},
        {5, 1, 0, "Standby", 0, false},
        {7, 49, 1, "Power Up*", 30000, true},
        {29, 36, 6, "", 5000, false},
        {31, 42, 6, "End TC*", 1000, false},
        {32, 42, 6, "", 0, true},
        {37, 30, 5, "", 900000, true},
        {43, 20, 5, "Inj  Smpl & Rgnts", 20, true},
        {48, 52, 6, "CRDS Sniff", 1000, false},
        {51, 55, 6, "CRDS Baseline Return", 1000, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.row);
        CState1* state = machine.GetStateByRow(row.row);
        // Ends the test on a missing row, because the lines below dereference the pointer.
        ASSERT_NE(nullptr, state);
        EXPECT_EQ(row.id, state->GetStateID());
        EXPECT_EQ(row.type, state->GetStateType());
        EXPECT_EQ(row.message, state->GetStateMessage().ToUtf8());
        EXPECT_EQ(row.baseTime, state->GetTotalEstimatedTime());
        EXPECT_EQ(row.pausable, state->IsPausable());
        // A state refers back to the machine that built it, which is how it finds its chamber and
        // run status.
        EXPECT_EQ(&machine, state->GetStateMachine());
    }
    // Rows count from 1, so 0 is no row, and 52 lies past row 51, which is listed above. Both give
    // null and no error.
    EXPECT_EQ(nullptr, machine.GetStateByRow(0));
    EXPECT_EQ(nullptr, machine.GetStateByRow(52));
    // 42 names End TC first; 3 names no state.
    EXPECT_EQ(machine.GetStateByRow(31), machine.GetState(static_cast<STATES_ENUM>(42)));
    EXPECT_EQ(nullptr, machine.GetState(static_cast<STATES_ENUM>(3)));
}

TEST_F(StateMachineTableTest, AbortBaseTimeFollowsTheDrainSettings) {
    CTOCCnfgDrainSettings drain;
    drain.DrainPressurizeTimeInSec = 8;
    CString error;
    ASSERT_EQ(0, CUnnamedActiveConfigHandler::GetInstance()->UpdateUnnamedConfigStruct(&drain, UCT_CnfgDrainSettings,
                                                                                        error));
    // Built after the settings are stored, so that its Abort state can pick up the 8 s: 8 x 1000 +
    // 25000 = 33000 ms.
    CStateMachine1 machine(SM_FIRST);
    EXPECT_EQ(33000u, machine.GetAbortState()->GetTotalEstimatedTime());
}

TEST_F(StateMachineTableTest, RunStatusTransitionsFollowTheTable) {
    // Rows: from idle, running, aborting, paused; columns: to the same.
    const bool allowed[4][4] = {
        {true, true, false, false},
        {true, true, true, true},
        {true, false, true, false},
        {true, true, true, true},
    };
    // The indices double as the status values, so the rows and columns have to stay in the order
    // of the enumeration. A fresh machine for a pair keeps one transition from influencing the
    // next.
    for (int from = 0; from < 4; ++from) {
        for (int to = 0; to < 4; ++to) {
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            CStateMachine1 machine(SM_FIRST);
            // Aborting and paused cannot be entered from idle, so the starting status is reached
            // by way of running. For running itself the second call is a change to the same
            // status, which the table allows.
            if (from != SM_IDLE) {
                ASSERT_EQ(0, machine.SetRunStatus(SM_RUNNING));
                ASSERT_EQ(0, machine.SetRunStatus(from));
            }
            // A refused change returns -1 and leaves the status as it was: idle to paused, 0 to 3,
            // fails and the machine stays idle.
            EXPECT_EQ(allowed[from][to] ? 0 : -1, machine.SetRunStatus(to));
            EXPECT_EQ(allowed[from][to] ? to : from, machine.GetRunStatus());
        }
    }
    CStateMachine1 machine(SM_FIRST);
    // Values outside 0 to 3 are refused in the same way and do not disturb the status.
    EXPECT_EQ(-1, machine.SetRunStatus(4));
    EXPECT_EQ(-1, machine.SetRunStatus(-1));
    EXPECT_EQ(SM_IDLE, machine.GetRunStatus());
}

TEST_F(StateMachineTableTest, LeavingIdleOrAbortingDropsTheSyringeNeed) {
    CStateMachine1 machine(SM_FIRST);
    // Recorded while the machine is idle, so that the change to running has a need to drop.
    machine.IntimateImmediateRequirementForSyringe();
    ASSERT_EQ(0, machine.GetApproxFreeSyringeTime());
    ASSERT_EQ(0, machine.SetRunStatus(SM_RUNNING));
    EXPECT_EQ(-1, machine.GetApproxFreeSyringeTime());

    machine.IntimateImmediateRequirementForSyringe();
    ASSERT_EQ(0, machine.SetRunStatus(SM_PAUSED));
    EXPECT_EQ(0, machine.GetApproxFreeSyringeTime()) << "running to paused keeps the need";
    // Idle is reached through aborting here, and the need is looked at after both steps.
    ASSERT_EQ(0, machine.SetRunStatus(SM_ABORTING));
    ASSERT_EQ(0, machine.SetRunStatus(SM_IDLE));
    EXPECT_EQ(-1, machine.GetApproxFreeSyringeTime());
}

TEST_F(StateMachineTableTest, SyringeFreeTimeCountsDownFromTheRelease) {
    CStateMachine1 machine(SM_FIRST);
    // A fixed tick makes the release time known: the syringe is due at about 5000000 + 60000.
    platform::Clock::SetTickForTesting(5000000);
    machine.LogSyringeReleasedTime();
    machine.SetApproxSyringeFreeTime(60000);
    const int remaining = machine.GetApproxFreeSyringeTime();
    EXPECT_LE(remaining, 60000);
    // The lower bound leaves 10 s of slack for the clock running on between the release and the
    // reading.
    EXPECT_GT(remaining, 50000);
    // The clock goes on from a tick set for testing: a margin for the time the release took to log.
    platform::Clock::SetTickForTesting(5000000 + 60000 + 5000);
    // About 65 s after the release the 60 s are used up. The result stops at 0 and does not go
    // negative, where -1 would be read as no need at all.
    EXPECT_EQ(0, machine.GetApproxFreeSyringeTime());
    EXPECT_NE(std::string::npos, DebugLog().find("SM 1 requires the Syringe IMMEDIATELY - 2!!!"));

    machine.NoImmediateCrossStateSyringeRequirement();
    EXPECT_EQ(-1, machine.GetApproxFreeSyringeTime());
}

TEST_F(StateMachineTableTest, EnterStandbyMakesStandbyCurrentAndTheMachineIdle) {
    CStateMachine1 machine(SM_FIRST);
    // Status, current state and syringe need are all moved away from their standby values first,
    // so that the checks below show EnterStandby resetting all three.
    ASSERT_EQ(0, machine.SetRunStatus(SM_RUNNING));
    machine.SetCurrentState(machine.GetStateByRow(kRowEndOfSequence));
    machine.IntimateImmediateRequirementForSyringe();
    EXPECT_EQ(0, machine.EnterStandby());
    EXPECT_EQ(machine.GetStandbyState(), machine.GetCurrentState());
    // The id of the state that was left, kept when Standby takes its place.
    EXPECT_EQ(6, machine.GetLastStateID());
    EXPECT_EQ(SM_IDLE, machine.GetRunStatus());
    EXPECT_EQ(-1, machine.GetApproxFreeSyringeTime());
    // Type 0 is Standby's type, here as published for this machine.
    EXPECT_EQ(0, Status().GetStateType(SM_FIRST));
}

TEST_F(StateMachineTableTest, ImageIsPublishedOnlyWhenItsCounterIsNew) {
    CStateMachine1 machine(SM_SECOND);
    // A copy of the held image. Changing its components gives it a new counter, and that is what
    // makes the machine accept and publish it.
    CStateImage image = machine.GetStateImage();
    image.SetImageComponents(CStateImage::INTRO_ACID, CStateImage::SYRINGE_DEFAULT, CStateImage::CHAMBER_DEFAULT,
                             CStateImage::FURNACE_DEFAULT, CStateImage::EFC_DEFAULT, CStateImage::NDIR_DEFAULT,
                             CStateImage::TNB_DEFAULT);
    machine.SetStateImage(image);
    EXPECT_EQ(CStateImage::INTRO_ACID, Status().GetStateImageForStateMacine(SM_SECOND).GetImageIntro());

    // The held image again (same counter) is no change: nothing is published.
    CStateImage other;
    // Serves as a marker placed straight into the status. Had the machine published again, its
    // INTRO_ACID would have replaced INTRO_RINSE.
    other.SetImageIntro(CStateImage::INTRO_RINSE);
    Status().SetStateImageForStateMacine(SM_SECOND, other);
    machine.SetStateImage(machine.GetStateImage());
    EXPECT_EQ(CStateImage::INTRO_RINSE, Status().GetStateImageForStateMacine(SM_SECOND).GetImageIntro());
}

TEST_F(StateMachineTableTest, StopwatchSpansTheTickWrap) {
    CElapsedTickTimer timer;
    // Lies 0x100 ticks before the wrap; the second setting lies 0x100 after it, so the true span
    // is 0x200, or 512 ms.
    platform::Clock::SetTickForTesting(0xFFFFFF00u);
    timer.Start();
    platform::Clock::SetTickForTesting(0x100u);
    // The clock runs on between the settings and the readings, so the start
    // may lie a little after the first setting: a window around 0x200 (a
    // second before, five after), in wrapping arithmetic.
    const DWORD elapsed = timer.GetElapsed();
    // One unsigned comparison checks both ends of the window. Exactly 512 gives 1000, which
    // passes; a value below the window wraps round to a huge number and fails.
    EXPECT_LT(elapsed - (0x200u - 1000u), 6000u) << elapsed;
}

TEST_F(StateMachineTableTest, ChamberIsPublished) {
    CStateMachine1 machine(SM_SECOND);
    machine.SetChamberID(2);
    EXPECT_EQ(2, machine.GetChamberID());
    // The chamber is kept in the machine and also published under the machine's id, so both places
    // have to agree.
    EXPECT_EQ(2, Status().GetChamberUsedBySM(SM_SECOND));
}

} // namespace
