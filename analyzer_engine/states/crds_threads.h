#pragma once

// The CRDS worker threads of the Detect states: the CRDS valve operation of
// the wet "Only w/CRDS" modes (the solids module's output 6 open from the
// peak window's start to the end of the CRDS peak) and the CRDS process of
// the solids CRDS modes' last replicate (a sniff with its baseline return
// when one is needed, then the pulse).
//
// The owner stops and joins both threads before its visit ends, so none of
// them switches a valve or talks to the CRDS analyser afterwards.
#include <atomic>

#include "platform/os/event.h"
#include "platform/os/thread.h"
#include "platform/os/wintypes.h"

class CState1;

class CCRDSThreads {
public:
    CCRDSThreads() = default;
    ~CCRDSThreads();
    CCRDSThreads(const CCRDSThreads&) = delete;
    CCRDSThreads& operator=(const CCRDSThreads&) = delete;

    // Starts the valve operation for a detection of `detectTimeMs`.
    void StartValveOperation(DWORD detectTimeMs);
    // Starts the CRDS process; `analysis` ("TC" or "TOC") names it in the
    // state texts.
    void StartProcess(CState1& state, const char* analysis);
    // How long the state waits for the CRDS process: the pulse detect time
    // once the first sniff serves every sample, else the sniff detect time
    // and the baseline return delay.
    static DWORD ProcessTimeMs();
    // Waits for the process started by this visit (none: at once) up to its
    // time and 10 s more; false on a time-out, which is logged. The time
    // the wait was measured by goes to `processTimeMs` (0 without a
    // process), for the state's time bookkeeping.
    bool AwaitProcess(DWORD* processTimeMs = nullptr);
    // Stops both threads where they wait and joins them.
    void Join();

private:
    // Waits `ms` unless a stop or an abort comes first: false then.
    bool Pause(DWORD ms);
    void ValveOperation(DWORD detectTimeMs);
    void Process(CState1& state, const char* analysis);

    platform::Thread m_valve;
    platform::Thread m_process;
    platform::Event m_processDone{true, false};
    platform::Event m_stop{true, false};
    std::atomic<bool> m_waitingForPeakEnd{false};
};
