#pragma once

// The temperature monitor of React TC and React TOC: a worker thread that
// watches the chamber once a second and, once it is within the settings'
// variance of its set point, switches the valves to their
// temperature-reached settings. The reaction ends it through Finish, which
// always joins it, so the thread never outlives the visit that started it
// nor switches a valve once the next state runs.
#include <atomic>

#include "platform/os/event.h"
#include "platform/os/thread.h"
#include "platform/os/wintypes.h"

class CState1;

class CReactionTemperatureMonitor {
public:
    // `stateName` ("CStateReactTC", "CStateReactTOC") leads the trace lines;
    // `exceptionText` is the text of a failed monitor.
    CReactionTemperatureMonitor(CState1& state, const char* stateName, UINT exceptionText);
    ~CReactionTemperatureMonitor();

    CReactionTemperatureMonitor(const CReactionTemperatureMonitor&) = delete;
    CReactionTemperatureMonitor& operator=(const CReactionTemperatureMonitor&) = delete;

    // Starts the thread (after Finish of an earlier one).
    void Start();
    // Sets the end-of-react flag, waits up to 100000 ms for the monitor's
    // end (a trace line when it does not come), then joins the thread.
    // Nothing when none was started.
    void Finish();

private:
    void Body();

    CState1& m_state;
    const char* const m_stateName;
    const UINT m_exceptionText;
    std::atomic<bool> m_endOfReact{false};
    platform::Event m_finished{false, false};
    platform::Thread m_thread;
};
