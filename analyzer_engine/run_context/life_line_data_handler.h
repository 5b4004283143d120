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

    CLifeLineDataHandler(const CLifeLineDataHandler&) = delete;
    CLifeLineDataHandler& operator=(const CLifeLineDataHandler&) = delete;

private:
    CLifeLineDataHandler() = default;
    virtual ~CLifeLineDataHandler();

    CTOCStatusStruct m_statusStruct;
    std::atomic<int> m_nIgnoreHeaterStatus{0};
    std::atomic<CCoreDatatypes::CHAMBER_ID> m_eIgnoredChamber{CCoreDatatypes::CHAMBER_1};
    std::atomic<int> m_nAutoRunSequence{0};
    std::atomic<DWORD> m_dwAutoRunDelaySecond{kNoDelay};
    std::atomic<DWORD> m_dwAutoRunStartTick{0};
    std::atomic<DWORD> m_dwAutoShutdownDelaySecond{kNoDelay};
    std::atomic<DWORD> m_dwAutoShutdownStartTick{0};
};
