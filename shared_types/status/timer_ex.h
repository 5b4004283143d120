#pragma once

// The process-wide timer service: callers register timers under ids of their
// own, each with an event, and one worker thread sets the event when the timer
// is due: at a time of day (clock timer, once per day, optionally on weekdays
// only), every hours:minutes:seconds (interval timer) or at every change of
// the whole-second clock (stopwatch timer). All times are platform time.
#include "platform/os/critical_section.h"
#include "platform/os/event.h"
#include "platform/os/thread.h"

#include <atomic>
#include <cstdint>
#include <list>

class CTimerEx {
public:
    enum TimerType { CLOCK_TIMER = 0, HMS_TIMER = 1, STOPWATCH_TIMER = 2 };

    // The single instance; the first call starts the worker thread. Not
    // guarded: make the first call before a second thread can.
    static CTimerEx* GetInstance();
    // Stops the worker, waits for it and deletes the instance.
    static void Release();

    // Every operation returns 0, or -1 when no entry has the id (acting on
    // the first entry with the id). Adding never checks for duplicates.
    int AddClockTimer(UINT id, platform::Event* event, short hour, short minute, short second);
    int AddHMSTimer(UINT id, platform::Event* event, short hours, short minutes, short seconds);
    int AddStopwatchTimer(UINT id, platform::Event* event);
    int ReleaseTimer(UINT id);
    int ResetTimer(UINT id);
    int Reschedule(UINT id, TimerType kind, short hour, short minute, short second);
    int ExcludeWeekend(UINT id);
    int IncludeWeekend(UINT id);
    BOOL IsValidTimer(UINT id);

    virtual ~CTimerEx();

private:
    struct TimerEntry {
        UINT id = 0;
        TimerType kind = CLOCK_TIMER;
        platform::Event* event = nullptr;
        short hour = 0;
        short minute = 0;
        short second = 0;
        std::int64_t referenceTime = 0; // seconds; 0 means not yet set
        BOOL excludeWeekend = FALSE;
    };

    // The times a pass looks at: seconds since 1970 for intervals, and the
    // local time (as LocalSeconds) of this pass and of the one before it.
    struct PassTimes {
        std::int64_t start;
        std::int64_t now;
        std::int64_t previousLocal;
        std::int64_t nowLocal;
    };

    CTimerEx();
    DWORD TimerProc();
    void EvaluatePass(const PassTimes& times);
    static bool ClockTimerDue(const TimerEntry& entry, const PassTimes& times);
    static void EvaluateIntervalTimer(TimerEntry& entry, std::int64_t now);
    // The first entry with the id, or the list's end; the caller holds the lock.
    std::list<TimerEntry>::iterator Find(UINT id);
    // Applies `change` to the first entry with the id, under the list lock.
    template <class Change> int Modify(UINT id, Change change);
    int Append(const TimerEntry& entry);

    CCriticalSection m_listLock;
    std::list<TimerEntry> m_timers;
    // Set when the list changes or the worker is to end: the worker's pause
    // until the next whole second ends early then.
    platform::Event m_listChanged{false, false};
    platform::Thread m_thread;

    static CTimerEx* ms_pTimer;
    static std::atomic<LONG> m_bEndTimer;
};
