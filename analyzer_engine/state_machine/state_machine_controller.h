#pragma once

// The controller of the two analysis state machines: it owns both machines
// and the threads that run them, starts runs, pauses, resumes and aborts
// them, shuts the device down, keeps the locks on the stages both machines
// share and decides what the panel's status screen shows. It also owns the
// process-wide diagnostic files: the device debug log that every part of the
// core writes its trace into, the NDIR signal log with its rotation to the
// storage card, and the exception files of the controller's threads.
//
// Run control is serialised by the controller's recursive lock. The machines'
// threads never need that lock on their way to a pause point, so a pause or a
// shut-down waiting for them cannot block them.
#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/core/array.h"
#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "platform/os/thread.h"
#include "platform/os/wintypes.h"
#include "shared_types/status/status_enums.h"

class CStateMachine1;
class TOCMethodStruct;
namespace gas_saver {
class ShownState;
}

// What an internal pause shows on its machine's state while it holds it.
struct CInternalPauseParams {
    int machine = 0;
    CString stateMessage;
    int messageType = 0;
    CString detailedMessage;
};

class CStateMachineController1 {
public:
    // Time a pause waits for a machine to reach a pause point or a waiting
    // section before it gives up (hosting value "PausePointWaitLimitMs").
    static constexpr DWORD kDefaultPausePointWaitLimitMs = 600000;
    static constexpr const char* kPausePointWaitLimitSetting = "PausePointWaitLimitMs";

    // --- Life, threads and run start ---

    // The controller, created on first use.
    static CStateMachineController1* GetInstance();
    // Deletes the controller unless one of its threads still runs (then it
    // is kept and this is logged). Nothing when there is none.
    static void Release();

    // Machine 1 or 2; null for other ids.
    CStateMachine1* GetStateMachine(int id);
    // The machine's SetRunStatus; -1 for an id
    // other than 1 and 2, else 0.
    int SetStateMachineRunStatus(int id, int status);
    // Whether the other machine's thread is active.
    bool IsOtherSMRunning(int id);
    // The other id while the other machine's thread is active, else 0.
    int GetOtherRunningSMID(int id);
    // 1 when the other machine's thread is not active or it holds none of
    // the five shared-step owner slots; 0 otherwise and for invalid ids.
    int IsOtherSMClearOfSharedSteps(int id);
    // 1 when a machine runs or aborts; 2 when one is paused while a machine
    // thread is active; 0 otherwise.
    static int IsStateMachineRunning();
    // The run is paused by the user.
    BOOL IsPaused();
    // A user pause is being carried out (states wait for it to finish).
    BOOL IsPauseInProgress();
    static bool IsDeviceShuttingDown();
    void SetExternalInputFlag(bool set);
    // The stored external-input (remote stop) request, without taking it.
    bool GetExternalInputFlag() const;
    // The machine the panel shows first.
    static int GetDisplayStateMachineID();
    // The chamber for a machine that is about to start; 0 when none is free.
    static int GetChamberIDToUseBySM();
    static bool IsSamplePrepState(int state);
    // 0 as soon as the machine reads running; -2 when the time-out passed;
    // -1 for no machine.
    int WaitForStateMachineToRun(CStateMachine1* machine, DWORD timeoutMs);
    // Takes (1 accepted, 0 refused) or frees (0) the run activity.
    int SetRunActivity(bool set, CString& error);
    // The run-started marker file: created when a run starts, deleted when
    // it ends normally.
    static int SetRunStartedFlag();
    static int ResetRunStartedFlag();
    // -1 when the marker exists (the last run did not end normally), else 0.
    static int GetLastRunTerminationStatus();
    // Starts a run as `user`; 0 or a negative code with the reason.
    int StartStateMachine(CString user, CString& error, CString unused, bool preRunChecks);
    // Prepares the run-wide data of a new run.
    int InitializeRunData(CString& error, bool keepAnalogOutputs);
    // Starts the initialisation thread that runs Power Up (does not wait).
    int InitializeStateMachine(CString user, CString& error);
    // Power Up runs when the device starts; when the active configuration
    // then gave it no chamber, the machines stayed idle and no state time was
    // kept, so no run could proceed. Once the active configuration has a
    // chamber, this starts Power Up as the device's start would have
    // (taking the start-up activity first). 0 when it was started or nothing
    // was to be done; else -1 with the reason.
    int PowerUpIfStartUpFoundNoChamber(CString& error);
    // 0 when every controller thread has ended within the time-out; -1
    // otherwise, with a text per live thread appended. Nothing is killed.
    static int WaitTillStateMachineStopped(DWORD timeoutMs, CString& error);

    // --- Pause point and per-machine pause ---

    // Holds the calling machine's thread while a pause request for it is
    // set and no abort is set.
    static void WaitWhilePaused(int id);
    // 0 paused or not running; -1 invalid id, peripherals not ready, or the
    // machine did not stop in time; -2 no run thread; 9999 not pausable.
    int PauseStateMachineByID(int id, CString& error);
    // 0 resumed, not paused or not running; -1 invalid id.
    int ResumeStateMachineByID(int id, CString& error);
    // Clears every pause request of the running machines; 0.
    int ResumeAllStateMachinesUnconditionally(CString& error);
    // Bodies of the pause threads (also called by the watchers).
    static int InternalPauseProc(CInternalPauseParams* params);
    static int UserScheduledPauseProc(CStateMachine1* machine);

    // --- Internal and user-scheduled pause (on the machine's own thread) ---

    int InternalPause(int id, CString stateMessage, CString detailedMessage, int messageType, bool restore);
    int UserScheduledPause(CStateMachine1* machine);

    // --- Run control ---

    int PauseStateMachine(CString user, bool scheduled, CString& error, CString unused);
    int ResumeStateMachine(CString user, CString& error, CString unused);
    int AbortStateMachine(CString user, CString& error, CString reason);
    int ShutdownDevice(CString user, CString& error);
    int StartWaterBlanks(CString user, int firstCount, int secondCount, CString& error);
    int StartOtherStateMachine(int id, CString& error);
    int StartStateMachine1Thread(CString user, bool startUp, CString& error);
    int StartStateMachine2Thread(CString user, CString& error);
    // The user of the last pause, resume or abort ("qxctoc-core" at first)
    // and the user who scheduled the pending pause.
    static CString GetActingUser();
    static CString GetScheduledPauseUser();

    // --- Gas saver mode ---

    // Starts the gas-saver thread: the result of reading the automatic
    // start-up settings (0 or more); -1 refused or failed. `unused` is
    // carried.
    int EnterGasSaverMode(CString user, bool unused, CString& error);
    // Brings the analyser out of gas saver mode on the caller's thread; the
    // result of ending activity 58, or -1, -2 ... -10 (see the source).
    int RestoreSystemFromGasSaverMode(CString user, bool skipPurgeWait, CString& error);
    // Starts machine 1 for the wake-up's cleanup run.
    int StartWakeupCleanupRun(CString user, CString& error);
    // What the Standby state's preparation forgets of the gas saver: the
    // five flags, the cleanup count and the wake-up method; ends activity 58.
    static void ClearGasSaverState();
    // True when the gas-saver thread has ended within ms (or none started).
    bool WaitForGasSaverThread(DWORD ms);

    // --- Rotary cover and solids door watchers ---

    // Called once a second by the status poll: start the watcher thread when
    // its device (rotary autosampler, solids module) is the active
    // sample-introduction device and no watcher of that kind runs; 0.
    static int StartRotaryCoverHandler(void* param);
    static int StartSolidDoorHandler(void* param);
    // The rotary watcher ends at its next check (the status polling stopped).
    static void StopRotaryCoverHandler();
    static void StopSolidDoorHandler();
    // Make the watcher take its next reading as new and give it two check
    // periods to act on it (at once when its device is not active).
    static void EnsureRotaryASStatusIsChecked();
    static void EnsureSolidDoorStatusIsChecked();
    // Waits for the watcher threads started so far; false when ms passed
    // first.
    static bool WaitForWatchersToEnd(DWORD ms);

    // --- Shared-stage locks and decisions (process-wide) ---

    static int AcquireLockForPreProcessing(int id);
    static int AcquireLockForReplicatePreparation(int id);
    static int AcquireLockForReplicateProcessing(int id);
    static int AcquireLockForDetector(int id);
    static int ReleaseLockForPreProcessing(int id);
    static int ReleaseLockForReplicatePreparation(int id);
    static int ReleaseLockForReplicateProcessing(int id);
    static int ReleaseLockForDetector(int id);
    static int ReleaseLockForCommonResource(int id);
    static int WaitForLockForPreProcessing(int id);
    static int WaitForLockForReplicatePreparation(int id, DWORD timeoutMs);
    static int WaitForLockForReplicateProcessing(int id);
    static int WaitForLockForDetector(int id);
    static int WaitAndAcquireLockForCommonResource(int id);
    // The same, given up (-1) once `stop` is set: a worker of a state that
    // must not outwait the state's own bound.
    static int WaitAndAcquireLockForCommonResource(int id, const std::atomic<bool>& stop);
    // Waits for the detector and takes it in the same step: 0 taken, 1
    // already this machine's, -1 on an abort or an invalid id.
    static int WaitAndAcquireLockForDetector(int id);
    static int WaitAndAcquireLockForPreProcessing(int id);
    static int ResetAllLocks();
    static int AcquireMultiplexingLock(int id);
    static int ReleaseMultiplexingLock(int id);
    static int AllowParallelProcessingInCombustionMode(int id);
    static int GetOtherSMMethodTimeWet(int id, DWORD& ms);
    static int GetOtherSMMethodTimeCombustion(int id, DWORD& ms);
    static int IsSyringeNeededForPostDetectionCleanup(int id);
    static int GetReactingChamber(int id, int& chamber);
    // Whether a quality-control row may use the method's selected
    // calibration: 1 when the method keeps no calibration of its selected
    // primary analysis (or no method is given), or when that calibration has
    // its pass/fail criteria switched on; else 0.
    static int IsMethodCalibEntryUsable(const TOCMethodStruct* method);
    static int UpdateGUISMInformation();
    static void UpdateStatusStructFromSM();

    // --- Device debug log ("Commands" in the application folder) ---

    // Writes one line: the time and thread prefix, then the text verbatim.
    // 1 when UseCommandsLog is off; 0 when written (or sent nowhere with
    // SendCommandsOutputToDebugPort); -1 when the file is missing or cannot be
    // opened; -2 when the path is a folder; -3 when it is read-only (and not
    // kept open); -4 when the log has reached its size cap (the line is
    // dropped; a closing line was written once).
    static int WriteToDebugFile(CString text);
    // Creates or empties the file, writes the start banner and installs the
    // writer for TOCGenUtil::WriteToDebugFile. 1 when UseCommandsLog is off;
    // 0 when done; -2 / -3 for a folder / read-only file at the path (the log
    // is then switched off for the rest of the process).
    static int InitializeDebugFile();
    // Closes the file kept open with KeepCommandLogOpen.
    static void CloseDebugFile();
    // The text of the last line handed to the log.
    static CString GetLastDebugMessage();
    // The size in bytes at which the log stops taking lines, so that it can
    // never fill the flash store that the records live on.

    // --- NDIR signal log ("NDIRLOGS" in the application folder) ---

    // Resets the counters and the list of rotated files; with
    // EnableNDIRSignalDataLog creates or empties the file (a folder or
    // read-only file there switches the log off).
    static void InitializeNDIRLog();
    // Appends one time-stamped line.
    static void WriteToNDIRLog(CString text);
    // Appends the points of one buffered detector read: word 0 is the number
    // of points n the detector returned, words 1 to n the points.
    static void WriteNDIRSignalBufferToLog(const CWordArray& registers, int requestedCount);
    // Waits until every started move of rotated files to the storage card has
    // ended; false when ms passed first.
    static bool WaitForNDIRLogMovers(DWORD ms);

    // --- Thread exception files ---

    // Writes "\<base name>-YYYYMMDDhhmmss.txt" in the database folder of the
    // oxidation mode: the header naming the thread, its id and the time, then
    // `details` verbatim. Failures are ignored.
    static void WriteThreadExceptionFile(const CString& threadName, const CString& fileBaseName,
                                         const CString& details);

    CStateMachineController1(const CStateMachineController1&) = delete;
    CStateMachineController1& operator=(const CStateMachineController1&) = delete;

private:
    CStateMachineController1();
    ~CStateMachineController1();

    // Thread slots: 1 run thread of machine 1 or the initialisation thread,
    // 2 run thread of machine 2, 3 state-time updater.
    enum ThreadSlot { kSlotMachine1 = 1, kSlotMachine2 = 2, kSlotUpdater = 3 };

    // The gas-saver thread's body and the way back when it cannot finish.
    DWORD ThreadProcGasSaverMode();
    void GasSaverTransition(gas_saver::ShownState& shown);
    void GasSaverAbortPath(gas_saver::ShownState& shown);

    // Thread bodies; each clears its active flag on every exit.
    DWORD StateMachineProc(int id);
    DWORD InitializeStateMachineThread();
    DWORD StateTimeUpdaterProc();
    // Runs the machine's current state until its run status is idle.
    void ExecuteUntilIdle(CStateMachine1& machine);
    // Programs the automatic start-up and shut-down again after a run.
    static void RescheduleAutoStartup();
    // Starts a machine's run thread in its slot; -1 with text 2934 when no
    // thread can be started.
    int LaunchMachineThread(int id, CString& error);
    // Whether the thread in the slot is still running.
    bool IsSlotThreadAlive(int slot);
    // The first schematic image of a machine.
    void SetFirstStateImage(CStateMachine1& machine);
    // Waits until the machine's held or waiting-section flag is set, or until
    // it cannot get there (abort, thread gone, idle, time limit): 0 stopped,
    // -1 with a text otherwise, its (user or internal) request withdrawn.
    int WaitForMachineToStop(int id, bool internal, CString& error);
    static DWORD PausePointWaitLimit();
    // Sets the paused flag and writes counter, audit, run log and status
    // texts of a paused run as `user`.
    void MarkRunPaused(const CString& user);
    static void SetActingUser(const CString& user);
    static void SetScheduledPauseUser(const CString& user);

    std::unique_ptr<platform::Thread> m_pInternalPauseThread;
    std::array<platform::Thread, 4> m_threads{}; // index by ThreadSlot; 0 unused
    std::unique_ptr<CStateMachine1> m_machine1;
    std::unique_ptr<CStateMachine1> m_machine2;
    std::atomic<bool> m_bExternalInput{false};
    std::atomic<bool> m_bPaused{false};
    std::atomic<bool> m_bPauseInProgress{false};
    // Run activity kept past a timed-out run start until the thread ends.
    std::atomic<bool> m_bReleaseRunActivityOnExit{false};
    // The last start-up initialisation found no chamber to run Power Up in.
    std::atomic<bool> m_bNoChamberAtStartUp{false};
    CCriticalSection m_lock;
    // Guards the thread slots, which the static wait reads.
    std::mutex m_threadsLock;
    // The gas-saver thread (under m_threadsLock).
    platform::Thread m_gasSaverThread;
};
