/*
 * Keeps a failure count and the tick of the last failure for each lower-cased user name, and turns
 * them into a waiting time. RecordFailure raises the count, RemainingLockout derives the wait from
 * it, and RecordSuccess drops the entry. These three take the lock; MakeRoom relies on its caller
 * holding it.
 */
#include "local_records/records/login_throttle.h"

#include "platform/os/clock.h"

#include <algorithm>

std::string LoginThrottle::KeyOf(const CString& user) {
    CString key(user);
    key.MakeLower();
    return key.ToUtf8();
}

DWORD LoginThrottle::DelayFor(int count) {
    if (count < kFreeAttempts) {
        return 0;
    }
    DWORD delay = kFirstDelayMs;
    // Failure 5 gives 30 s, failure 6 gives 60 s and failure 10 gives 960 s; failure 11 would give
    // 1920 s and is cut to 1800 s.
    for (int extra = count - kFreeAttempts; extra > 0 && delay < kMaxDelayMs; --extra) {
        delay *= 2;
    }
    return std::min(delay, kMaxDelayMs);
}

DWORD LoginThrottle::RemainingLockout(const CString& user) {
    CSingleLock held(&m_lock, TRUE);
    const auto found = m_failures.find(KeyOf(user));
    if (found == m_failures.end()) {
        return 0;
    }
    const DWORD delay = DelayFor(found->second.count);
    // Unsigned difference: right also across the tick count's wrap.
    const DWORD passed = platform::Clock::GetTickCount() - found->second.lastTick;
    return passed < delay ? delay - passed : 0;
}

void LoginThrottle::RecordFailure(const CString& user) {
    CSingleLock held(&m_lock, TRUE);
    const std::string key = KeyOf(user);
    // Only a new name makes room, so a further failure of a tracked user evicts nobody.
    if (m_failures.find(key) == m_failures.end()) {
        MakeRoom();
    }
    Failures& failures = m_failures[key];
    failures.count = std::min(failures.count + 1, kFreeAttempts + 32);
    failures.lastTick = platform::Clock::GetTickCount();
}

void LoginThrottle::RecordSuccess(const CString& user) {
    CSingleLock held(&m_lock, TRUE);
    m_failures.erase(KeyOf(user));
}

void LoginThrottle::MakeRoom() {
    if (m_failures.size() < kMaxTracked) {
        return;
    }
    // The user whose last failure lies furthest back goes first.
    const DWORD now = platform::Clock::GetTickCount();
    const auto oldest =
        std::max_element(m_failures.begin(), m_failures.end(), [now](const auto& a, const auto& b) {
            return now - a.second.lastTick < now - b.second.lastTick;
        });
    m_failures.erase(oldest);
}
