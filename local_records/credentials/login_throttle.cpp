/*
 * Slows down repeated failed logins, counted per lower-cased user name. Constructing an Attempt
 * asks Begin, under the shared lock, to admit it as pending, hold it until others end, or refuse
 * it with the milliseconds left. End records the outcome and wakes the waiters.
 */
#include "local_records/credentials/login_throttle.h"

#include "platform/os/clock.h"

#include <algorithm>

std::string LoginThrottle::KeyOf(const CString& user) {
    CString key(user);
    key.MakeLower();
    return key.ToUtf8();
}

// The failure that reaches kFreeAttempts costs kFirstDelayMs and each further one doubles it, so
// three more give eight times as much, up to kMaxDelayMs.
DWORD LoginThrottle::DelayFor(int count) {
    if (count < kFreeAttempts) {
        return 0;
    }
    DWORD delay = kFirstDelayMs;
    for (int extra = count - kFreeAttempts; extra > 0 && delay < kMaxDelayMs; --extra) {
        delay *= 2;
    }
    return std::min(delay, kMaxDelayMs);
}

// The caller must hold the lock through held. Waiting releases it and the map may change
// meanwhile, so each round looks the entry up again.
DWORD LoginThrottle::Begin(const std::string& key, std::unique_lock<std::mutex>& held) {
    for (;;) {
        auto found = m_failures.find(key);
        if (found == m_failures.end()) {
            MakeRoom();
            found = m_failures.emplace(key, Failures{}).first;
        }
        Failures& failures = found->second;
        // Pending attempts count as if they had failed, so parallel logins cannot exceed the free
        // number together.
        if (failures.count + failures.pending < kFreeAttempts) {
            ++failures.pending;
            return 0;
        }
        if (failures.pending == 0) {
            const DWORD delay = DelayFor(failures.count);
            // Unsigned difference: right also across the tick count's wrap.
            const DWORD passed = platform::Clock::GetTickCount() - failures.lastTick;
            if (passed < delay) {
                return delay - passed;
            }
            ++failures.pending;
            return 0;
        }
        // The attempts under way decide whether this one may go on.
        m_ended.wait(held);
    }
}

void LoginThrottle::MakeRoom() {
    if (m_failures.size() < kMaxTracked) {
        return;
    }
    // The user whose last failure lies furthest back goes first; users with
    // attempts under way stay.
    const DWORD now = platform::Clock::GetTickCount();
    auto oldest = m_failures.end();
    for (auto entry = m_failures.begin(); entry != m_failures.end(); ++entry) {
        if (entry->second.pending == 0 &&
            (oldest == m_failures.end() || now - entry->second.lastTick > now - oldest->second.lastTick)) {
            oldest = entry;
        }
    }
    // If every entry has an attempt pending, nothing is removed and the map grows past
    // kMaxTracked.
    if (oldest != m_failures.end()) {
        m_failures.erase(oldest);
    }
}

LoginThrottle::Attempt::Attempt(LoginThrottle& throttle, const CString& user)
    : m_throttle(throttle), m_key(KeyOf(user)) {
    std::unique_lock held(m_throttle.m_lock);
    m_lockedOutMs = m_throttle.Begin(m_key, held);
    m_open = m_lockedOutMs == 0;
}

// An attempt dropped without a result gives back its pending place and leaves the failure count
// alone; after an explicit End this does nothing.
LoginThrottle::Attempt::~Attempt() {
    End(Outcome::None);
}

void LoginThrottle::Attempt::End(Outcome outcome) {
    if (!m_open) {
        return;
    }
    m_open = false;
    {
        std::lock_guard held(m_throttle.m_lock);
        // The entry still exists, because neither MakeRoom nor the erase below removes one with
        // attempts pending.
        Failures& failures = m_throttle.m_failures[m_key];
        --failures.pending;
        if (outcome == Outcome::Failed) {
            failures.count = std::min(failures.count + 1, kFreeAttempts + 32);
            failures.lastTick = platform::Clock::GetTickCount();
        } else if (outcome == Outcome::Succeeded) {
            failures.count = 0;
        }
        if (failures.count == 0 && failures.pending == 0) {
            m_throttle.m_failures.erase(m_key);
        }
    }
    // Waiters for all users share this condition, so all are woken and each checks its own entry
    // again.
    m_throttle.m_ended.notify_all();
}
