#pragma once

// The frame of React TC and React TOC: the temperature monitor started by
// the reaction and always joined before Run returns, the heater wait of the
// reaction's start, the modified oxidant, and the end-of-react check of the
// chamber temperature.
#include "analyzer_engine/states/reaction_monitor.h"
#include "analyzer_engine/states/replicate_state.h"

class CReactionState : public CReplicateState {
public:
    CReactionState(int row, Furnace furnace, const char* monitorName, UINT monitorExceptionText)
        : CReplicateState(row, furnace), m_monitorName(monitorName),
          m_monitor(*this, monitorName, monitorExceptionText) {}

    // The reaction, then the monitor joined and the chamber checked.
    int Run() final;

protected:
    // The reaction's own work; its monitor is joined whatever it returns.
    virtual int React() = 0;

    int TotalReplicates() const;
    void StartMonitorWhenAsked();
    // Waits the smaller of the heater's settling time and the remaining
    // reaction (its result is not used).
    void WaitForHeaterTime(int reactMs, DWORD startTick);
    // The modified oxidant's extra acid, then the syringe readied and freed.
    void AddModifiedOxidant();

private:
    const char* const m_monitorName;
    CReactionTemperatureMonitor m_monitor;
};
