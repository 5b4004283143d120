#pragma once

// Slows down password guessing: after kFreeAttempts failed logins of one
// user, further attempts of that user are refused until a delay has passed,
// and every failure beyond that doubles the delay (up to kMaxDelayMs). A
// successful login starts the count again. Time is the platform clock's
// tick count, so the lock-out survives no restart but also no clock change.
#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "platform/os/wintypes.h"

#include <map>
#include <string>

class LoginThrottle {
public:
    static constexpr int kFreeAttempts = 5;
    static constexpr DWORD kFirstDelayMs = 30 * 1000;
    static constexpr DWORD kMaxDelayMs = 30 * 60 * 1000;
    // Users tracked at once; the oldest entries make room beyond it.
    static constexpr std::size_t kMaxTracked = 256;

    // 0 when the user may try now, else the milliseconds still to wait.
    DWORD RemainingLockout(const CString& user);
    void RecordFailure(const CString& user);
    void RecordSuccess(const CString& user);

private:
    struct Failures {
        int count = 0;
        DWORD lastTick = 0;
    };

    // Names compare ignoring letter case, as the user records do.
    static std::string KeyOf(const CString& user);
    static DWORD DelayFor(int count);
    void MakeRoom();

    CCriticalSection m_lock;
    std::map<std::string, Failures> m_failures;
};
