// Run control of the whole run: the user's pause and resume, the abort, the
// shut-down of the device and the start of water blanks. Every operation
// runs inside the controller lock, except the shut-down's wait for the
// machines, so that a machine raising a system error on its way out can
// still reach the abort.
#include <mutex>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/controller_support.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "local_records/credentials/builtin_ids.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/status/status_struct.h"

using controller_support::Log;
using controller_support::OnExit;
using controller_support::Text;

namespace {

constexpr int kRunActivity = 0;
constexpr int kUserPausesCounter = 5;
constexpr int kAutomaticAbortsCounter = 6;
constexpr int kManualAbortsCounter = 7;
constexpr int kAuditPauseResume = 2;
constexpr int kAuditAbort = 4;
// Added to the Abort state's own estimate in ShutdownDevice, so the wait outlasts the planned
// abort by this margin.
constexpr DWORD kShutdownGraceMs = 30000;
constexpr UINT kShuttingDownText = 2223;
constexpr UINT kPauseWhileAbortingText = 2245;
constexpr UINT kPauseWhileIdleText = 2246;
constexpr UINT kAbortWhileAbortingText = 2247;
constexpr UINT kAbortWhileIdleText = 2248;
constexpr UINT kUnrecoverableText = 2306;
constexpr UINT kScheduleFailedText = 2307;
constexpr UINT kAlreadyScheduledText = 3039;
constexpr UINT kRunRestartedText = 308;
constexpr UINT kRunPausedText = 309;
constexpr UINT kUserPausedText = 1958;
constexpr UINT kPausedByUserText = 2357;
constexpr UINT kAbortStateText = 2093;
constexpr UINT kAbortedManuallyText = 2487;
constexpr UINT kAbortedAutomaticallyText = 2488;
constexpr UINT kDeviceShutdownText = 2388;
constexpr UINT kShuttingDownStatusText = 2436;
constexpr UINT kPreparingShutdownText = 2315;
constexpr UINT kMachineRunningText = 2418;
constexpr LPCTSTR kNoWaterBlanksText = _T("No water blanks were asked for.");

// The user names kept for run control. They have a mutex of their own, so reading a name does not
// have to wait for the controller lock, which a pause can hold for a long time. actingSet tells
// "nobody set yet" apart from a user set to an empty name.
struct Users {
    std::mutex lock;
    bool actingSet = false;
    CString acting;
    CString scheduledPause;
};

// A function-local static is built on first use, under the language's own guard, so it is ready
// for whichever thread comes first.
Users& RunUsers() {
    static Users users;
    return users;
}

// Gives an empty name when there is no handler or no active sequence, so the abort texts can still
// be formatted.
CString ActiveSequenceName() {
    CActiveSeqHandler* handler = CActiveSeqHandler::GetInstance();
    const CTOCActiveSequence* sequence = handler != nullptr ? handler->GetActiveSequence() : nullptr;
    return sequence != nullptr ? sequence->strSeqNm : CString();
}

// Status and detail are replaced together so that they never describe different events; empty
// strings for both clear the display texts.
void SetStatusTexts(const CString& status, MessageType type, const CString& detail) {
    CTOCStatusStruct* record = CTOCHardwareResource::GetStatusStruct();
    record->SetStatusMsg(status, type);
    record->SetDtldStatusMsg(detail);
}

// The water-blank analysis mode for the two counts; 0 leaves it unchanged.
int WaterBlankMode(int oxidationMode, int first, int second) {
    // Rows are oxidation modes 1 and 2; columns are first count only, both counts, second count
    // only. With oxidation mode 2, counts 3 and 0 give 9, counts 3 and 4 give 12, and counts 0 and
    // 4 give 10. A negative count next to a positive one gives 0.
    static constexpr int kModes[2][3] = {{2, 3, 1}, {9, 12, 10}};
    if (oxidationMode != 1 && oxidationMode != 2) {
        return 0;
    }
    const int* modes = kModes[oxidationMode - 1];
    if (first > 0) {
        return second > 0 ? modes[1] : (second == 0 ? modes[0] : 0);
    }
    return first == 0 && second > 0 ? modes[2] : 0;
}

} // namespace

// Until SetActingUser has been called once, the built-in core user stands in. The name is copied
// while the lock is held, so the caller's string cannot change under it.
CString CStateMachineController1::GetActingUser() {
    std::lock_guard lock(RunUsers().lock);
    return RunUsers().actingSet ? RunUsers().acting : builtin_ids::CoreUserId();
}

CString CStateMachineController1::GetScheduledPauseUser() {
    std::lock_guard lock(RunUsers().lock);
    return RunUsers().scheduledPause;
}

void CStateMachineController1::SetActingUser(const CString& user) {
    std::lock_guard lock(RunUsers().lock);
    RunUsers().acting = user;
    RunUsers().actingSet = true;
}

void CStateMachineController1::SetScheduledPauseUser(const CString& user) {
    std::lock_guard lock(RunUsers().lock);
    RunUsers().scheduledPause = user;
}

// Records a pause that has taken effect: flags, counter, audit log, run log and status texts. Call
// it only once both machines are stopped, because from here on the run counts as paused.
void CStateMachineController1::MarkRunPaused(const CString& user) {
    SetActingUser(user);
    m_bPaused.store(true);
    m_bPauseInProgress.store(false);
    CCoreInterface::IncrementCounter(kUserPausesCounter, CString());
    CTOCHardwareResource::WriteAuditLog(user, kAuditPauseResume, Text(kRunPausedText));
    CCoreInterface::AddLog(Text(kRunPausedText), RUNLOG_INFO, 0);
    SetStatusTexts(Text(kUserPausedText), MSG_TYPE_TEXT, Text(kPausedByUserText));
}

// Asks machine 1 and then machine 2 to pause, each through PauseStateMachineByID, which blocks
// until the machine stops or the wait limit passes. An immediate pause needs both to succeed; a
// scheduled one accepts 9999, the answer of a machine in a non-pausable state, and stays pending.
int CStateMachineController1::PauseStateMachine(CString user, bool scheduled, CString& error,
                                                CString /*unused*/) {
    CSingleLock lock(&m_lock, TRUE);
    // One scheduled pause at a time: while it is pending, immediate requests are refused too.
    // ResumeStateMachine clears the flag.
    if (RunFlags::scheduledPausePending.load()) {
        error = Text(kAlreadyScheduledText);
        return -1;
    }
    m_bPauseInProgress.store(true);
    // Covers each return below. It is declared after the lock and so destroyed before it, which
    // means the flag drops while the lock is still held.
    const OnExit done([this] { m_bPauseInProgress.store(false); });
    if (IsDeviceShuttingDown()) {
        RunFlags::scheduledPausePending.store(false);
        error = Text(kShuttingDownText);
        return -1;
    }
    const int status1 = m_machine1->GetRunStatus();
    const int status2 = m_machine2->GetRunStatus();
    // One aborting machine is enough to refuse, but idle must hold for both: with machine 1 idle
    // and machine 2 running, the pause goes ahead.
    const bool aborting = status1 == SM_ABORTING || status2 == SM_ABORTING;
    if (aborting || (status1 == SM_IDLE && status2 == SM_IDLE)) {
        error = Text(aborting ? kPauseWhileAbortingText : kPauseWhileIdleText);
        RunFlags::scheduledPausePending.store(false);
        return -1;
    }
    // The pending flag and the user are stored before either machine is asked, so they are already
    // in place if a machine turns out to be non-pausable.
    if (scheduled) {
        RunFlags::scheduledPausePending.store(true);
        SetScheduledPauseUser(user);
        Log(_T("[PauseStateMachine] User scheduled Pause initiated ... \n"));
    }
    for (int id = 1; id <= 2; ++id) {
        CString message;
        // A machine without an active thread also answers 0, so it does not stand in the way of
        // pausing the other.
        const int result = PauseStateMachineByID(id, message);
        if (result == 0) {
            continue;
        }
        if (!scheduled) {
            error = message;
            // 9999 is a refusal because of the current state, not a malfunction, so it is returned
            // to the caller but kept out of the run log.
            if (result != 9999) {
                CCoreInterface::AddLog(message, RUNLOG_ERROR, 0);
            }
            // No single machine stays paused after a failed pause.
            CString resumeText;
            // Only a failure at machine 2 can leave machine 1 paused. If machine 1 was not paused
            // after all, the resume does nothing and returns 0.
            if (id == 2 && ResumeStateMachineByID(1, resumeText) < 0) {
                error += _T("\n\r") + Text(kUnrecoverableText);
            }
            return result;
        }
        if (result != 9999) {
            error = Text(kScheduleFailedText) + message;
            return -1;
        }
        Log(_T("[PauseStateMachine] SM%d could not be paused since in non-pausable state.\n"), id);
        error.Empty();
    }
    // A machine with no active thread counts as stopped. If machine 1 is paused and machine 2 was
    // non-pausable, stopped(2) is false: the call returns 0 without marking the run paused, and
    // the scheduled pause remains pending.
    const auto stopped = [this](int id) {
        return !RunFlags::machineThreadActive[id].load() || GetStateMachine(id)->GetRunStatus() == SM_PAUSED;
    };
    if (stopped(1) && stopped(2)) {
        MarkRunPaused(user);
    }
    return 0;
}

// Resumes just the machines that show SM_PAUSED. Each one takes about a second inside
// ResumeStateMachineByID, so the controller lock is held for about two seconds when both were
// paused.
int CStateMachineController1::ResumeStateMachine(CString user, CString& error, CString /*unused*/) {
    CSingleLock lock(&m_lock, TRUE);
    bool audited = false;
    for (int id = 1; id <= 2; ++id) {
        if (GetStateMachine(id)->GetRunStatus() != SM_PAUSED) {
            continue;
        }
        CString message;
        if (ResumeStateMachineByID(id, message) < 0) {
            error = message;
            return -2;
        }
        SetActingUser(user);
        // Resuming both machines is one user action, so it leaves one audit entry.
        if (!audited) {
            CTOCHardwareResource::WriteAuditLog(user, kAuditPauseResume, Text(kRunRestartedText));
            audited = true;
        }
    }
    // Reached even when neither machine was paused, which is how a scheduled pause that is still
    // pending gets withdrawn.
    m_bPaused.store(false);
    RunFlags::scheduledPausePending.store(false);
    SetScheduledPauseUser(CString());
    SetStatusTexts(CString(), MSG_TYPE_TEXT, CString());
    return 0;
}

// ShutdownDevice calls this with the controller lock already held, so the lock must allow the same
// thread to enter again. The method only starts the abort; the machines wind down on their own
// threads afterwards.
int CStateMachineController1::AbortStateMachine(CString user, CString& error, CString reason) {
    CSingleLock lock(&m_lock, TRUE);
    Log(_T("[CStateMachineController1::AbortStateMachine] - Aborting run....\n"));
    // During a gas saver transition the request is just noted in a flag, and nothing below runs:
    // no counter, no audit entry, no change to the machines.
    if (RunFlags::gasSaverEntering.load() || RunFlags::gasSaverLeaving.load()) {
        RunFlags::gasSaverTransitionAbort.store(true);
        return 0;
    }
    const int status1 = m_machine1->GetRunStatus();
    const int status2 = m_machine2->GetRunStatus();
    if (status1 == SM_ABORTING || status2 == SM_ABORTING) {
        error = Text(kAbortWhileAbortingText);
        return -1;
    }
    if (status1 == SM_IDLE && status2 == SM_IDLE) {
        error = Text(kAbortWhileIdleText);
        return -1;
    }
    // Catches an abort already requested while neither machine shows SM_ABORTING yet.
    if (RunFlags::systemAbort.load()) {
        error = Text(kAbortWhileAbortingText);
        return -1;
    }
    // Must come before the resume. A machine held in WaitWhilePaused then wakes with the abort
    // flag set; the other way round, it could carry on with its run for a moment.
    RunFlags::systemAbort.store(true);
    CString ignored;
    ResumeAllStateMachinesUnconditionally(ignored);
    for (int id = 1; id <= 2; ++id) {
        CState1* state = GetStateMachine(id)->GetCurrentState();
        if (RunFlags::machineThreadActive[id].load() && state != nullptr) {
            state->SetStateMessage(Text(kAbortStateText), MSG_TYPE_TEXT);
        }
    }
    SetStatusTexts(CString(), MSG_TYPE_TEXT, CString());
    int result = 0;
    if (CActiveSeqHandler* sequence = CActiveSeqHandler::GetInstance()) {
        // This result becomes the return value, but the remaining steps run regardless, so a
        // non-zero return does not mean that the abort was not started.
        result = sequence->ResetCounters();
    }
    if (CTOCActiveRunParamsHandler* runParams = CTOCActiveRunParamsHandler::GetInstance()) {
        runParams->SetPrevMthNm(CString());
    }
    SetActingUser(user);
    CString text;
    // An empty reason means a user's abort; any other text marks an automatic one. The choice
    // settles both the wording and the counter.
    if (!reason.IsEmpty()) {
        text.Format(Text(kAbortedAutomaticallyText), ActiveSequenceName(), reason);
        CCoreInterface::IncrementCounter(kAutomaticAbortsCounter, CString());
    } else {
        text.Format(Text(kAbortedManuallyText), ActiveSequenceName());
        CCoreInterface::IncrementCounter(kManualAbortsCounter, CString());
    }
    CTOCHardwareResource::WriteAuditLog(user, kAuditAbort, text);
    CCoreInterface::AddLog(text, RUNLOG_INFO, 0);
    Log(_T("[CStateMachineController1::AbortStateMachine] - Ends....\n"));
    return result;
}

int CStateMachineController1::ShutdownDevice(CString user, CString& error) {
    DWORD limit = kShutdownGraceMs;
    {
        CSingleLock lock(&m_lock, TRUE);
        // The exchange lets one caller through. Later calls return 0 at once, without waiting for
        // the machines.
        if (RunFlags::deviceShuttingDown.exchange(true)) {
            return 0;
        }
        const int running = IsStateMachineRunning();
        if (running == 1 || running == 2) {
            // The abort's result is not checked, as the shut-down goes on either way. The status
            // texts are set after it because AbortStateMachine clears them.
            AbortStateMachine(user, error, Text(kDeviceShutdownText));
            SetStatusTexts(Text(kShuttingDownStatusText), MSG_TYPE_WARNING, Text(kPreparingShutdownText));
        }
        // An Abort estimate of 45000 gives a limit of 75000 ms.
        limit += m_machine1->GetAbortState()->GetTotalEstimatedTime();
    }
    // The wait runs outside the lock: a machine on its way through Abort may
    // raise a system error, whose abort takes the lock.
    const DWORD start = platform::Clock::GetTickCount();
    // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to
    // 0x00000100 it gives 0x200, or 512 ms. The loop ends when no machine runs or when the limit
    // is reached, and the steps below follow in both cases.
    while (platform::Clock::GetTickCount() - start < limit && IsStateMachineRunning() != 0) {
        platform::Clock::Sleep(1000);
    }
    CSingleLock lock(&m_lock, TRUE);
    CString ignored;
    CHardware::GetInstance()->SetValveBStates(-1, -1, -1, -1, -1, -1, -1, 0, ignored);
    RunFlags::updaterRun.store(false);
    return 0;
}

int CStateMachineController1::StartWaterBlanks(CString user, int firstCount, int secondCount,
                                               CString& error) {
    CSingleLock lock(&m_lock, TRUE);
    const int running = IsStateMachineRunning();
    if (running == 1 || running == 2) {
        error = Text(kMachineRunningText);
        return -1;
    }
    if (IsDeviceShuttingDown()) {
        error = Text(kShuttingDownText);
        return -1;
    }
    if (firstCount <= 0 && secondCount <= 0) {
        error = kNoWaterBlanksText;
        return -1;
    }
    // Claims the run activity. From here on, a start that fails has to give it back, as the end of
    // this method does.
    if (CCoreInterface::SetActivityToController(kRunActivity, error) != 0) {
        return -1;
    }
    // Mode 0, for instance from an oxidation mode other than 1 or 2, leaves the machine's present
    // analysis mode in force.
    if (const int mode = WaterBlankMode(CTOCHardwareResource::GetOxidationMode(), firstCount, secondCount)) {
        m_machine1->SetAnalysisMode(mode);
    }
    // Set before the thread starts, so the machine sees a water-blank run from its first step; a
    // failed start takes it back.
    m_machine1->SetWaterBlank(true);
    const int result = StartStateMachine1Thread(user, true, error);
    if (result != 0) {
        m_machine1->SetWaterBlank(false);
        // A separate string keeps the text of the failed start in error from being overwritten by
        // the reset.
        CString ignored;
        CCoreInterface::ResetActivityToController(kRunActivity, ignored);
    }
    return result;
}
