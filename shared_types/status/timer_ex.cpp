#include "shared_types/status/timer_ex.h"

#include "shared_types/util/civil_time.h"

#include <algorithm>

CTimerEx* CTimerEx::ms_pTimer = nullptr;
std::atomic<LONG> CTimerEx::m_bEndTimer{0};

namespace {

// A clock timer fires when its time of day is passed between two passes. A
// longer step than this between passes is a change of the clock (or a stalled
// process), not a passing of the time: nothing fires late for it.
constexpr std::int64_t kLongestPassStep = 60;

std::int64_t Now() {
    return platform::Clock::UnixTime();
}

std::int64_t NowLocal() {
    return LocalSeconds(platform::Clock::GetLocalTime());
}

bool IsWeekday(std::int64_t localSeconds) {
    const int day = DayOfWeek(localSeconds);
    return day >= 1 && day <= 5;
}

} // namespace

CTimerEx* CTimerEx::GetInstance() {
    if (ms_pTimer == nullptr) {
        ms_pTimer = new CTimerEx();
    }
    return ms_pTimer;
}

void CTimerEx::Release() {
    delete ms_pTimer;
    ms_pTimer = nullptr;
}

CTimerEx::CTimerEx() {
    m_bEndTimer = 0;
    m_thread = platform::Thread("TimerProc", [this] { return TimerProc(); });
}

CTimerEx::~CTimerEx() {
    m_bEndTimer = 1;
    m_listChanged.Set();
    if (m_thread.IsValid()) {
        m_thread.Wait(INFINITE);
    }
}

DWORD CTimerEx::TimerProc() {
    PassTimes times{Now(), 0, NowLocal(), 0};
    while (m_bEndTimer == 0) {
        // Every timer counts whole seconds of device time, so a pass just after
        // each second begins sees all that a pass per millisecond would, and an
        // idle device does not wake a thousand times a second for it. A change
        // of the list passes at once: a new timer's first pass follows it as
        // closely as before. The pause comes before the lock is taken: callers
        // never wait for it.
        m_listChanged.Wait(1000 - std::min<DWORD>(platform::Clock::GetLocalTime().wMilliseconds, 999));
        times.now = Now();
        times.nowLocal = NowLocal();
        {
            CSingleLock lock(&m_listLock, TRUE);
            try {
                EvaluatePass(times);
            } catch (...) {
                // A failing entry ends this pass only; the next pass starts afresh.
            }
        }
        times.previousLocal = times.nowLocal;
    }
    return 0;
}

void CTimerEx::EvaluatePass(const PassTimes& times) {
    for (TimerEntry& entry : m_timers) {
        if (entry.referenceTime == 0) {
            entry.referenceTime = times.start;
        }
        switch (entry.kind) {
        case CLOCK_TIMER:
            if (ClockTimerDue(entry, times)) {
                entry.event->Set();
                entry.referenceTime = times.now;
            }
            break;
        case HMS_TIMER:
            EvaluateIntervalTimer(entry, times.now);
            break;
        case STOPWATCH_TIMER:
            if (entry.referenceTime != times.now) {
                entry.event->Set();
                entry.referenceTime = times.now;
            }
            break;
        }
    }
}

bool CTimerEx::ClockTimerDue(const TimerEntry& entry, const PassTimes& times) {
    const std::int64_t step = times.nowLocal - times.previousLocal;
    const std::int64_t timeOfDay = entry.hour * 3600 + entry.minute * 60 + entry.second;
    if (step <= 0 || step > kLongestPassStep || timeOfDay < 0 || timeOfDay >= kSecondsPerDay) {
        return false;
    }
    // The set time of today, or of yesterday when this step crossed midnight.
    std::int64_t dayStart = times.nowLocal - times.nowLocal % kSecondsPerDay;
    if (times.nowLocal % kSecondsPerDay < 0) {
        dayStart -= kSecondsPerDay;
    }
    for (const std::int64_t due : {dayStart + timeOfDay, dayStart + timeOfDay - kSecondsPerDay}) {
        if (times.previousLocal < due && due <= times.nowLocal && (!entry.excludeWeekend || IsWeekday(due))) {
            return true;
        }
    }
    return false;
}

void CTimerEx::EvaluateIntervalTimer(TimerEntry& entry, std::int64_t now) {
    // A zero or negative interval would set the event on every pass.
    const std::int64_t interval =
        std::max<std::int64_t>(1, entry.hour * 3600 + entry.minute * 60 + entry.second);
    if (now < entry.referenceTime) {
        // The clock was set back: count the interval from now.
        entry.referenceTime = now;
        return;
    }
    if (now - entry.referenceTime >= interval) {
        entry.event->Set();
        // Keep the cadence: the next firing is due one interval after the
        // last due time, not after this (possibly late) pass.
        entry.referenceTime += (now - entry.referenceTime) / interval * interval;
    }
}

std::list<CTimerEx::TimerEntry>::iterator CTimerEx::Find(UINT id) {
    return std::find_if(m_timers.begin(), m_timers.end(), [id](const TimerEntry& e) { return e.id == id; });
}

template <class Change> int CTimerEx::Modify(UINT id, Change change) {
    CSingleLock lock(&m_listLock, TRUE);
    const auto found = Find(id);
    if (found == m_timers.end()) {
        return -1;
    }
    change(found);
    m_listChanged.Set();
    return 0;
}

int CTimerEx::Append(const TimerEntry& entry) {
    CSingleLock lock(&m_listLock, TRUE);
    m_timers.push_back(entry);
    m_listChanged.Set();
    return 0;
}

int CTimerEx::AddClockTimer(UINT id, platform::Event* event, short hour, short minute, short second) {
    return Append(TimerEntry{id, CLOCK_TIMER, event, hour, minute, second, 0, FALSE});
}

int CTimerEx::AddHMSTimer(UINT id, platform::Event* event, short hours, short minutes, short seconds) {
    return Append(TimerEntry{id, HMS_TIMER, event, hours, minutes, seconds, Now(), FALSE});
}

int CTimerEx::AddStopwatchTimer(UINT id, platform::Event* event) {
    return Append(TimerEntry{id, STOPWATCH_TIMER, event, 0, 0, 0, 0, FALSE});
}

int CTimerEx::ReleaseTimer(UINT id) {
    return Modify(id, [this](std::list<TimerEntry>::iterator entry) { m_timers.erase(entry); });
}

int CTimerEx::ResetTimer(UINT id) {
    return Modify(id, [](std::list<TimerEntry>::iterator entry) { entry->referenceTime = Now(); });
}

int CTimerEx::Reschedule(UINT id, TimerType kind, short hour, short minute, short second) {
    return Modify(id, [&](std::list<TimerEntry>::iterator entry) {
        entry->kind = kind;
        entry->hour = hour;
        entry->minute = minute;
        entry->second = second;
        if (kind == CLOCK_TIMER) {
            entry->referenceTime = 0;
        } else if (kind == HMS_TIMER) {
            entry->referenceTime = Now();
        }
    });
}

int CTimerEx::ExcludeWeekend(UINT id) {
    return Modify(id, [](std::list<TimerEntry>::iterator entry) { entry->excludeWeekend = TRUE; });
}

int CTimerEx::IncludeWeekend(UINT id) {
    return Modify(id, [](std::list<TimerEntry>::iterator entry) { entry->excludeWeekend = FALSE; });
}

BOOL CTimerEx::IsValidTimer(UINT id) {
    CSingleLock lock(&m_listLock, TRUE);
    return Find(id) != m_timers.end() ? TRUE : FALSE;
}
