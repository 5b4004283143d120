// The controller's threads: the two machines' run threads, the
// initialisation thread that runs Power Up at start-up, the state-time
// updater, their starts, and the wait for all of them at shut-down. Every
// thread clears its active flag on every way out, an exception included, and
// no thread is ever killed: one that does not end is reported and left.
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/state_machine/controller_support.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/sequence_end.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "local_records/settings/auto_startup_scheduler.h"

using controller_support::Log;
using controller_support::OnExit;
using controller_support::Text;
using controller_support::ThreadId;

namespace {

// Has to match the constant used by the run start, since a run thread may release an activity that
// was claimed there.
constexpr int kRunActivity = 0;
// Released by the initialisation thread when Power Up is over. InitializeStateMachine does not
// claim it, so a caller must hold it before the launch, as PowerUpIfStartUpFoundNoChamber does.
constexpr int kStartUpActivity = 55;
constexpr UINT kNoChamberForStartUpText = 2795;
constexpr UINT kNoChamberText = 2255;
constexpr UINT kNoThreadText = 2934;
constexpr UINT kRemoteAbortText = 2539;
constexpr UINT kInitTerminatedText = 2384;
constexpr UINT kMachine1TerminatedText = 2385;
constexpr UINT kMachine2TerminatedText = 2386;
constexpr UINT kUpdaterTerminatedText = 2387;
// How long a new run thread waits for the previous thread of its machine to
// leave its procedure (it has already let go of the machine).
constexpr DWORD kPreviousThreadJoinMs = 10000;

// Goes by the four flags and not by the thread objects, so a thread that has cleared its flag but
// not yet returned no longer counts. The cover and door watchers are not included.
bool AnyControllerThreadActive() {
    return RunFlags::initThreadActive.load() || RunFlags::machineThreadActive[1].load() ||
           RunFlags::machineThreadActive[2].load() || RunFlags::updaterThreadActive.load();
}

// What the exception file of a run thread tells about its machine.
CString RunThreadExceptionDetails(CStateMachine1* machine) {
    // Machine and state are tested separately, because a machine can be without a current state. A
    // missing one gives an error line in place of its values, so that writing the exception file
    // does not itself fail on a null pointer.
    CString details(_T("\nStateMachine Details:\n"));
    const CState1* state = machine != nullptr ? machine->GetCurrentState() : nullptr;
    if (machine == nullptr) {
        details += _T("[ERROR: Invalid State Machine!!]\n");
    } else {
        details.AppendFormat(_T("\tChamberID = [%d]\n\tSmplType = [%d]\n\tAnalysis Mode = [%d]\n"),
                             machine->GetChamberID(), static_cast<int>(machine->GetActiveRowSampleType()),
                             machine->GetAnalysisMode());
    }
    details += _T("\nState Details:\n");
    if (state == nullptr) {
        details += _T("[ERROR: Invalid State!!]\n");
    } else {
        details.AppendFormat(_T("\tState = [%d] %s\n\tDetailed State Msg = %s\n"),
                             static_cast<int>(state->GetStateID()), state->GetStateMessage(),
                             state->GetDetailedStateMessage());
    }
    details.AppendFormat(_T("\nLast Logged Debug Message: %s\n"),
                         CStateMachineController1::GetLastDebugMessage());
    details.AppendFormat(_T("\nSyringe Status: %s"), CSyringe::GetSyringeStatus());
    details += _T("\nModbus Status: ");
    return details;
}

} // namespace

// Runs the machine on the calling thread. The current state is fetched anew on each pass, as
// executing one state may move the machine to the next. A paused or aborting machine stays in the
// loop, since only idle ends it. The status must be set to something else before the call, or no
// state is executed at all.
void CStateMachineController1::ExecuteUntilIdle(CStateMachine1& machine) {
    while (machine.GetRunStatus() != SM_IDLE) {
        CState1* state = machine.GetCurrentState();
        if (state == nullptr) {
            return;
        }
        state->Execute();
    }
}

// The counterpart of StopAutoStartScheduler, called when a run thread or Power Up has finished. A
// scheduling error is dropped, as the work it follows is already over.
void CStateMachineController1::RescheduleAutoStartup() {
    CString error;
    CCoreInterface::ScheduleStartupShutdown(error);
    CTOCAutoStartupScheduler::GetInstance()->SetShutdownMode(0);
}

DWORD CStateMachineController1::StateMachineProc(int id) {
    // The pointer is used without a test, so `id` must name an existing machine.
    // LaunchMachineThread passes on the 1 or 2 it was given.
    CStateMachine1& machine = *GetStateMachine(id);
    // Stands outside the try block, so it runs after the catch as well. The flag goes down before
    // the mark is taken: a timed-out start sets the mark first and then reads the flag, and this
    // opposite order ensures that the release is not missed by both. Only machine 1 can owe the
    // run activity.
    const OnExit clear([this, id] {
        RunFlags::machineThreadActive[id].store(false);
        // A run start that timed out left the run activity to this thread.
        CString ignored;
        if (id == 1 && m_bReleaseRunActivityOnExit.exchange(false)) {
            CCoreInterface::ResetActivityToController(kRunActivity, ignored);
        }
    });
    try {
        Log(_T("[THREAD] CStateMachineController1::StateMachine%dProc\t{ThreadID - [%08x]}\n"), id,
            ThreadId());
        RunFlags::machineThreadActive[id].store(true);
        // Machine 2 has a single entry state, so it is set here. Machine 1 may enter at Start Up
        // or at the wait for a sample, so StartStateMachine1Thread chooses before the launch.
        if (id == 2) {
            machine.JumpToState(state_id::kWaitToPrepSample);
        }
        // Must come before the loop, which would return at once for an idle machine.
        machine.SetRunStatus(SM_RUNNING);
        ExecuteUntilIdle(machine);
        machine.ResetRunTimes();
        // 3 - id names the partner: 2 for machine 1 and 1 for machine 2. While the partner's flag
        // is up, automatic start-up stays off.
        if (!RunFlags::machineThreadActive[3 - id].load()) {
            RescheduleAutoStartup();
        }
    } catch (...) {
        // Lowered before the exception file is written, so that code watching the flag need not
        // wait for the writing. The scope guard later stores the same value again.
        RunFlags::machineThreadActive[id].store(false);
        CString name;
        name.Format(_T("CStateMachineController1::StateMachineThread%d"), id);
        WriteThreadExceptionFile(name, _T("StateMachineThread1Exception"),
                                 RunThreadExceptionDetails(&machine));
    }
    return 0;
}

// Launches the thread that takes machine 1 through Power Up and returns without waiting for it. A
// negative result means only that the thread could not be created.
int CStateMachineController1::InitializeStateMachine(CString /*user*/, CString& error) {
    Log(_T("[THREAD] CStateMachineController1::InitializeStateMachine\t{ThreadID - [%08x]}\n"), ThreadId());
    int result = 0;
    {
        CSingleLock lock(&m_lock, TRUE);
        RunFlags::initThreadActive.store(true);
        const int counter = CCoreInterface::IncrementCounter(0, CString());
        // A counter failure must not look like a failed launch, so it becomes 0: a count of 7 is
        // returned as 7, and -1 as 0.
        result = counter < 0 ? 0 : counter;
        Log(_T("DEVICE:: [THREAD] CStateMachineController1::InitializeStateMachine\t{ThreadID - [%08x]} ")
            _T("before ")
            _T("CStateMachineController1::InitializeStateMachineThread launch\n"),
            ThreadId());
        // Taken after m_lock, the same order as in the run thread starts. Taking the two the other
        // way round elsewhere could deadlock.
        std::lock_guard threads(m_threadsLock);
        // The thread is kept in machine 1's slot because it runs machine 1 itself; no separate run
        // thread exists during Power Up.
        m_threads[kSlotMachine1] = platform::Thread("InitializeStateMachineThread",
                                                    [this] { return InitializeStateMachineThread(); });
        // Without a thread there is nobody to lower the flag, and a wait for the threads to end
        // would run into its timeout.
        if (!m_threads[kSlotMachine1].IsValid()) {
            RunFlags::initThreadActive.store(false);
            error = Text(kNoThreadText);
            CCoreInterface::AddLog(error, RUNLOG_ERROR, 0);
            result = -1;
        }
    }
    Log(_T("DEVICE:: [THREAD] CStateMachineController1::InitializeStateMachine\t{ThreadID - [%08x]} END\n"),
        ThreadId());
    return result;
}

// A second chance for Power Up after a start-up that found no chamber. It returns 0 both when it
// launched the thread and when there was nothing to do, so 0 does not tell that Power Up has
// begun.
int CStateMachineController1::PowerUpIfStartUpFoundNoChamber(CString& error) {
    if (!m_bNoChamberAtStartUp.load() || RunFlags::initThreadActive.load() || IsDeviceShuttingDown() ||
        GetChamberIDToUseBySM() == 0) {
        return 0;
    }
    if (CCoreInterface::SetActivityToController(kStartUpActivity, error) != 0) {
        return -1;
    }
    // Lowered before the launch, because the new thread writes the mark again from its own chamber
    // reading. Lowering it afterwards could wipe out that finding.
    m_bNoChamberAtStartUp.store(false);
    if (InitializeStateMachine(CString(), error) < 0) {
        CString ignored;
        // After a successful launch the thread releases the activity; when the launch fails, it
        // has to be done here.
        CCoreInterface::ResetActivityToController(kStartUpActivity, ignored);
        return -1;
    }
    return 0;
}

// Picks the chamber, puts machine 1 into Power Up, starts the state-time updater and then runs the
// machine to idle on this same thread. It returns 1 when there is no chamber, before the updater
// is started, and 0 otherwise.
DWORD CStateMachineController1::InitializeStateMachineThread() {
    // Covers the early return and the exception path too. Both flags belong to this thread while
    // it stands in for machine 1's run thread.
    const OnExit clear([] {
        RunFlags::initThreadActive.store(false);
        RunFlags::machineThreadActive[1].store(false);
    });
    const auto logStep = [](LPCTSTR step) {
        Log(_T("DEVICE:: [THREAD] CStateMachineController1::InitializeStateMachineThread1\t{ThreadID - ")
            _T("[%08x]} %s\n"),
            ThreadId(), step);
    };
    CString ignored;
    try {
        logStep(_T("BEGIN"));
        const int chamber = GetChamberIDToUseBySM();
        Log(_T("DEVICE:: GetChamberIDToUseBySM = %d\n"), chamber);
        // Written on each start-up, with 0 standing for no chamber. PowerUpIfStartUpFoundNoChamber
        // reads it to decide whether Power Up still has to be done.
        m_bNoChamberAtStartUp.store(chamber == 0);
        if (chamber == 0) {
            CCoreInterface::AddLog(Text(kNoChamberForStartUpText), RUNLOG_ERROR, 0);
            CCoreInterface::ResetActivityToController(kStartUpActivity, ignored);
            return 1;
        }
        m_machine1->SetChamberID(chamber);
        Log(_T("DEVICE:: Changing state to Powerup.....\n"));
        m_machine1->JumpToState(state_id::kPowerUp);
        Log(_T("DEVICE:: Changing SM status to RUNNING.....\n"));
        m_machine1->SetRunStatus(SM_RUNNING);
        // Raised before the updater is launched, as its loop tests this first and would otherwise
        // end at once.
        RunFlags::updaterRun.store(true);
        RunFlags::machineThreadActive[1].store(true);
        CCoreInterface::StopAutoStartScheduler(ignored);
        Log(_T("DEVICE:: [THREAD] CStateMachineController1::InitializeStateMachineThread1\t{ThreadID - ")
            _T("[%08x]} before ")
            _T("launching CStateMachineController1::StateTimeUpdater\n"),
            ThreadId());
        {
            std::lock_guard threads(m_threadsLock);
            // Set here and not only in the new thread, so that a shut-down wait beginning at this
            // moment already counts the updater. If the thread cannot be created, the flag is
            // lowered again and Power Up goes on without an updater.
            RunFlags::updaterThreadActive.store(true);
            m_threads[kSlotUpdater] =
                platform::Thread("StateTimeUpdater", [this] { return StateTimeUpdaterProc(); });
            if (!m_threads[kSlotUpdater].IsValid()) {
                RunFlags::updaterThreadActive.store(false);
                Log(_T("DEVICE:: Failed to create thread for StateTimeUpdater.\n"));
            }
        }
        logStep(_T("before Loop"));
        ExecuteUntilIdle(*m_machine1);
        logStep(_T("after Loop"));
        // Both flags go down before the activity is released, so whoever claims it next no longer
        // finds the initialisation marked as active.
        RunFlags::initThreadActive.store(false);
        RunFlags::machineThreadActive[1].store(false);
        CCoreInterface::ResetActivityToController(kStartUpActivity, ignored);
        RescheduleAutoStartup();
        logStep(_T("END"));
    } catch (...) {
        CCoreInterface::LogExceptionFileGenerate(_T("CStateMachineController1::InitializeStateMachineThread"),
                                                 _T("InitializeStateMachineThreadException"), 0, 0, 0);
    }
    return 0;
}

// One thread serves both machines about once a second: it advances their state times, refreshes
// the status structure and acts on the external input. A stop request is noticed only at the top
// of the loop, so the end may come a second or more later.
DWORD CStateMachineController1::StateTimeUpdaterProc() {
    const OnExit clear([] { RunFlags::updaterThreadActive.store(false); });
    try {
        Log(_T("DEVICE:: StateTimeUpdaterProc - Begin......\n"));
        Log(_T("[THREAD] CStateMachineController1::StateTimeUpdater\t{ThreadID - [%08x]}\n"), ThreadId());
        RunFlags::updaterThreadActive.store(true);
        Log(_T("DEVICE:: StateTimeUpdaterProc - Starting loop......\n"));
        while (RunFlags::updaterRun.load()) {
            // One reading serves both machines, so their state times are advanced to the same
            // moment.
            const DWORD now = platform::Clock::GetTickCount();
            for (CStateMachine1* machine : {m_machine1.get(), m_machine2.get()}) {
                CState1* state = machine->GetCurrentState();
                if (state != nullptr && machine->GetRunStatus() != SM_IDLE) {
                    state->UpdateStateTime(now);
                }
            }
            UpdateStatusStructFromSM();
            // The exchange takes the request and clears it in one step, so one signal causes one
            // abort, and a signal that arrives during the abort is kept for the next pass. The
            // abort runs on this thread, so state times stand still until it returns.
            if (m_bExternalInput.exchange(false)) {
                CString user;
                CTOCHardwareResource::GetCoreUserID(user);
                CString error;
                if (AbortStateMachine(user, error, Text(kRemoteAbortText)) < 0) {
                    CCoreInterface::AddLog(error, RUNLOG_ERROR, 0);
                }
            }
            platform::Clock::Sleep(1000);
        }
        Log(_T("DEVICE:: StateTimeUpdaterProc - END loop......\n"));
    } catch (...) {
        WriteThreadExceptionFile(_T("CAnalyzerEngineStarter::StateTimeUpdaterThreadProc"),
                                 _T("StateTimeUpdaterThreadException"), CString());
    }
    return 0;
}

// Polls twice a second and returns 0 as soon as no flag is up. A timeout of 0 does no polling and
// goes straight to the texts and -1. The texts are appended, so `error` keeps what the caller had
// in it.
int CStateMachineController1::WaitTillStateMachineStopped(DWORD timeoutMs, CString& error) {
    const DWORD start = platform::Clock::GetTickCount();
    if (timeoutMs != 0) {
        for (;;) {
            if (!AnyControllerThreadActive()) {
                return 0;
            }
            // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to
            // 0x00000100 it gives 0x200, or 512 ms.
            if (platform::Clock::GetTickCount() - start >= timeoutMs) {
                break;
            }
            platform::Clock::Sleep(500);
        }
    }
    // Nothing is killed: the texts tell which threads are still running.
    if (RunFlags::initThreadActive.load()) {
        error += Text(kInitTerminatedText);
    } else if (RunFlags::machineThreadActive[1].load()) {
        // Reached only when no initialisation thread is active. That one holds machine 1's flag as
        // well, and the same thread would be reported twice.
        error += Text(kMachine1TerminatedText);
    }
    if (RunFlags::machineThreadActive[2].load()) {
        error += Text(kMachine2TerminatedText);
    }
    if (RunFlags::updaterThreadActive.load()) {
        error += Text(kUpdaterTerminatedText);
    }
    return -1;
}

// Asks the thread object and not the flag, so a thread that has lowered its flag but not returned
// still counts as alive. A wait of 0 only asks and does not block.
bool CStateMachineController1::IsSlotThreadAlive(int slot) {
    std::lock_guard threads(m_threadsLock);
    return m_threads[slot].IsValid() && !m_threads[slot].Wait(0);
}

int CStateMachineController1::LaunchMachineThread(int id, CString& error) {
    // Held during the join below, so IsSlotThreadAlive and other users of the slots may be kept
    // waiting for up to ten seconds.
    std::lock_guard threads(m_threadsLock);
    platform::Thread& slot = m_threads[id];
    // The previous thread of the machine may still be leaving its
    // procedure; its end would clear the flag the new thread sets.
    if (slot.IsValid() && !slot.Wait(kPreviousThreadJoinMs)) {
        error = Text(kNoThreadText);
        return -1;
    }
    // Its mark of having stepped aside is from an earlier pass: cleared before
    // the partner can see the thread running.
    sequence_end::Launched(id);
    // Set before the thread exists, so that StartOtherStateMachine does not see the machine as
    // stopped and launch it a second time.
    RunFlags::machineThreadActive[id].store(true);
    slot = platform::Thread(id == 1 ? "StateMachine1Proc" : "StateMachine2Proc",
                            [this, id] { return StateMachineProc(id); });
    if (!slot.IsValid()) {
        // No procedure will run to lower the flag, so the failed launch takes it back.
        RunFlags::machineThreadActive[id].store(false);
        error = Text(kNoThreadText);
        return -1;
    }
    return 0;
}

// The chamber and the first state are set before the launch, because the new thread begins to
// execute the current state at once. With no chamber it refuses before the machine is changed.
int CStateMachineController1::StartStateMachine1Thread(CString /*user*/, bool startUp, CString& error) {
    CSingleLock lock(&m_lock, TRUE);
    const int chamber = GetChamberIDToUseBySM();
    if (chamber == 0) {
        error = Text(kNoChamberText);
        return -1;
    }
    m_machine1->SetChamberID(chamber);
    m_machine1->JumpToState(startUp ? state_id::kStartUp : state_id::kWaitToPrepSample);
    return LaunchMachineThread(1, error);
}

// Sets only the chamber; the first state of machine 2 is chosen in StateMachineProc.
int CStateMachineController1::StartStateMachine2Thread(CString /*user*/, CString& error) {
    CSingleLock lock(&m_lock, TRUE);
    const int chamber = GetChamberIDToUseBySM();
    if (chamber == 0) {
        error = Text(kNoChamberText);
        return -1;
    }
    m_machine2->SetChamberID(chamber);
    return LaunchMachineThread(2, error);
}

// `id` is the machine that asks, and its partner is started: 1 starts machine 2, and 2 starts
// machine 1. It returns 0 as well when the partner is already active. Test and launch happen under
// one lock, so two calls at once cannot both launch the same machine.
int CStateMachineController1::StartOtherStateMachine(int id, CString& error) {
    CSingleLock lock(&m_lock, TRUE);
    CString user;
    CTOCHardwareResource::GetCoreUserID(user);
    if (id == 1 && !RunFlags::machineThreadActive[2].load()) {
        return StartStateMachine2Thread(user, error);
    }
    if (id == 2 && !RunFlags::machineThreadActive[1].load()) {
        // False keeps machine 1 from going through Start Up again in a sequence that is already
        // under way.
        return StartStateMachine1Thread(user, false, error);
    }
    return 0;
}
