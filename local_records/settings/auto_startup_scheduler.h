#pragma once

// Automatic start-up and shut-down. The scheduler turns the automatic start-up
// page into timers of the timer service and runs two worker threads that wait
// for them: the start-up thread posts 0x464 and the shut-down thread 0x46E to
// the host program's application thread, which answers with the core's
// start-up and shut-down commands. It decides nothing about the instrument:
// its callers tell it whether the instrument is shut down (the shut-down
// mode); the start-up thread posts only while it is, the shut-down thread only
// while it is not.
//
// Scheduling and stopping calls may come from several threads; they are
// serialised here. The worker threads only post and never take that lock, so
// the application thread may stop them while it handles 0x464.
#include "platform/os/critical_section.h"
#include "platform/os/event.h"
#include "platform/os/message_queue.h"
#include "platform/os/thread.h"
#include "shared_types/records/system_settings.h"

#include <atomic>
#include <memory>

// How a shut-down came about; no operation changes it.
enum ShutDownOccurance : INT { SHUTDOWN_OCCURANCE_NONE = 0 };

class CTOCAutoStartupScheduler {
public:
    static constexpr UINT kStartupMessage = WM_USER + 100;  // 0x464
    static constexpr UINT kShutdownMessage = WM_USER + 110; // 0x46E

    // A time of day for the timer service.
    struct ClockTime {
        short hour;
        short minute;
        short second;
    };

    // Created on the first call; needs no oxidation mode.
    static CTOCAutoStartupScheduler* GetInstance();
    // Stops both threads, ends the timer service and deletes the instance.
    static void Release();

    // The thread that receives the two messages: the host program's
    // application thread. Posts to no thread fail and are ignored.
    static void SetApplicationThreadId(DWORD threadId);

    // Program the shut-down and the start-up side from the page; both 0.
    // Callers call ScheduleShutdown first.
    int ScheduleShutdown(CTOCCnfgAutoStartup& settings);
    int ScheduleStartup(CTOCCnfgAutoStartup& settings);
    // Stops the start-up thread, then the shut-down thread.
    void StopThreads();

    int SetShutdownMode(int mode);
    int IsShutDownMode() const { return m_nShutdownMode; }
    int IsShutdownClockEnabled() const { return m_bShutdownClockEnabled; }
    int IsShutdownTimerEnabled() const { return m_bShutdownTimerEnabled; }
    ShutDownOccurance GetShutdownOccurance() const { return m_enShutdownOccurance; }

    // The page's 12-hour time (hours taken modulo 24) with its AM/PM field
    // (1 PM) as a 24-hour time of day.
    static ClockTime ClockTimeOf(const CTimeSpanExt& time, INT amPm);

    // The record of an exception that ended a scheduler thread:
    // "\<prefix>-<local time>.txt" in the database folder. Public so that the
    // record can be checked without making a thread fail.
    static int LogExceptionFileGenerate(LPCTSTR threadName, LPCTSTR filePrefix);

    virtual ~CTOCAutoStartupScheduler() = default;
    CTOCAutoStartupScheduler(const CTOCAutoStartupScheduler&) = delete;
    CTOCAutoStartupScheduler& operator=(const CTOCAutoStartupScheduler&) = delete;

private:
    CTOCAutoStartupScheduler();

    void StopStartupThread();
    void StopShutdownThread();
    // Adds, moves or releases one shut-down timer as the page wants it.
    void ProgramShutdownTimer(UINT id, platform::Event* event, bool enabled, bool clock, ClockTime time);

    static DWORD StartupProc(CTOCAutoStartupScheduler* scheduler);
    static DWORD ShutdownProc(CTOCAutoStartupScheduler* scheduler);
    DWORD StartupProc1();
    DWORD ShutdownProc1();
    static void Post(UINT message);

    std::atomic<int> m_bShutdownTimerEnabled{0};
    std::atomic<int> m_bShutdownClockEnabled{0};
    std::atomic<int> m_nShutdownMode{0};
    ShutDownOccurance m_enShutdownOccurance = SHUTDOWN_OCCURANCE_NONE;
    platform::Thread m_startupThread;
    platform::Thread m_shutdownThread;
    int m_bStartupThreadRunning = 0;
    int m_bShutdownThreadRunning = 0;
    std::unique_ptr<platform::Event> m_startupEvent;
    std::unique_ptr<platform::Event> m_shutdownClockEvent;
    std::unique_ptr<platform::Event> m_shutdownHMSEvent;
    UINT m_uiStartupTimerId = 0;
    UINT m_uiShutdownClockTimerId = 0;
    UINT m_uiShutdownHMSTimerId = 0;
    // Serialises the scheduling and stopping calls.
    CCriticalSection m_scheduleLock;

    static CTOCAutoStartupScheduler* ms_pInstance;
    static std::atomic<LONG> ms_bEndStartupProc;
    static std::atomic<LONG> ms_bEndShutdownProc;
    static std::atomic<DWORD> ms_dwApplicationThreadId;
};
