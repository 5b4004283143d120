#pragma once

// The base of every analysis state. A state object belongs to one state
// machine, which owns one object of each state class; the machine's run
// thread carries a state out through Execute, and everything the state does
// happens in its Prepare and Run. The base holds the state's identity, its
// display messages, its estimated duration and the timer that measures it,
// the flags that the pause, abort and watcher threads read, and the hardware
// operations that the states share for the chamber their machine uses.
//
// The time fields are written by the machine's thread and by the state-time
// updater, and the flags are read by watcher threads, so each is an atomic
// word; the message texts are guarded by a lock of their own.
#include <atomic>
#include <mutex>

#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/status/status_enums.h"

class CStateMachine1;

class CState1 {
public:
    CState1();
    // Slot 0.
    virtual ~CState1();

    // --- Virtual operations, in slot order ---

    // Start tick, paused and elapsed time to 0, timer off; 0.
    virtual int ResetStateTimes();
    virtual bool IsPausable();
    // Called once a second by the state-time updater with the current tick:
    // advances or freezes the elapsed time and publishes the state's times.
    virtual int UpdateStateTime(DWORD now);
    // Composes and publishes the machine's schematic; 0.
    virtual int UpdateStateImage(int intro, int syringe, int chamber, int furnace, int ndir);
    virtual int Prepare() = 0;
    virtual int Run() = 0;
    // Selects and enters the next state; negative on failure.
    virtual int GoToNextState() = 0;
    // Makes `next` the machine's current state, passing the pause point when
    // this state is pausable; 0 entered, -1 not (no machine or no next).
    virtual int ChangeState(CState1* next);
    // Timer on; -1 when an abort is requested, else 0.
    virtual int BeginStateTimer();
    // Polls IsStateTimeElapsed every 500 ms; 0.
    virtual int WaitForStateTimeToElapse();
    virtual bool IsStateTimeElapsed();
    // Waits ms in 500 ms sleeps; -1 as soon as an abort is requested.
    virtual int WaitWithAbortCheck(DWORD ms);
    // True (with run status aborting and the "Abort*" message) while the
    // system-abort flag is set and this state's abort check is on.
    virtual bool IsAbortRequested();
    virtual int GetEFCSetpoint(float* setpoint);
    virtual int GetEPCSetpoint(float* setpoint);
    virtual int SetEPCAndEFCSetpoints();
    virtual int SetChamberTemperature(double fanValue, int lowerByOne);
    virtual int SetChamberTemperatureIgnoringHeaterStatus(double fanValue);
    virtual int GetChamberTemperature(short* temperature);
    virtual int SetTCFurnaceTemperature();
    virtual int GetTCFurnaceTemperature(short* temperature);
    virtual int SetPOCTemperature();
    virtual int GetPOCTemperature(short* temperature);
    virtual void SetAbortCheck(bool check);
    virtual bool CheckEFCInRange();
    virtual int WaitForEFCReady(DWORD startTick, int seconds);
    // The next state of the same machine; none in the base.
    virtual CState1* GetNextState();
    virtual int SetChamberTemperatureWhenDue(double fanValue, int* done, DWORD secondReferenceTick,
                                             DWORD firstReferenceTick, DWORD secondIntervalMs, bool wait);

    // --- Identity, messages and times ---

    // Called once by the machine that owns the state.
    void InitializeState(CStateMachine1* machine, CString message, int baseTimeMs, bool pausable);

    // Carries the state out once: 0 or more when it entered another state
    // normally, -1 after a failure or an abort (exactly one of the machines
    // then goes through Abort).
    int Execute();

    int SetStateMessage(CString message, MessageType type);
    CString GetStateMessage() const;
    MessageType GetStateMessageType() const;
    int SetDetailedStateMessage(CString detail);
    CString GetDetailedStateMessage() const;
    STATES_ENUM GetStateID() const { return m_nStateID.load(); }
    StateType GetStateType() const { return m_nStateType; }
    CStateMachine1* GetStateMachine() const { return m_pStateMachine; }

    DWORD GetTotalEstimatedTime() const;
    void SetBaseTime(int ms);
    void SetMethodTime(int ms);
    void SetExtraTime(int ms);
    void ReduceExtraTime(int ms);
    int GetBaseTime() const { return m_nBaseTime.load(); }
    int GetMethodTime() const { return m_nMethodTime.load(); }
    int GetExtraTime() const { return m_nExtraTime.load(); }
    DWORD GetElapsedTime() const { return m_dwElapsedTime.load(); }
    bool IsTimerRunning() const { return m_bTimerRunning.load(); }
    bool GetAbortCheck() const { return m_bAbortCheck.load(); }

    // Flags that the cover and door watchers read on the current state.
    bool IsAutosamplerInUse() const { return m_bAutosamplerInUse.load(); }
    void SetAutosamplerInUse(bool inUse) { m_bAutosamplerInUse.store(inUse); }
    bool IsDoorClosedRequired() const { return m_bDoorClosedRequired.load(); }
    void SetDoorClosedRequired(bool required) { m_bDoorClosedRequired.store(required); }

    // Sleeps while the controller carries out a user pause.
    void WaitForStateMachineToPause();

    // Starts the state memory dump file with its header when the setting
    // asks for it: 1 not wanted, 0 written, -2 a folder at the path, -3 a
    // read-only file (the setting is switched off in both cases).
    static int WriteStateMemDumpHeader();

    // --- Hardware operations for the machine's chamber ---

    // Each value 1 on, 0 off, -1 unchanged; -1 when an abort is requested
    // afterwards, else 0.
    int SetValveA(int drain, int flow, int select);
    int SetValveB(int sampleSparge, int carrierGas);
    int SetDefaultStateImage();
    // 0 without a BDD controller, else the driver's result.
    int SetBDDStatus(int oxidation, int agitator, int unused1, int unused2, int unused3, int thirdSwitch);
    int SetSyringePumpValveModuleMask(int sample, int waste, int third, int fourth);
    double GetSampleAndChaseVolume() const;
    // 0 when the first sniff is used for every CRDS sample and has been
    // taken; 1 otherwise.
    int IsSolidsRingdownModeOff();
    bool IsAnalysisMode42To48() const;
    bool IsAnalysisMode38To45() const;

    CState1(const CState1&) = delete;
    CState1& operator=(const CState1&) = delete;

protected:
    void SetStateID(STATES_ENUM id) { m_nStateID.store(id); }
    void SetStateType(StateType type) { m_nStateType = type; }
    // For a state whose timer must start even while an abort is requested.
    void SetTimerRunning(bool running) { m_bTimerRunning.store(running); }
    // The machine's id as a StateMachineID (SM_NONE without a machine).
    StateMachineID MachineID() const;
    // Releases the stage locks this machine holds, in the order
    // pre-processing, replicate preparation, replicate processing, detector,
    // common resource.
    void ReleaseOwnStageLocks() const;

private:
    // The failure path of Execute: decides whether this machine runs Abort
    // or goes to the pseudo Standby. Always -1.
    int HandleFailure();
    void EnterPseudoStandby();
    void PublishStateTimes(StateMachineID id, DWORD total, DWORD elapsed) const;
    // The chamber's display name: 2253, 2254, or 2102 for none.
    CString ChamberName() const;
    // A machine without a chamber writes no valve or heater: -1, with text
    // 2102 in the run log.
    int RefuseWithoutChamber(const char* operation);
    // The common end of the set operations: raises `bit` with the title and
    // message on a negative driver result, clears it on success.
    void ReportDriverResult(int result, DWORD bit, const CString& title, const CString& message) const;
    // The text `messageText` formatted with the driver's error text.
    static CString FormatWithDetail(UINT messageText, const CString& detail);
    // Writes one heater set point with `doing` as the detailed message.
    int WriteHeater(int heater, short temperature, int fanValue, const CString& doing, CString& error);
    // The TC furnace and the POC reactor serve both machines.
    bool IsOtherRunningMachineIn(STATES_ENUM state) const;
    int SetSharedHeater(int heater, short temperature, UINT doingText, const char* logFormat, DWORD bit,
                        UINT titleText, UINT messageText);
    // Checks the EPC (or EFC) status, then writes the set point: 0, -1 when
    // the write failed, -2 when the status check failed (both raise).
    int SetGasSetpoint(bool epc, float setpoint);
    int AbortResult() { return IsAbortRequested() ? -1 : 0; }

    std::atomic<bool> m_bAutosamplerInUse{false};
    std::atomic<bool> m_bDoorClosedRequired{false};
    CStateMachine1* m_pStateMachine = nullptr;
    mutable std::mutex m_messageLock;
    CString m_strStateMessage;
    MessageType m_nMessageType = MSG_TYPE_TEXT;
    CString m_strDetailedStateMessage;
    std::atomic<int> m_nBaseTime{0};
    std::atomic<int> m_nMethodTime{0};
    std::atomic<int> m_nExtraTime{0};
    std::atomic<DWORD> m_dwStartTick{0};
    std::atomic<int> m_nPausedTime{0};
    std::atomic<DWORD> m_dwElapsedTime{0};
    std::atomic<bool> m_bTimerRunning{false};
    std::atomic<bool> m_bPausable{false};
    std::atomic<bool> m_bAbortCheck{true};
    // Wait Spl changes its id while the other machine publishes both.
    std::atomic<STATES_ENUM> m_nStateID{STATES_ENUM{0}};
    StateType m_nStateType{1};
};
