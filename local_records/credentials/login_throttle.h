#pragma once

// Slows down password guessing: after kFreeAttempts failed logins of one
// user, further attempts of that user are refused until a delay has passed,
// and every failure beyond that doubles the delay (up to kMaxDelayMs). A
// successful login starts the count again. An attempt counts as a failure
// from the moment it starts until it is known to be none, so guesses made at
// once cannot pass the count while their checks are still running: an
// attempt that could not start without locking the user out waits for the
// attempts under way. Time is the platform clock's tick count, so the
// lock-out survives no restart but also no clock change.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

class LoginThrottle {
public:
    static constexpr int kFreeAttempts = 5;
    static constexpr DWORD kFirstDelayMs = 30 * 1000;
    static constexpr DWORD kMaxDelayMs = 30 * 60 * 1000;
    // Users tracked at once; the oldest entries make room beyond it.
    static constexpr std::size_t kMaxTracked = 256;

    // One login attempt of a user, from its start to its outcome. Unless it
    // is ended as failed or succeeded, it ends as no attempt at all (no
    // password was checked, or a right one of a user who may not log in).
    class Attempt {
    public:
        Attempt(LoginThrottle& throttle, const CString& user);
        ~Attempt();
        Attempt(const Attempt&) = delete;
        Attempt& operator=(const Attempt&) = delete;

        // 0 when the attempt may go on; else the user is locked out for
        // this many milliseconds and the attempt has ended.
        DWORD LockedOutMs() const { return m_lockedOutMs; }
        void Failed() { End(Outcome::Failed); }
        void Succeeded() { End(Outcome::Succeeded); }

    private:
        enum class Outcome { Failed, Succeeded, None };
        void End(Outcome outcome);

        LoginThrottle& m_throttle;
        const std::string m_key;
        DWORD m_lockedOutMs = 0;
        bool m_open = false;
    };

private:
    struct Failures {
        int count = 0;
        // Attempts started and not yet ended: counted as failures meanwhile.
        int pending = 0;
        DWORD lastTick = 0;
    };

    // Names compare ignoring letter case, as the user records do.
    static std::string KeyOf(const CString& user);
    static DWORD DelayFor(int count);
    // Under the lock: 0 and the attempt counted, or the lock-out left.
    DWORD Begin(const std::string& key, std::unique_lock<std::mutex>& held);
    void MakeRoom();

    std::mutex m_lock;
    std::condition_variable m_ended;
    std::map<std::string, Failures> m_failures;
};
