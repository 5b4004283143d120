#pragma once

// One analysis state machine: one object of each of the fifty-one state
// classes (built from the state catalogue), the current state, the chamber
// it uses, its run status and the working values of the sample it
// processes, the syringe-sharing bookkeeping between the two machines, the
// remote-start wait and its status-screen schematic. The machine's run
// thread executes the current state until the run status is idle.
//
// The machine's own thread, the state-time updater, the pause, abort and
// watcher threads and the other machine's states all read and set these
// fields, so each is an atomic word; a run-status change is one
// compare-exchange, so a refused transition can never overwrite a
// concurrent one.
#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/core/cstring.h"
#include "platform/os/event.h"
#include "platform/os/wintypes.h"
#include "shared_types/status/state_image.h"
#include "shared_types/status/status_enums.h"
#include "shared_types/util/analysis_mode.h"

class CState1;
class CTOCActiveSequenceRow;
class CTOCQ750IniConfig;
class TOCMethodStruct;

// Run status of a machine.
enum SMRunStatus : int { SM_IDLE = 0, SM_RUNNING = 1, SM_ABORTING = 2, SM_PAUSED = 3 };

class CStateMachine1 {
public:
    static constexpr int kStateCount = 51;
    // Flow path of a machine that processes no replicate pass.
    static constexpr int kSingleFlowPath = 4;
    // Syringe release tick of a machine with no pending need of the syringe.
    static constexpr DWORD kNoSyringeNeed = 0xFFFFFFFFu;

    explicit CStateMachine1(StateMachineID id);
    ~CStateMachine1();

    CStateMachine1(const CStateMachine1&) = delete;
    CStateMachine1& operator=(const CStateMachine1&) = delete;

    // --- States ---

    // The state object of a table row (1 to 51), null outside.
    CState1* GetStateByRow(int row) const;
    // The first state that carries the id (End TC for 42), null for none.
    CState1* GetState(STATES_ENUM id) const;
    CState1* GetAbortState() const;
    CState1* GetStandbyState() const;
    CState1* GetCurrentState() const { return m_pCurrentState.load(); }
    void SetCurrentState(CState1* state);
    STATES_ENUM GetLastStateID() const { return static_cast<STATES_ENUM>(m_nLastStateID.load()); }
    void SetLastStateID(STATES_ENUM id) { m_nLastStateID.store(id); }
    // The current state's id becomes the last state id and the state of
    // `id` the current one, without a pause point (the run threads' entry).
    void JumpToState(STATES_ENUM id);

    // --- Identity and run status ---

    StateMachineID GetStateMachineID() const { return m_nStateMachineID; }
    int GetChamberID() const { return m_nChamberID.load(); }
    // Stores the chamber and publishes it.
    void SetChamberID(int chamber);
    int GetRunStatus() const { return m_nRunStatus.load(); }
    // The transition table: 0, or -1 for a refused change (status kept).
    int SetRunStatus(int status);
    // Paused to running in one step; a machine no longer paused (it went
    // on, or left its run, since it was seen paused) keeps its status.
    void ResumeRunStatus();

    int GetAnalysisMode() const { return m_nAnalysisMode.load(); }
    void SetAnalysisMode(int mode) { m_nAnalysisMode.store(mode); }
    int GetFlowPath() const { return m_nFlowPath.load(); }
    void SetFlowPath(int flowPath) { m_nFlowPath.store(flowPath); }
    bool IsWaterBlank() const { return m_bWaterBlank.load(); }
    void SetWaterBlank(bool waterBlank) { m_bWaterBlank.store(waterBlank); }
    bool IsOnTheFly() const { return m_bOnTheFly.load(); }
    // The row being run is a Clean Up sample (set with the analysis-mode code).
    bool IsCleanUp() const;
    void SetCleanUp(bool cleanUp);

    // Change markers, published and cleared once a second by the controller.
    enum ChangeMarker : int {
        kSmplReplDataCleared = 0,
        kEndOfReplicate = 1,
        kEndOfSample = 2,
        kActiveMethodChanged = 3,
    };
    void SetChangeMarker(ChangeMarker marker, bool set) { m_changeMarkers[marker].store(set); }
    // Reads and clears the marker.
    bool TakeChangeMarker(ChangeMarker marker) { return m_changeMarkers[marker].exchange(false); }
    int GetCO2DetectorMode() const { return m_nCO2DetectorMode.load(); }
    void SetCO2DetectorMode(int mode) { m_nCO2DetectorMode.store(mode); }
    int GetNitrogenDetectorMode() const { return m_nNitrogenDetectorMode.load(); }
    void SetNitrogenDetectorMode(int mode) { m_nNitrogenDetectorMode.store(mode); }

    // --- Run operations ---

    // Standby without a transition or pause point: runs Standby's Prepare,
    // BeginStateTimer and Run, then sets the run status idle; 0.
    int EnterStandby();
    // Clears the syringe need.
    void ResetRunTimes();
    // Sets the method times of the timed states from the method and the
    // solids/CRDS settings; nothing without a method.
    void SetStateTimesFromMethod(TOCMethodStruct* method);
    // The method and sequence row this machine processes; null without the
    // run-parameter handler.
    TOCMethodStruct* GetActiveMethod() const;
    CTOCActiveSequenceRow* GetActiveSeqRow() const;
    // The row's analysis mode (34 without the run-parameter handler) and
    // sample type (0 then).
    AnalysisMode GetActiveRowAnalysisMode() const;
    SmplType GetActiveRowSampleType() const;
    // Refreshes the on-the-fly flag from the settings; the settings.
    CTOCQ750IniConfig* ReadIniRunFlag();
    // The number of rinses due after the current replicate; -1 without a
    // method.
    int GetRinseCount() const;

    // --- Syringe sharing between the two machines ---

    // Milliseconds until this machine needs the syringe: -1 no need, 0 now.
    int GetApproxFreeSyringeTime() const;
    void IntimateImmediateRequirementForSyringe();
    void NoImmediateCrossStateSyringeRequirement();
    void LogSyringeReleasedTime();
    void SetApproxSyringeFreeTime(DWORD ms);
    // The persulfate that Detect TIC draws for the NPOC of the same
    // replicate is still to be drawn: its monitor was stopped before it
    // could take the syringe.
    void SetPersulfateOwed(bool owed) { m_bPersulfateOwed.store(owed); }
    bool IsPersulfateOwed() const { return m_bPersulfateOwed.load(); }

    // --- Schematic ---

    CStateImage GetStateImage() const;
    // Keeps and publishes the image when its change counter is new.
    void SetStateImage(const CStateImage& image);

    // --- Remote start ---

    // Waits for the remote-start input when the relay is set up to start
    // the run at this point: 1 no wait needed, 0 the wait ended (or could
    // not be set up: the run goes on), -1 for a relay other than 1 or 2 or
    // a failed wait.
    int WaitForRemoteStart(bool inputEnabled, int inputFrequency, int point, int inputPurpose, int relay);
    // The remote-start checker's thread body; 0, or 1 when the internal pause
    // failed. Signals the remote-start event on every way out.
    DWORD CheckForRemoteStartProc();

private:
    // A log line "<format with "SM %d">" to the debug log.
    void LogWithName(const char* format) const;
    void LogWithName(const char* format, int value) const;
    void RemoteStartWait();
    int DrainDependentBaseTime() const;

    std::array<std::unique_ptr<CState1>, kStateCount> m_states;
    std::atomic<bool> m_bOnTheFly{false};
    std::atomic<int> m_nLastStateID{0};
    const StateMachineID m_nStateMachineID;
    std::atomic<int> m_nChamberID{0};
    std::atomic<int> m_nRunStatus{SM_IDLE};
    std::atomic<int> m_nAnalysisMode{0};
    std::atomic<bool> m_bCleanUp{false};
    std::atomic<CState1*> m_pCurrentState{nullptr};
    std::atomic<int> m_nFlowPath{kSingleFlowPath};
    std::atomic<bool> m_bWaterBlank{false};
    std::array<std::atomic<bool>, 4> m_changeMarkers{};
    std::atomic<int> m_nCO2DetectorMode{0};
    std::atomic<int> m_nNitrogenDetectorMode{0};
    std::atomic<int> m_nRemoteStartInput{0};
    platform::Event m_remoteStartEvent{false, false};
    std::atomic<DWORD> m_dwSyringeReleaseTick{kNoSyringeNeed};
    std::atomic<DWORD> m_dwSyringeFreeTime{0};
    std::atomic<bool> m_bPersulfateOwed{false};
    mutable std::mutex m_imageLock;
    CStateImage m_image;
};
