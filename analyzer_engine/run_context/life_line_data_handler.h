#pragma once

// The owner of the instrument status record that the life line publishes.
// All of the core writes its share of status into the record; the
// record's setters each store one field under the record's own lock. The
// handler also keeps the heater-status exemption of the analysis states, the
// open maintenance-data polling requests and the automatic run start and
// suspend that the power-up state arms. It lives until the process ends.
#include <atomic>

#include "platform/os/wintypes.h"
#include "shared_types/archive/core_datatypes.h"
#include "shared_types/status/module_status.h"
#include "shared_types/status/status_struct.h"

class CLifeLineDataHandler {
public:
    // Never disarmed delay.
    static constexpr DWORD kNoDelay = 0xFFFFFFFFu;

    // Created on the first call, also when several threads ask at once.
    static CLifeLineDataHandler* GetInstance();

    CTOCStatusStruct* GetStatusStruct() { return &m_statusStruct; }

    // The chamber whose heater status the poll may skip while the analysis
    // states change its temperature. Returns 0.
    int IgnoreHeaterStatusMask(int ignore, CCoreDatatypes::CHAMBER_ID chamber);
    int GetIgnoreHeaterStatus() const { return m_nIgnoreHeaterStatus.load(); }
    CCoreDatatypes::CHAMBER_ID GetIgnoredChamber() const { return m_eIgnoredChamber.load(); }

    // The automatic run start armed from "auto-start.txt".
    int GetAutoRunSequence() const { return m_nAutoRunSequence.load(); }
    BOOL IsAutoRunSequence() const { return m_nAutoRunSequence.load() != 0 ? TRUE : FALSE; }
    void SetAutoRunSequence(int run) { m_nAutoRunSequence.store(run); }
    DWORD GetAutoRunSequenceDelaySecond() const { return m_dwAutoRunDelaySecond.load(); }
    void SetAutoRunSequenceDelaySecond(DWORD seconds) { m_dwAutoRunDelaySecond.store(seconds); }
    DWORD GetAutoRunSequenceDelayStartTick() const { return m_dwAutoRunStartTick.load(); }
    // Stores the current tick count.
    void SetAutoRunSequenceDelayStartTick();

    // The automatic suspend armed from "auto-suspend.txt".
    DWORD GetAutoShutdownDelaySecond() const { return m_dwAutoShutdownDelaySecond.load(); }
    void SetAutoShutdownDelaySecond(DWORD seconds) { m_dwAutoShutdownDelaySecond.store(seconds); }
    DWORD GetAutoShutdownDelayStartTick() const { return m_dwAutoShutdownStartTick.load(); }
    // Stores the current tick count.
    void SetAutoShutdownDelayStartTick();

    // --- Poll cycle (on the status-poll thread) ---

    // One cycle: valves, watchers, and on their turns temperatures, pressure
    // and flow, the NDIR module, heater checks, the solids module and the
    // CRDS; then the automatic run and suspend. Returns 0.
    int UpdateStatusStruct();
    // Refreshes the Solids-EFC module (its status mask only, or all of it)
    // and the CRDS status in the record: 0, -1 Solids-EFC failed, -2 CRDS
    // failed.
    int UpdateRingdownDeviceStatus(CString& error, int maskOnly);
    // Appends the problems that the CRDS status word shows; -1 without the
    // CRDS link object.
    int CheckCRDSCommunicationStatus(RingdownCRDSStatusStruct status, CString& text);
    // 1 opens a maintenance-data polling request (the first one refreshes the
    // full Solids-EFC status at once), other values close one.
    int StartStopMaintDataPolling(int request, CString& error);
    int GetMaintDataPollingRequestCount() const { return m_nMaintDataPollingRequests.load(); }
    // Single-signal refreshes of the CO2 and nitrogen signals (the buffered
    // readers publish them in normal operation); both return 0.
    int UpdateStatusStruct_CO2_SignalData();
    int UpdateStatusStruct_N2_SignalData();
    // Back to the state of a fresh process: cycle counters at 0, CRDS
    // stabilisation pending, no maintenance request, nothing armed.
    void ResetPollCycle();

    CLifeLineDataHandler(const CLifeLineDataHandler&) = delete;
    CLifeLineDataHandler& operator=(const CLifeLineDataHandler&) = delete;

private:
    CLifeLineDataHandler() = default;
    virtual ~CLifeLineDataHandler();

    // Steps of the poll cycle.
    void PollSolidsAndCRDS(CString& error);
    void PollSolidsModule(CString& error);
    void PollCRDS(CString& error);
    void StartAutoRun(CString& error);
    void FireAutoSuspend(CString& error);

    CTOCStatusStruct m_statusStruct;
    std::atomic<int> m_nIgnoreHeaterStatus{0};
    std::atomic<CCoreDatatypes::CHAMBER_ID> m_eIgnoredChamber{CCoreDatatypes::CHAMBER_1};
    std::atomic<int> m_nAutoRunSequence{0};
    std::atomic<DWORD> m_dwAutoRunDelaySecond{kNoDelay};
    std::atomic<DWORD> m_dwAutoRunStartTick{0};
    std::atomic<DWORD> m_dwAutoShutdownDelaySecond{kNoDelay};
    std::atomic<DWORD> m_dwAutoShutdownStartTick{0};

    std::atomic<int> m_nMaintDataPollingRequests{0};
    // Touched by the poll thread only (and by ResetPollCycle while it is
    // stopped).
    DWORD m_dwThreeCycleCount = 0;
    DWORD m_dwFiveCycleCount = 0;
    DWORD m_dwTenCycleCount = 0;
    bool m_bCRDSStabilisationPending = true;
};
