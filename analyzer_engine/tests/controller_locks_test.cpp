// The shared-stage locks: take, free and the waits, and what ResetAllLocks
// spares.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "analyzer_engine/state_machine/state_wait_record.h"
#include "controller_test_support.h"

namespace engine_test {
namespace {

using Controller = CStateMachineController1;

// Drives the controller's static lock calls against the atomic slots in RunFlags::stageLocks,
// where 0 means free and 1 or 2 names the holding machine. The tests take a slot through the calls
// or store a holder straight into it, then check both the return code and the slot. A wait that
// has to block runs on a second thread while the other side releases the slot, or is ended by an
// abort raised beforehand. The last test turns to the multiplexing lock, which is kept in a
// separate array and follows other rules.
class ControllerLocksTest : public ControllerTest {};

struct SlotOps {
    const char* name;
    int (*acquire)(int); // null for the common resource (taken only by waiting)
    int (*release)(int);
    RunFlags::StageLock slot;
};

// Plain function pointers work here because these controller methods are static and take only the
// machine id.
const SlotOps kSlots[] = {
    {"pre-processing", &Controller::AcquireLockForPreProcessing, &Controller::ReleaseLockForPreProcessing,
     RunFlags::kPreProcessing},
    {"replicate preparation", &Controller::AcquireLockForReplicatePreparation,
     &Controller::ReleaseLockForReplicatePreparation, RunFlags::kReplicatePreparation},
    {"replicate processing", &Controller::AcquireLockForReplicateProcessing,
     &Controller::ReleaseLockForReplicateProcessing, RunFlags::kReplicateProcessing},
    {"detector", &Controller::AcquireLockForDetector, &Controller::ReleaseLockForDetector,
     RunFlags::kDetector},
    {"common resource", nullptr, &Controller::ReleaseLockForCommonResource, RunFlags::kCommonResource},
};

// The waiting call blocks while the other machine holds the slot, so on the common resource use
// this only for a slot that is free or already the caller's.
int Take(const SlotOps& ops, int id) {
    return ops.acquire != nullptr ? ops.acquire(id) : Controller::WaitAndAcquireLockForCommonResource(id);
}

// The stage lock codes read 0 for a change made, 1 for nothing to do and -1 for a refusal. For one
// slot: release(1) on a free slot gives 1, the take gives 0, a second take gives 1, release(2)
// gives -1 with the slot still 1, and release(1) gives 0 with the slot back at 0.
TEST_F(ControllerLocksTest, EachSlotIsTakenOnceAndFreedOnlyByItsHolder) {
    for (const SlotOps& ops : kSlots) {
        SCOPED_TRACE(ops.name);
        std::atomic<int>& slot = RunFlags::stageLocks[ops.slot];
        EXPECT_EQ(1, ops.release(1)) << "a free slot";
        EXPECT_EQ(0, Take(ops, 1));
        EXPECT_EQ(1, Take(ops, 1)) << "already the caller's";
        // Skipped for the common resource: machine 2 would wait on a slot that this same thread
        // holds for machine 1, and nobody could release it.
        if (ops.acquire != nullptr) {
            EXPECT_EQ(-1, ops.acquire(2));
        }
        EXPECT_EQ(-1, ops.release(2)) << "held by the other machine";
        EXPECT_EQ(1, slot.load());
        EXPECT_EQ(-1, ops.release(3));
        EXPECT_EQ(0, ops.release(1));
        EXPECT_EQ(0, slot.load());
        if (ops.acquire != nullptr) {
            EXPECT_EQ(-1, ops.acquire(3));
            EXPECT_EQ(0, slot.load()) << "an invalid id takes nothing";
        }
    }
}

// The loser must come back at once with a nonzero code instead of waiting, or the joins would not
// finish. Many rounds are run because in a single one the first thread may be done before the
// second starts.
TEST_F(ControllerLocksTest, TwoMachinesRacingForASlotNeverBothGetIt) {
    HangGuard guard;
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> winners{0};
        std::vector<std::thread> racers;
        for (int id = 1; id <= 2; ++id) {
            // The id is captured by value because the loop changes it while the thread runs;
            // winners can go by reference because both threads are joined before it leaves scope.
            racers.emplace_back([id, &winners] {
                if (Controller::AcquireLockForDetector(id) == 0) {
                    ++winners;
                }
            });
        }
        for (std::thread& racer : racers) {
            racer.join();
        }
        ASSERT_EQ(1, winners.load());
        // Only the holder can free the slot, and which machine won differs from round to round, so
        // the id is read from the slot. Left held, the next round would count 0 winners: the
        // holder gets 1 and the other machine -1.
        const int holder = RunFlags::stageLocks[RunFlags::kDetector].load();
        ASSERT_EQ(0, Controller::ReleaseLockForDetector(holder));
    }
}

TEST_F(ControllerLocksTest, WaitsEndOnAFreeOrOwnSlotOnAbortAndOnInvalidIds) {
    HangGuard guard;
    int (*const waits[])(int) = {&Controller::WaitForLockForPreProcessing,
                                 &Controller::WaitForLockForReplicateProcessing,
                                 &Controller::WaitForLockForDetector};
    // Paired with waits by index, so both arrays must keep the same order.
    const RunFlags::StageLock slots[] = {RunFlags::kPreProcessing, RunFlags::kReplicateProcessing,
                                         RunFlags::kDetector};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(0, waits[i](1)) << "free";
        RunFlags::stageLocks[slots[i]].store(1);
        EXPECT_EQ(0, waits[i](1)) << "the caller's own";
        EXPECT_EQ(-1, waits[i](0));
        // Raised before the call because the wait runs on the test thread; with the slot held by
        // machine 1, nothing else would end it.
        RunFlags::systemAbort.store(true);
        EXPECT_EQ(-1, waits[i](2)) << "an abort ends the wait on a held slot";
        // The abort flag is common to the three waits, so it is lowered before the next pass,
        // whose first checks expect 0 without an abort.
        RunFlags::systemAbort.store(false);
        RunFlags::stageLocks[slots[i]].store(0);
    }
}

// This wait has three outcomes: 0 when the slot comes free, -2 when the limit runs out and -1 on
// an abort. A limit of 0 gives up on a held slot as well.
TEST_F(ControllerLocksTest, ReplicatePreparationWaitTimesOutOnlyWithALimit) {
    HangGuard guard;
    RunFlags::stageLocks[RunFlags::kReplicatePreparation].store(1);
    EXPECT_EQ(-2, Controller::WaitForLockForReplicatePreparation(2, 0));
    EXPECT_EQ(-2, Controller::WaitForLockForReplicatePreparation(2, 3000));

    // Without a limit the wait lasts until the holder lets go.
    std::thread holder([] {
        // Longer than the 3000 limit tried just before, so the unlimited wait has to outlast a
        // time at which a limited one gave up.
        platform::Clock::Sleep(5000);
        Controller::ReleaseLockForReplicatePreparation(1);
    });
    EXPECT_EQ(0, Controller::WaitForLockForReplicatePreparation(2, INFINITE));
    holder.join();
    // The abort is already set when the slot is taken again, as no thread is left to release it
    // and the wait has no limit.
    RunFlags::systemAbort.store(true);
    RunFlags::stageLocks[RunFlags::kReplicatePreparation].store(1);
    EXPECT_EQ(-1, Controller::WaitForLockForReplicatePreparation(2, INFINITE));
}

TEST_F(ControllerLocksTest, PreProcessingWaitShowsTheWaitingMachinePausedAndTakesTheSlot) {
    HangGuard guard;
    // Set running first, so that the SM_PAUSED seen later can only come from the wait.
    Machine(2).SetRunStatus(SM_RUNNING);
    RunFlags::stageLocks[RunFlags::kPreProcessing].store(1);
    // 99 is not a code the lock calls return here, so reading it back means the waiter is still
    // inside its call.
    std::atomic<int> result{99};
    std::thread waiter([&result] { result = Controller::WaitAndAcquireLockForPreProcessing(2); });
    // The release must come after this point. Earlier, the waiter could find the slot free and
    // take it without ever pausing.
    ASSERT_TRUE(WaitFor([this] { return Machine(2).GetRunStatus() == SM_PAUSED; }));
    EXPECT_EQ(99, result.load());
    Controller::ReleaseLockForPreProcessing(1);
    waiter.join();
    EXPECT_EQ(0, result.load());
    EXPECT_EQ(2, RunFlags::stageLocks[RunFlags::kPreProcessing].load());
    Machine(2).SetRunStatus(SM_IDLE);
}

TEST_F(ControllerLocksTest, CommonResourceWaiterTakesTheSlotOnceTheHolderReleases) {
    HangGuard guard;
    ASSERT_EQ(0, Controller::WaitAndAcquireLockForCommonResource(1));
    std::atomic<int> result{99};
    std::thread waiter([&result] { result = Controller::WaitAndAcquireLockForCommonResource(2); });
    // No status is watched for this wait, so a fixed sleep gives the waiter time to reach the held
    // slot; the 99 afterwards shows that it has not returned.
    platform::Clock::Sleep(3000);
    EXPECT_EQ(99, result.load());
    EXPECT_EQ(0, Controller::ReleaseLockForCommonResource(1));
    waiter.join();
    EXPECT_EQ(0, result.load());
    EXPECT_EQ(2, RunFlags::stageLocks[RunFlags::kCommonResource].load());
}

// While the wait record is on, a wait that had to poll notes the hand-over:
// from the holder's release until the look that found the slot free, not
// the time the holder kept it. The slot is released once the waiter has
// found it held, which the pre-processing wait shows by pausing its machine.
TEST_F(ControllerLocksTest, APolledWaitNotesTheHandOverFromTheRelease) {
    HangGuard guard;
    // A destructor switches the record off on every way out, including the early return of a
    // failed ASSERT.
    struct RecordOff {
        ~RecordOff() { state_wait_record::Keep(false); }
    } off;
    state_wait_record::Keep(true);
    EXPECT_EQ(0, Controller::WaitAndAcquireLockForPreProcessing(1)) << "free: nothing to note";
    Machine(2).SetRunStatus(SM_RUNNING);
    std::atomic<int> result{99};
    std::thread waiter([&result] { result = Controller::WaitAndAcquireLockForPreProcessing(2); });
    ASSERT_TRUE(WaitFor([this] { return Machine(2).GetRunStatus() == SM_PAUSED; }));
    const DWORD released = platform::Clock::GetTickCount();
    EXPECT_EQ(0, Controller::ReleaseLockForPreProcessing(1));
    waiter.join();
    const DWORD taken = platform::Clock::GetTickCount();
    EXPECT_EQ(0, result.load());

    const std::vector<state_wait_record::Wait> waits = state_wait_record::Waits();
    // Two takes, one entry: machine 1 found the slot free and left none.
    ASSERT_EQ(1U, waits.size());
    EXPECT_EQ(state_wait_record::Kind::kHandOver, waits[0].kind);
    EXPECT_EQ(2, waits[0].machine);
    // The ticks read before the release and after the join enclose the noted wait. With released
    // 100 and taken 140, a start of 110 and 20 ms fit, since 110 >= 100 and 130 <= 140.
    EXPECT_GE(waits[0].start, released);
    EXPECT_LE(waits[0].start + waits[0].ms, taken);
    EXPECT_EQ(0, Controller::ReleaseLockForPreProcessing(2));
    Machine(2).SetRunStatus(SM_IDLE);
}

TEST_F(ControllerLocksTest, ResetAllLocksSparesTheMultiplexingLock) {
    for (auto& slot : RunFlags::stageLocks) {
        slot.store(2);
    }
    // The multiplexing lock answers the other way round from the stage locks: 1 is success and 0 a
    // refusal.
    EXPECT_EQ(1, Controller::AcquireMultiplexingLock(1));
    EXPECT_EQ(0, Controller::ResetAllLocks());
    for (auto& slot : RunFlags::stageLocks) {
        EXPECT_EQ(0, slot.load());
    }
    EXPECT_EQ(1, RunFlags::sharedStepOwners[RunFlags::kMultiplexing].load());

    EXPECT_EQ(0, Controller::ReleaseMultiplexingLock(2)) << "held by the other machine";
    // After the overwrite machine 2 is the holder, so the release refused to it a moment ago now
    // succeeds.
    EXPECT_EQ(1, Controller::AcquireMultiplexingLock(2)) << "an acquire overwrites the holder";
    EXPECT_EQ(1, Controller::ReleaseMultiplexingLock(2));
    EXPECT_EQ(0, RunFlags::sharedStepOwners[RunFlags::kMultiplexing].load());
    EXPECT_EQ(1, Controller::ReleaseMultiplexingLock(1)) << "already free";
}

} // namespace
} // namespace engine_test
