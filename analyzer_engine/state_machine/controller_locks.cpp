// The locks on the stages that both machines share: five holder slots and
// the multiplexing lock. A slot holds 0 when free, else the holder's id;
// taking or freeing one is a single compare-exchange, so two machines can
// never both take a slot nor free one the other holds.
#include <array>
#include <cstdint>
#include <mutex>

#include "analyzer_engine/state_machine/controller_support.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_wait_record.h"
#include "platform/os/clock.h"

using controller_support::Log;

namespace {

// A waiter sleeps this long between looks, so it may notice a freed slot or an abort up to about a
// second late.
constexpr DWORD kPollMs = 1000;

// Log texts for one slot. The two release texts are format strings that take the machine's id as
// their one argument.
struct SlotNames {
    LPCTSTR acquire;
    LPCTSTR release;
    LPCTSTR wait;
    // The release texts for a slot held by the other machine and a free one.
    LPCTSTR heldByOther;
    LPCTSTR free;
};

const SlotNames& Names(RunFlags::StageLock slot) {
    // The entries must stay in the order of the StageLock values, because the slot is used
    // directly as the index. The common resource has no acquire or wait text: its waiting function
    // brings its own name, and neither Acquire nor WaitForSlot is called for it.
    static const SlotNames names[] = {
        {_T("AcquireLockForPreProcessing"), _T("ReleaseLockForPreProcessing"),
         _T("WaitForLockForPreProcessing"),
         _T("\t\tReleaseLockForPreProcessing - LockForPreProcessing is held by the other SM! SM%d will not ")
         _T("attempt to ")
         _T("release this lock...\n"),
         _T("\t\tReleaseLockForPreProcessing - LockForPreProcessing is FREE! SM%d will not attempt to ")
         _T("release this ")
         _T("lock...\n")},
        {_T("AcquireLockForReplicatePreparation"), _T("ReleaseLockForReplicatePreparation"),
         _T("WaitForLockForReplicatePreparation"),
         _T("\t\tReleaseLockForReplicatePreparation - LockForForReplicatePreparation is held by the other ")
         _T("SM! SM%d ")
         _T("will not attempt to release this lock...\n"),
         _T("\t\tReleaseLockForReplicatePreparation -  LockForReplicatePreparation is FREE! SM%d will not ")
         _T("attempt to ")
         _T("release this lock...\n")},
        {_T("AcquireLockForReplicateProcessing"), _T("ReleaseLockForReplicateProcessing"),
         _T("WaitForLockForReplicateProcessing"),
         _T("\t\tReleaseLockForReplicateProcessing - LockForReplicateProcessing is held by the other SM! ")
         _T("SM%d will ")
         _T("not attempt to release this lock...\n"),
         _T("\t\tReleaseLockForReplicateProcessing - LockForReplicateProcessing is FREE! SM%d will not ")
         _T("attempt to ")
         _T("release this lock...\n")},
        {_T("AcquireLockForDetector"), _T("ReleaseLockForDetector"), _T("WaitForLockForDetector"),
         _T("\t\tReleaseLockForDetector - LockForDetector is held by the other SM! SM%d will not attempt to ")
         _T("release ")
         _T("this lock...\n"),
         _T("\t\tReleaseLockForDetector - LockForDetector is FREE! SM%d will not attempt to release this ")
         _T("lock...\n")},
        {nullptr, _T("ReleaseLockForCommonResource"), nullptr,
         _T("\t\tReleaseLockForCommonResource - LockForCommonResource is held by the other SM! SM%d will ")
         _T("not attempt ")
         _T("to release this lock...\n"),
         _T("\t\tReleaseLockForCommonResource -  LockForCommonResource is FREE! SM%d will not attempt to ")
         _T("release this ")
         _T("lock...\n")},
    };
    return names[slot];
}

std::atomic<int>& Slot(RunFlags::StageLock slot) {
    return RunFlags::stageLocks[slot];
}

// When each slot was last freed, so that a waiter can tell how long after
// the release its poll found the slot free.
std::array<std::atomic<DWORD>, RunFlags::stageLocks.size()> g_freedAt{};

// One waiter's polls of a slot. Once a look after a sleep finds the slot
// free, the wait record gets the hand-over: from the release to that look.
class SlotPoll {
public:
    // Each wait makes its own object on its own stack, so the members need no protection.
    SlotPoll(RunFlags::StageLock slot, int id) : m_slot(slot), m_id(id) {}

    void Sleep() {
        // Taken before the sleep, so that a release during the sleep lies after it.
        m_lastSleep = platform::Clock::GetTickCount();
        m_slept = true;
        platform::Clock::Sleep(kPollMs);
    }

    void NoteFound() const {
        // A slot that was free at the first look involved no waiting, so there is no hand-over to
        // note.
        if (!m_slept || !state_wait_record::Keeping()) {
            return;
        }
        const DWORD now = platform::Clock::GetTickCount();
        const DWORD freed = g_freedAt[m_slot].load();
        // Takes the later of the release and the start of the last sleep, so an old release time
        // cannot stretch the hand-over. With a sleep from 4800, a release at 5000 and a look at
        // 5800, 800 ms are noted; if the stored release is from 3000, counting starts at 4800. The
        // signed difference keeps the order right when the tick count wraps.
        const DWORD from = static_cast<std::int32_t>(freed - m_lastSleep) > 0 ? freed : m_lastSleep;
        // The release time is read after the current time and may be newer. The unsigned
        // difference would then be huge, so nothing is noted.
        if (static_cast<std::int32_t>(now - from) >= 0) {
            state_wait_record::Note({from, now - from, m_id, 0, state_wait_record::Kind::kHandOver});
        }
    }

private:
    RunFlags::StageLock m_slot;
    int m_id;
    DWORD m_lastSleep = 0;
    bool m_slept = false;
};

// Takes the slot when it is free: 0 taken, 1 already the caller's, -1 the
// other machine's. The outcome is logged with `operation`'s name.
int TakeSlot(RunFlags::StageLock slot, int id, LPCTSTR operation) {
    int holder = 0;
    // Tested before the exchange, so that no other number is ever written into a slot as its
    // holder.
    if (!RunFlags::IsMachineId(id)) {
        Log(_T("\t\t%s - SM%d Failed to acquire the LOCK since it is held by the other SM...\n"), operation,
            id);
        return -1;
    }
    // Expects 0 in the slot. If that fails, the exchange puts the slot's real content into holder,
    // and the tests below use that value rather than a second read that could differ.
    if (Slot(slot).compare_exchange_strong(holder, id)) {
        Log(_T("\t\t%s - SM%d SUCCESSFULLY acquired the LOCK...\n"), operation, id);
        return 0;
    }
    if (holder == id) {
        Log(_T("\t\t%s - SM%d already had acquired this LOCK...\n"), operation, id);
        return 1;
    }
    Log(_T("\t\t%s - SM%d Failed to acquire the LOCK since it is held by the other SM...\n"), operation, id);
    return -1;
}

int Acquire(RunFlags::StageLock slot, int id) {
    return TakeSlot(slot, id, Names(slot).acquire);
}

// Returns 0 when the caller's hold was released, 1 when the slot was free already, and -1 when the
// other machine holds it or the id is invalid.
int FreeSlot(RunFlags::StageLock slot, int id) {
    const SlotNames& names = Names(slot);
    int holder = id;
    if (!RunFlags::IsMachineId(id)) {
        Log(names.heldByOther, id);
        return -1;
    }
    // The release's time is there before the slot is free: a waiter that
    // finds it free at once must not take an earlier release's.
    if (Slot(slot).load() == id) {
        // Written only when the caller is the holder, so that a refused release does not change
        // the time that waiters measure from.
        g_freedAt[slot].store(platform::Clock::GetTickCount());
    }
    // Expects the caller's id this time. The slot can still have been emptied since the check
    // above, by ResetAllLocks for example; holder then comes back as 0 and the call ends as
    // already free.
    if (Slot(slot).compare_exchange_strong(holder, 0)) {
        Log(_T("\t\t%s - SM%d SUCCESSFULLY Released the LOCK...\n"), names.release, id);
        return 0;
    }
    if (holder != 0) {
        Log(names.heldByOther, id);
        return -1;
    }
    Log(names.free, id);
    return 1;
}

// The waits: until the slot is free or the caller's (0), an abort or an
// invalid id (-1), or the time-out (-2).
int WaitForSlot(RunFlags::StageLock slot, int id, DWORD timeoutMs) {
    // Only watches the slot and does not take it. The caller has to acquire it afterwards and look
    // at that result, because the other machine may be quicker.
    LPCTSTR name = Names(slot).wait;
    Log(_T("\t\t%s - SM%d Waiting...\n"), name, id);
    if (!RunFlags::IsMachineId(id)) {
        Log(_T("\t\t%s - SM%d's Wait terminated since SM-ID is INVALID\n"), name, id);
        return -1;
    }
    const DWORD start = platform::Clock::GetTickCount();
    SlotPoll poll(slot, id);
    for (;;) {
        // Tested before the slot on each pass, so an abort ends the wait even if the slot has just
        // become free.
        if (RunFlags::systemAbort.load()) {
            Log(_T("\t\t%s - SM%d's Wait terminated due to System ABORT\n"), name, id);
            return -1;
        }
        const int holder = Slot(slot).load();
        if (holder == 0 || holder == id) {
            poll.NoteFound();
            Log(_T("\t\t%s - SM%d's Wait ENDS SUCCESSFULLY...\n"), name, id);
            return 0;
        }
        // Reached only when the slot is busy, so even a limit of 0 allows one look. The limit is
        // checked between sleeps: 2500 ms ends at the look near 3000 ms. The unsigned difference
        // copes with a wrap of the tick count.
        if (timeoutMs != INFINITE && platform::Clock::GetTickCount() - start > timeoutMs) {
            Log(_T("\t\t%s - SM%d's Wait TIMED OUT...\n"), name, id);
            return -2;
        }
        if (slot == RunFlags::kPreProcessing) {
            // The waiting machine shows as paused while it waits.
            CStateMachineController1* controller = CStateMachineController1::GetInstance();
            // Only the pre-processing wait does this, and the status is not set back here when the
            // wait ends.
            if (controller->GetStateMachine(id)->GetRunStatus() != SM_PAUSED) {
                controller->SetStateMachineRunStatus(id, SM_PAUSED);
            }
        }
        poll.Sleep();
    }
}

// This mutex and the two below put the waiters for one stage in a queue. They are separate from
// the slots, and releasing a slot does not touch them.
std::mutex& CommonResourceLock() {
    static std::mutex lock;
    return lock;
}

std::mutex& DetectorLock() {
    static std::mutex lock;
    return lock;
}

std::mutex& PreProcessingLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

// Like the three calls after it, this makes one attempt and does not wait. Results 0 and 1 both
// leave the caller as the holder; -1 does not.
int CStateMachineController1::AcquireLockForPreProcessing(int id) {
    return Acquire(RunFlags::kPreProcessing, id);
}

int CStateMachineController1::AcquireLockForReplicatePreparation(int id) {
    return Acquire(RunFlags::kReplicatePreparation, id);
}

int CStateMachineController1::AcquireLockForReplicateProcessing(int id) {
    return Acquire(RunFlags::kReplicateProcessing, id);
}

int CStateMachineController1::AcquireLockForDetector(int id) {
    return Acquire(RunFlags::kDetector, id);
}

// Releasing twice does no harm: the second call finds the slot free and returns 1, or returns -1
// if the other machine has taken it meanwhile.
int CStateMachineController1::ReleaseLockForPreProcessing(int id) {
    return FreeSlot(RunFlags::kPreProcessing, id);
}

int CStateMachineController1::ReleaseLockForReplicatePreparation(int id) {
    return FreeSlot(RunFlags::kReplicatePreparation, id);
}

int CStateMachineController1::ReleaseLockForReplicateProcessing(int id) {
    return FreeSlot(RunFlags::kReplicateProcessing, id);
}

int CStateMachineController1::ReleaseLockForDetector(int id) {
    return FreeSlot(RunFlags::kDetector, id);
}

// The counterpart of WaitAndAcquireLockForCommonResource; there is no separate single-attempt
// acquire for this slot.
int CStateMachineController1::ReleaseLockForCommonResource(int id) {
    return FreeSlot(RunFlags::kCommonResource, id);
}

// Without a time limit the result is 0 or -1, never -2. Success means the slot was seen free or is
// the caller's own, not that it was taken.
int CStateMachineController1::WaitForLockForPreProcessing(int id) {
    return WaitForSlot(RunFlags::kPreProcessing, id, INFINITE);
}

// The one plain wait with a limit, so callers must also expect -2 here.
int CStateMachineController1::WaitForLockForReplicatePreparation(int id, DWORD timeoutMs) {
    return WaitForSlot(RunFlags::kReplicatePreparation, id, timeoutMs);
}

int CStateMachineController1::WaitForLockForReplicateProcessing(int id) {
    return WaitForSlot(RunFlags::kReplicateProcessing, id, INFINITE);
}

int CStateMachineController1::WaitForLockForDetector(int id) {
    return WaitForSlot(RunFlags::kDetector, id, INFINITE);
}

int CStateMachineController1::WaitAndAcquireLockForCommonResource(int id) {
    // A flag that stays false turns this into a wait that ends only with the slot or an abort. It
    // is static, so the reference stays valid for the whole wait.
    static const std::atomic<bool> never{false};
    return WaitAndAcquireLockForCommonResource(id, never);
}

// Returns 0 when the slot was taken, 1 when the caller had it already, and -1 for an invalid id,
// an abort or a raised stop flag.
int CStateMachineController1::WaitAndAcquireLockForCommonResource(int id, const std::atomic<bool>& stop) {
    LPCTSTR name = _T("WaitAndAcquireLockForCommonResource");
    Log(_T("\t\t%s - SM%d Waiting...\n"), name, id);
    if (!RunFlags::IsMachineId(id)) {
        Log(_T("\t\t%s - SM%d's Wait terminated since SM-ID is INVALID\n"), name, id);
        return -1;
    }
    std::atomic<int>& slot = Slot(RunFlags::kCommonResource);
    // Must come before the mutex. Another waiter may hold the mutex while it waits for this very
    // slot; a holder asking again would block behind it and never get to release.
    if (slot.load() == id) {
        Log(_T("\t\t%s - SM%d already had acquired this LOCK...\n"), name, id);
        return 1;
    }
    // Held across the wait, so two waiters never interleave; the holder
    // releases without it.
    std::lock_guard lock(CommonResourceLock());
    SlotPoll poll(RunFlags::kCommonResource, id);
    for (;;) {
        if (RunFlags::systemAbort.load()) {
            Log(_T("\t\t%s - SM%d's Wait terminated due to System ABORT\n"), name, id);
            return -1;
        }
        // The slot is tested before the stop flag, so a caller that wants to give up still gets a
        // slot that is free at this look.
        const int holder = slot.load();
        if (holder == 0 || holder == id) {
            poll.NoteFound();
            break;
        }
        if (stop.load()) {
            Log(_T("\t\t%s - SM%d's Wait given up by its caller\n"), name, id);
            return -1;
        }
        poll.Sleep();
    }
    Log(_T("\t\t%s - SM%d's Wait ENDS SUCCESSFULLY...\n"), name, id);
    // The look above is only a look. TakeSlot does the exchange, and its result decides whether
    // the caller really has the slot.
    return TakeSlot(RunFlags::kCommonResource, id, name);
}

int CStateMachineController1::WaitAndAcquireLockForDetector(int id) {
    LPCTSTR name = _T("WaitAndAcquireLockForDetector");
    Log(_T("\t\t%s - SM%d Waiting...\n"), name, id);
    if (!RunFlags::IsMachineId(id)) {
        Log(_T("\t\t%s - SM%d's Wait terminated since SM-ID is INVALID\n"), name, id);
        return -1;
    }
    // The free slot is taken in the same step that finds it free, so the
    // other machine can never take it in between.
    std::lock_guard lock(DetectorLock());
    SlotPoll poll(RunFlags::kDetector, id);
    for (;;) {
        if (RunFlags::systemAbort.load()) {
            Log(_T("\t\t%s - SM%d's Wait terminated due to System ABORT\n"), name, id);
            return -1;
        }
        // Must be reset on each pass, because a failed exchange overwrites it with the slot's
        // holder. Left at 2, the next exchange by machine 1 would expect 2 and take the slot away
        // from machine 2.
        int holder = 0;
        if (Slot(RunFlags::kDetector).compare_exchange_strong(holder, id)) {
            poll.NoteFound();
            Log(_T("\t\t%s - SM%d SUCCESSFULLY acquired the LOCK...\n"), name, id);
            return 0;
        }
        // The failed exchange has put the real holder here, so the caller's own earlier hold is
        // recognised without another read.
        if (holder == id) {
            Log(_T("\t\t%s - SM%d already had acquired this LOCK...\n"), name, id);
            return 1;
        }
        poll.Sleep();
    }
}

int CStateMachineController1::WaitAndAcquireLockForPreProcessing(int id) {
    // Held over both the wait and the acquire, so two callers of this function cannot both see the
    // slot free and then race for it. The plain acquire does not use this mutex and can still come
    // in between, which is why the acquire's own result is returned.
    std::lock_guard lock(PreProcessingLock());
    const int waited = WaitForLockForPreProcessing(id);
    return waited < 0 ? -1 : AcquireLockForPreProcessing(id);
}

// Empties each stage slot whoever holds it. Waiters see this at their next look, and a former
// holder's later release returns 1 if the slot is still free. No release time is stored, and the
// multiplexing owner is kept elsewhere and is not touched.
int CStateMachineController1::ResetAllLocks() {
    Log(_T("Resetting all State Machine Locks\n"));
    for (auto& slot : RunFlags::stageLocks) {
        slot.store(0);
    }
    return 0;
}

// Does not wait. The stored id marks the machine as owner of a shared step, which is what
// IsOtherSMClearOfSharedSteps reads when it answers for the other machine.
int CStateMachineController1::AcquireMultiplexingLock(int id) {
    Log(_T("\tLOCK for Multiplexing (ProcessingReplicateWhichCanAbort) Acquired by SM%d.\n"), id);
    RunFlags::sharedStepOwners[RunFlags::kMultiplexing].store(id);
    return 1;
}

int CStateMachineController1::ReleaseMultiplexingLock(int id) {
    std::atomic<int>& lock = RunFlags::sharedStepOwners[RunFlags::kMultiplexing];
    // This read serves the log line and the early return; the exchange further down decides.
    int holder = lock.load();
    Log(_T("\tLOCK for Multiplexing (ProcessingReplicateWhichCanAbort) [Locked by - MS%d]:: SM%d  is trying ")
        _T("to ")
        _T("Release LOCK.\n"),
        holder, id);
    if (holder == 0) {
        Log(_T("\tLOCK for Multiplexing (ProcessingReplicateWhichCanAbort) [Locked by - None].\n"));
        return 1;
    }
    // The exchange must expect the caller's id, not the value just read. Otherwise machine 1 could
    // free a lock that machine 2 holds.
    holder = id;
    if (lock.compare_exchange_strong(holder, 0)) {
        Log(_T("\t[SUCCESS] LOCK for Multiplexing (ProcessingReplicateWhichCanAbort) [Locked by - SM%d]:: ")
            _T("Released ")
            _T("by SM%d .\n"),
            id, id);
        return 1;
    }
    // The lock can become free between the first read and the exchange, and that also counts as
    // released.
    if (holder == 0) {
        Log(_T("\tLOCK for Multiplexing (ProcessingReplicateWhichCanAbort) [Locked by - None].\n"));
        return 1;
    }
    Log(_T("\t[FAILURE] LOCK for Multiplexing (ProcessingReplicateWhichCanAbort) [Locked by - SM%d]:: Can ")
        _T("not be ")
        _T("released by SM%d .\n"),
        holder, id);
    // Only a lock held under another id ends here: with owner 2 and id 1 the exchange fails,
    // holder becomes 2 and the lock stays. The results differ from those of the slot releases, as
    // 1 is success here and 0 is refusal.
    return 0;
}
