/*
 * Turns the start-up and shutdown settings into timers and posts a message to the application
 * thread when one is due. ScheduleStartup and ScheduleShutdown program the timer service, which
 * signals events, and two worker threads wait on those events. The worker then looks at the
 * shutdown mode: a start-up is posted when it is nonzero, a shutdown when it is zero. Scheduling
 * and stopping share one lock, and a stop must release the timers, raise the end flag, signal the
 * event and wait for the thread in that order. The application thread's id has to be set before
 * messages can reach it.
 */
#include "local_records/settings/auto_startup_scheduler.h"

#include "local_records/settings/device_ini_configs.h"
#include "platform/core/file.h"
#include "shared_types/status/timer_ex.h"
#include "shared_types/util/toc_gen_util.h"

#include <new>
#include <optional>

// Read and written under InstanceLock.
CTOCAutoStartupScheduler* CTOCAutoStartupScheduler::ms_pInstance = nullptr;
// Set to 1 to make the worker leave its loop. Scheduling puts it back to 0 before a thread starts;
// otherwise a thread started after an earlier stop would end at once.
std::atomic<LONG> CTOCAutoStartupScheduler::ms_bEndStartupProc{0};
std::atomic<LONG> CTOCAutoStartupScheduler::ms_bEndShutdownProc{0};
// Read anew for each post, so setting the id also takes effect for workers that are already
// running.
std::atomic<DWORD> CTOCAutoStartupScheduler::ms_dwApplicationThreadId{0};

namespace {

// Between the readings of the tick counter that give the three timer ids.
constexpr DWORD kTimerIdPause = 100;
constexpr LONGLONG kSecondsPerDay = 24 * 60 * 60;

// Guards the creation and the release of the instance.
CCriticalSection& InstanceLock() {
    // A static inside the function is created on first use, so it is ready even if another file's
    // static initialisation asks for the instance.
    static CCriticalSection lock;
    return lock;
}

// The scheduler's lines of the device debug log.
void Trace(LPCTSTR operation, LPCTSTR step) {
    CString line;
    line.Format(_T("DEVICE:: CTOCAutoStartupScheduler::%s - %s\n"), operation, step);
    TOCGenUtil::WriteToDebugFile(line);
}

// Waits for a worker thread to end, unless it is the calling thread itself.
void WaitForEnd(const platform::Thread& thread) {
    // A thread that waited for itself would never return. The validity test covers a thread that
    // failed to start, since that case is cleaned up through the same stop methods.
    if (thread.IsValid() && thread.Id() != platform::CurrentThreadId()) {
        thread.Wait(INFINITE);
    }
}

} // namespace

// The lock is held while the constructor runs, and that sleeps twice, so the first call takes
// about 200 ms and other callers wait as long. The result is null when the allocation fails.
CTOCAutoStartupScheduler* CTOCAutoStartupScheduler::GetInstance() {
    CSingleLock lock(&InstanceLock(), TRUE);
    if (ms_pInstance == nullptr) {
        ms_pInstance = new (std::nothrow) CTOCAutoStartupScheduler();
    }
    return ms_pInstance;
}

// The instance lock stays held while the workers are waited for, so code that runs in them must
// not call GetInstance or Release. Pointers from GetInstance are invalid afterwards.
void CTOCAutoStartupScheduler::Release() {
    CSingleLock lock(&InstanceLock(), TRUE);
    if (ms_pInstance == nullptr) {
        return;
    }
    // The threads first: stopping them releases their timers, which needs the timer service.
    ms_pInstance->StopThreads();
    CTimerEx::Release();
    delete ms_pInstance;
    ms_pInstance = nullptr;
}

void CTOCAutoStartupScheduler::SetApplicationThreadId(DWORD threadId) {
    ms_dwApplicationThreadId = threadId;
}

// The three timer ids are readings of the tick counter, which counts milliseconds. The pauses keep
// them apart, for example 5000, about 5100 and about 5200. Equal ids would make one timer
// overwrite or release another.
CTOCAutoStartupScheduler::CTOCAutoStartupScheduler() {
    Trace(_T("CTOCAutoStartupScheduler"), _T("BEGIN"));
    m_uiStartupTimerId = platform::Clock::GetTickCount();
    platform::Clock::Sleep(kTimerIdPause);
    Trace(_T("CTOCAutoStartupScheduler"), _T("Between two sleep"));
    m_uiShutdownClockTimerId = platform::Clock::GetTickCount();
    platform::Clock::Sleep(kTimerIdPause);
    m_uiShutdownHMSTimerId = platform::Clock::GetTickCount();
    Trace(_T("CTOCAutoStartupScheduler"), _T("END"));
}

// Reduces a time span to a time of day and applies the AM/PM choice. 5:15 with PM is 18900 s, hour
// 5, and becomes 17:15; 12:30 with AM becomes 0:30. 12 with PM stays 12, and an hour already above
// 12 is not raised again.
CTOCAutoStartupScheduler::ClockTime CTOCAutoStartupScheduler::ClockTimeOf(const CTimeSpanExt& time,
                                                                          INT amPm) {
    LONGLONG seconds = time.GetTotalSeconds() % kSecondsPerDay;
    // The remainder of a negative span is negative in C++: -3600 s becomes 82800 s, which is
    // 23:00.
    if (seconds < 0) {
        seconds += kSecondsPerDay;
    }
    LONGLONG hour = seconds / 3600;
    if (amPm == AMPM_PM && hour < 12) {
        hour += 12;
    } else if (amPm == AMPM_AM && hour == 12) {
        hour = 0;
    }
    return ClockTime{static_cast<short>(hour), static_cast<short>(seconds / 60 % 60),
                     static_cast<short>(seconds % 60)};
}

// Does not wake the workers. They look at the mode when a timer fires, so the value at that moment
// decides.
int CTOCAutoStartupScheduler::SetShutdownMode(int mode) {
    m_nShutdownMode = mode;
    return 0;
}

// Brings the worker in line with the settings: it starts, is reprogrammed or stops. A running
// thread is kept when just the time or the weekdays change. An enabled setting with an unknown
// occurrence changes neither timer nor thread.
int CTOCAutoStartupScheduler::ScheduleStartup(CTOCCnfgAutoStartup& settings) {
    CSingleLock serial(&m_scheduleLock, TRUE);
    Trace(_T("ScheduleStartup"), _T("BEGIN"));
    CTimerEx* timers = CTimerEx::GetInstance();
    const ClockTime at = ClockTimeOf(settings.ctspWakeupTime, settings.nWakeupAMPM);
    ms_bEndStartupProc = 0;
    const bool off = !settings.bEnableStartup || settings.nWakeupOccurrence == OCCURS_NEVER;
    const bool weekdaysOnly = settings.nWakeupOccurrence == OCCURS_WEEKDAYS_ONLY;
    const bool known = weekdaysOnly || settings.nWakeupOccurrence == OCCURS_EVERY_DAY;
    // Called after the timer has been added or rescheduled, because it addresses the timer by id.
    // Both directions are needed: going from weekdays to every day must lift the earlier
    // exclusion.
    const auto setWeekend = [&] {
        if (weekdaysOnly) {
            timers->ExcludeWeekend(m_uiStartupTimerId);
        } else {
            timers->IncludeWeekend(m_uiStartupTimerId);
        }
    };
    if (m_bStartupThreadRunning) {
        if (off) {
            StopStartupThread();
        } else if (known) {
            timers->Reschedule(m_uiStartupTimerId, CTimerEx::CLOCK_TIMER, at.hour, at.minute, at.second);
            setWeekend();
        }
    } else if (!off && known) {
        // The event comes first because the timer receives a plain pointer to it and the thread
        // refers to it as soon as it runs.
        m_startupEvent = std::make_unique<platform::Event>(true, false);
        timers->AddClockTimer(m_uiStartupTimerId, m_startupEvent.get(), at.hour, at.minute, at.second);
        setWeekend();
        // Set before the thread is created: if the creation fails, StopStartupThread would
        // otherwise return at once and leave the timer registered with its event.
        m_bStartupThreadRunning = 1;
        m_startupThread = platform::Thread("StartupProc", [this] { return StartupProc(this); });
        if (!m_startupThread.IsValid()) {
            StopStartupThread();
        }
    }
    Trace(_T("ScheduleStartup"), _T("END"));
    return 0;
}

// Puts one shutdown timer into the wanted state whether or not it exists yet. The caller must have
// created the event, and it has to outlive the timer.
void CTOCAutoStartupScheduler::ProgramShutdownTimer(UINT id, platform::Event* event, bool enabled, bool clock,
                                                    ClockTime time) {
    CTimerEx* timers = CTimerEx::GetInstance();
    if (!enabled) {
        timers->ReleaseTimer(id);
        return;
    }
    const CTimerEx::TimerType kind = clock ? CTimerEx::CLOCK_TIMER : CTimerEx::HMS_TIMER;
    // Rescheduling an interval timer restarts its count from now.
    if (timers->Reschedule(id, kind, time.hour, time.minute, time.second) != 0) {
        if (clock) {
            timers->AddClockTimer(id, event, time.hour, time.minute, time.second);
        } else {
            timers->AddHMSTimer(id, event, time.hour, time.minute, time.second);
        }
    }
    timers->IncludeWeekend(id);
}

// Handles two independent triggers, a time of day and a period of inactivity, with one thread. The
// thread runs while shutdown is enabled together with at least one of them.
int CTOCAutoStartupScheduler::ScheduleShutdown(CTOCCnfgAutoStartup& settings) {
    CSingleLock serial(&m_scheduleLock, TRUE);
    Trace(_T("ScheduleShutdown"), _T("BEGIN"));
    m_bShutdownClockEnabled = settings.bShutdownAtTime != 0 ? 1 : 0;
    m_bShutdownTimerEnabled = settings.bShutdownOnInactivity != 0 ? 1 : 0;
    const ClockTime at = ClockTimeOf(settings.ctspShutdownTime, settings.nShutdownAMPM);
    // The timeout goes into the hour field: a setting of 2 gives an interval of 2 hours, 0 minutes
    // and 0 seconds.
    const ClockTime inactivity{static_cast<short>(settings.wInactivityTimeout), 0, 0};
    ms_bEndShutdownProc = 0;
    const bool wanted = settings.bEnableShutdown && (m_bShutdownClockEnabled || m_bShutdownTimerEnabled);
    if (!wanted) {
        StopShutdownThread();
    } else {
        // Noted before the flag changes, since both the events and the thread depend on it and the
        // timers are programmed in between.
        const bool starting = !m_bShutdownThreadRunning;
        if (starting) {
            // Both events are created even when one trigger is off, because the thread waits on
            // both and the other trigger may be switched on later without a restart.
            m_shutdownClockEvent = std::make_unique<platform::Event>(true, false);
            m_shutdownHMSEvent = std::make_unique<platform::Event>(true, false);
        }
        ProgramShutdownTimer(m_uiShutdownClockTimerId, m_shutdownClockEvent.get(), m_bShutdownClockEnabled,
                             true, at);
        // Scheduling again with inactivity enabled starts the full period anew, so applying the
        // settings also postpones that shutdown.
        ProgramShutdownTimer(m_uiShutdownHMSTimerId, m_shutdownHMSEvent.get(), m_bShutdownTimerEnabled, false,
                             inactivity);
        if (starting) {
            // As for start-up, set ahead of the creation so that a failed start is fully undone by
            // StopShutdownThread.
            m_bShutdownThreadRunning = 1;
            m_shutdownThread = platform::Thread("ShutdownProc", [this] { return ShutdownProc(this); });
            if (!m_shutdownThread.IsValid()) {
                StopShutdownThread();
            }
        }
    }
    Trace(_T("ScheduleShutdown"), _T("END"));
    return 0;
}

// Takes the schedule lock on behalf of the two stop methods, which do not lock themselves and
// expect their caller to hold it.
void CTOCAutoStartupScheduler::StopThreads() {
    CSingleLock serial(&m_scheduleLock, TRUE);
    Trace(_T("StopThreads"), _T("BEGIN"));
    StopStartupThread();
    Trace(_T("StopThreads"), _T("Between StopStartupThread() and StopShutdownThread()"));
    StopShutdownThread();
    Trace(_T("StopThreads"), _T("END"));
}

void CTOCAutoStartupScheduler::StopStartupThread() {
    Trace(_T("StopStartupThread"), _T("BEGIN"));
    // Makes a repeated stop harmless; without a running thread there is no event to signal.
    if (!m_bStartupThreadRunning) {
        return;
    }
    Trace(_T("StopStartupThread"), _T("before ReleaseTimer"));
    // Once released, the timer service no longer touches the event.
    CTimerEx::GetInstance()->ReleaseTimer(m_uiStartupTimerId);
    Trace(_T("StopStartupThread"), _T("after ReleaseTimer"));
    m_bStartupThreadRunning = 0;
    // Must precede the signal. A worker woken with the flag still 0 would take the signal for a
    // timer, go back to waiting, and the unlimited wait below would not end.
    ms_bEndStartupProc = 1;
    m_startupEvent->Set();
    Trace(_T("StopStartupThread"), _T("before WaitForSingleObject"));
    WaitForEnd(m_startupThread);
    Trace(_T("StopStartupThread"), _T("after WaitForSingleObject"));
    m_startupThread = platform::Thread();
    // Destroyed after the wait because the worker holds a reference to the event.
    m_startupEvent.reset();
    Trace(_T("StopStartupThread"), _T("END"));
}

void CTOCAutoStartupScheduler::StopShutdownThread() {
    Trace(_T("StopShutdownThread"), _T("BEGIN"));
    if (!m_bShutdownThreadRunning) {
        return;
    }
    Trace(_T("StopShutdownThread"), _T("before ReleaseTimer"));
    CTimerEx* timers = CTimerEx::GetInstance();
    // Both timers are released before their events are destroyed further down, since each was
    // given a pointer to one.
    timers->ReleaseTimer(m_uiShutdownClockTimerId);
    timers->ReleaseTimer(m_uiShutdownHMSTimerId);
    Trace(_T("StopShutdownThread"), _T("after ReleaseTimer"));
    m_bShutdownThreadRunning = 0;
    ms_bEndShutdownProc = 1;
    // One of the two events is enough: the worker waits for either and tests the end flag before
    // it looks at which one was signalled.
    m_shutdownClockEvent->Set();
    Trace(_T("StopShutdownThread"), _T("before WaitForSingleObject"));
    WaitForEnd(m_shutdownThread);
    Trace(_T("StopShutdownThread"), _T("after WaitForSingleObject"));
    m_shutdownThread = platform::Thread();
    m_shutdownClockEvent.reset();
    m_shutdownHMSEvent.reset();
    Trace(_T("StopShutdownThread"), _T("END"));
}

void CTOCAutoStartupScheduler::Post(UINT message) {
    // The poster never waits for the application thread; a failed post is dropped.
    platform::PostThreadMessage(ms_dwApplicationThreadId, message, 0, 0);
}

// Entry point of the start-up thread. An exception leaving a thread function would end the
// process, so it is caught here and recorded in a file; the loop is then over.
DWORD CTOCAutoStartupScheduler::StartupProc(CTOCAutoStartupScheduler* scheduler) {
    try {
        return scheduler->StartupProc1();
    } catch (...) {
        LogExceptionFileGenerate(_T("CTOCAutoStartupScheduler::StartupProc"),
                                 _T("AutoStartupSchedulerThreadException"));
    }
    return 0;
}

DWORD CTOCAutoStartupScheduler::ShutdownProc(CTOCAutoStartupScheduler* scheduler) {
    try {
        return scheduler->ShutdownProc1();
    } catch (...) {
        LogExceptionFileGenerate(_T("CTOCAutoStartupScheduler::ShutdownProc"),
                                 _T("AutoShutdownSchedulerThreadException"));
    }
    return 0;
}

DWORD CTOCAutoStartupScheduler::StartupProc1() {
    platform::Event& event = *m_startupEvent;
    event.Reset();
    while (ms_bEndStartupProc == 0) {
        // A failed wait leads back to the loop condition, so the end flag is still respected.
        if (!event.Wait(INFINITE)) {
            continue;
        }
        // Tested again after waking, because a stop uses the same event as the timer and must not
        // cause a start-up message.
        if (ms_bEndStartupProc != 0) {
            break;
        }
        // The event stays signalled until it is reset. Without this the next wait would return at
        // once and one firing would be handled over and over.
        event.Reset();
        // A start-up time that comes while the instrument runs is consumed silently.
        if (m_nShutdownMode != 0) {
            Post(kStartupMessage);
            event.Reset();
        }
    }
    return 0;
}

// Waits for either trigger and posts a shutdown when the one that fired is enabled and the
// shutdown mode is zero.
DWORD CTOCAutoStartupScheduler::ShutdownProc1() {
    platform::Event& clock = *m_shutdownClockEvent;
    platform::Event& interval = *m_shutdownHMSEvent;
    clock.Reset();
    interval.Reset();
    bool clockFired = false;
    bool intervalFired = false;
    while (ms_bEndShutdownProc == 0) {
        // The order of the events fixes the index tested below: 0 is the clock, 1 the inactivity
        // interval.
        const std::optional<std::size_t> which = platform::WaitForAny({&clock, &interval}, INFINITE);
        if (!which) {
            continue;
        }
        if (ms_bEndShutdownProc != 0) {
            break;
        }
        if (*which == 0) {
            clock.Reset();
            clockFired = true;
        } else {
            interval.Reset();
            intervalFired = true;
        }
        // With the instrument already shut down there is nothing to post; clearing both events
        // keeps a firing from this time from waking the thread again.
        if (m_nShutdownMode != 0) {
            clock.Reset();
            interval.Reset();
            continue;
        }
        bool due = false;
        // The enable flags are read here, at the firing, so a trigger switched off in the meantime
        // posts nothing.
        if (clockFired && m_bShutdownClockEnabled) {
            clockFired = false;
            due = true;
        }
        if (intervalFired && m_bShutdownTimerEnabled) {
            intervalFired = false;
            due = true;
        }
        // Both triggers together give one message: if the clock is handled while the interval is
        // also signalled, the reset after the post drops the second signal.
        if (due) {
            Post(kShutdownMessage);
            clock.Reset();
            interval.Reset();
        }
    }
    return 0;
}

// Writes a short UTF-8 note with thread id and local time into the database folder. It runs inside
// the catch blocks of the workers, so a file that cannot be opened or written is ignored and the
// result is 0 in any case.
int CTOCAutoStartupScheduler::LogExceptionFileGenerate(LPCTSTR threadName, LPCTSTR filePrefix) {
    const platform::SystemTime now = platform::Clock::GetLocalTime();
    CString text;
    text.Format(
        _T("%s \n\t{ThreadID - [%08x]} : Encountered Exception at around %s\n\n"), threadName,
        static_cast<unsigned>(platform::CurrentThreadId()),
        TOCGenUtil::FormatDateTime(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond));
    const CTOCDeviceIniConfigs* settings = CTOCDeviceIniConfigs::GetInstance();
    if (settings == nullptr) {
        return 0;
    }
    CString name;
    // The digits are zero-padded, so 9:05:02 ends the name with 090502. The resolution is one
    // second: a second note with the same prefix within that second replaces the first.
    name.Format(_T("\\%s-%04d%02d%02d%02d%02d%02d.txt"), filePrefix, now.wYear, now.wMonth, now.wDay,
                now.wHour, now.wMinute, now.wSecond);
    CFile file;
    if (!file.Open((settings->GetDBPath() + name).GetString(), CFile::modeCreate | CFile::modeWrite)) {
        return 0;
    }
    try {
        const std::string bytes = text.ToUtf8();
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
    } catch (...) {
        // Closes the file without raising a further exception.
        file.Abort();
    }
    return 0;
}
