#include "platform/os/clock.h"
#include "platform/os/clock_follow.h"

#include <sys/prctl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/os/clock_anchor.h"
#include "platform/os/hosting_settings.h"
#include "platform/os/registry.h"
#include "platform/os/run_queue_wait.h"
#include "platform/os/win_error.h"

namespace platform {
namespace {

using HostClock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

// Outside this range a scale is taken for a typing error.
constexpr double kMinScale = 1e-3;
constexpr double kMaxScale = 1e6;
constexpr std::int64_t kNsPerMs = 1'000'000;

// Where the device clock's offset from the host clock is kept, in
// milliseconds as decimal text (device time minus host time).
constexpr const char* kOffsetValue = "DeviceTimeOffsetMs";
// How often the setting is looked at again for a change by another process.
constexpr auto kOffsetCheckInterval = std::chrono::seconds(1);

std::int64_t HostWallNs() {
    return std::chrono::duration_cast<nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The stored offset; nothing when none is stored or it cannot be read.
std::optional<std::int64_t> ReadOffsetMs() {
    RegistryKey key;
    std::string text;
    if (Registry::OpenKey(RegistryRoot::LocalMachine, kHostingSettingsKey, key) != ERROR_SUCCESS ||
        key.QueryString(kOffsetValue, text) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const long long offset = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno != 0) {
        return std::nullopt;
    }
    return offset;
}

bool StoreOffsetMs(std::int64_t offsetMs) {
    RegistryKey key;
    return Registry::CreateKey(RegistryRoot::LocalMachine, kHostingSettingsKey, key) == ERROR_SUCCESS &&
           key.SetString(kOffsetValue, std::to_string(offsetMs)) == ERROR_SUCCESS;
}

bool IsUsableScale(double scale) {
    return std::isfinite(scale) && scale >= kMinScale && scale <= kMaxScale;
}

double ScaleFromEnvironment() {
    const char* text = std::getenv("QXCTOC_TIME_SCALE");
    if (text == nullptr || *text == '\0')
        return 1.0;
    char* end = nullptr;
    const double scale = std::strtod(text, &end);
    return (*end == '\0' && IsUsableScale(scale)) ? scale : 1.0;
}

std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// Platform time is kept as nanoseconds elapsed since the clock started:
// platformNs(now) = anchor.platformNs + scale * (now - anchor.hostNs). While
// the clock follows the process, a beat thread moves the anchor to now every
// kBeat and the host time since the anchor counts up to kMaxHostStepMs only,
// so the time stands still while the beat is held off; and every kSample the
// beat takes the longest time one of the process's threads waited for a
// processor as a debt, a host time the clock stands still for, so that it
// does not run on while a thread that lives by it cannot act. The clock never
// runs slower than the host's, though, so that work that hogs the processors
// cannot stop it. With QXCTOC_CLOCK_SHARE naming a file, the processes of one
// simulated device keep the anchor there and each follows with its own
// threads.
class ClockState {
public:
    ClockState()
        : m_wallStartNs(HostWallNs()),
          // Like the device's tick, start from the time since boot rather than 0.
          m_tickOffsetMs(
              std::chrono::duration_cast<std::chrono::milliseconds>(HostClock::now().time_since_epoch())
                  .count()) {
        tzset();
        const clock_detail::Anchor start{HostNs(HostClock::now()), 0, ScaleFromEnvironment(), 0};
        const char* share = std::getenv("QXCTOC_CLOCK_SHARE");
        if (share != nullptr && *share != '\0')
            m_anchor = clock_detail::AnchorCell::Shared(share, start);
        m_shared = m_anchor != nullptr;
        if (!m_shared) {
            m_anchor = std::make_unique<clock_detail::AnchorCell>(start);
            return;
        }
        m_follow = true;
        m_originNs = SharedNs(HostClock::now(), m_anchor->Read());
        StartBeats();
    }

    std::int64_t PlatformNs() { return PlatformNsAt(HostClock::now(), m_anchor->Read()); }

    DWORD Tick() {
        const std::int64_t ms = m_tickOffsetMs.load() + PlatformNs() / kNsPerMs;
        return static_cast<DWORD>(static_cast<std::uint64_t>(ms));
    }

    // The host instant to wait until for platform time `endNs`; false once
    // it has been reached. Never an instant already past while the time is
    // not reached: a wait would spin.
    bool Until(std::int64_t endNs, HostClock::time_point& host) {
        const auto now = HostClock::now();
        const clock_detail::Anchor anchor = m_anchor->Read();
        const std::int64_t left = endNs - PlatformNsAt(now, anchor);
        if (left <= 0)
            return false;
        // A beat held off holds the clock: it moves no earlier than the next.
        if (m_follow && now - AtHostNs(anchor.hostNs) >= kMaxHostStep) {
            host = now + kBeat;
            return true;
        }
        if (!m_follow || anchor.debtNs <= 0) {
            host = now + std::chrono::duration_cast<HostClock::duration>(
                             nanoseconds(std::llround(static_cast<double>(left) / anchor.scale)));
            return true;
        }
        // Owing, the clock moves at its beats only, at the host's pace until
        // the debt is paid and at its scale after: the wait ends at a beat,
        // or soon after a beat that is late.
        const double leftNs = static_cast<double>(left);
        const double payingNs =
            anchor.scale > 1.0 ? static_cast<double>(anchor.debtNs) / (1.0 - 1.0 / anchor.scale) : 0.0;
        const double hostNs = std::min(leftNs, payingNs) + std::max(0.0, leftNs - payingNs) / anchor.scale;
        const auto atBeat = AtHostNs(anchor.hostNs) +
                            std::max<HostClock::duration>(
                                kBeat, std::chrono::duration_cast<HostClock::duration>(
                                           nanoseconds(std::llround(hostNs))));
        host = std::max(atBeat, now + kLateBeatPoll);
        return true;
    }

    void Follow(bool follow) {
        std::unique_lock lock(m_mutex);
        if (follow == m_follow)
            return;
        if (!m_shared)
            Reanchor(0, true);
        m_follow = follow;
        if (follow) {
            StartBeats();
            return;
        }
        m_stopBeats = true;
        lock.unlock();
        m_beatWake.notify_all();
        m_beats.join();
    }

    HostClock::time_point Deadline(DWORD ms) {
        if (ms == INFINITE)
            return HostClock::time_point::max();
        const auto now = HostClock::now();
        const double hostNs = static_cast<double>(ms) * kNsPerMs / m_anchor->Read().scale;
        return now + std::chrono::duration_cast<HostClock::duration>(nanoseconds(std::llround(hostNs)));
    }

    std::int64_t WallNs() {
        TakeInStoredOffset();
        std::lock_guard lock(m_mutex);
        return m_wallStartNs + m_wallOffsetNs + PlatformNs();
    }

    // Moves the device time and keeps the move in the hosting setting.
    bool SetWall(std::int64_t wallNs) {
        const std::int64_t offsetMs = FloorDiv(wallNs - HostWallNs(), kNsPerMs);
        if (!StoreOffsetMs(offsetMs)) {
            return false;
        }
        std::lock_guard lock(m_mutex);
        m_seenOffsetMs = offsetMs;
        MoveWallToLocked(wallNs);
        return true;
    }

    double Scale() { return m_anchor->Read().scale; }

    std::int64_t UncountedNs() const { return m_uncountedNs.load(); }

    void SetScale(double scale) {
        m_anchor->Update([&](clock_detail::Anchor& anchor) {
            Advance(anchor, 0);
            anchor.scale = scale;
        });
    }

    void SetTick(DWORD tick) { m_tickOffsetMs = static_cast<std::int64_t>(tick) - PlatformNs() / kNsPerMs; }

private:
    static std::int64_t HostNs(HostClock::time_point at) {
        return std::chrono::duration_cast<nanoseconds>(at.time_since_epoch()).count();
    }

    static HostClock::time_point AtHostNs(std::int64_t ns) {
        return HostClock::time_point(std::chrono::duration_cast<HostClock::duration>(nanoseconds(ns)));
    }

    // The host time since the anchor that the clock counts: while it
    // follows, no more than a step.
    std::int64_t CountedHostNs(std::int64_t nowNs, const clock_detail::Anchor& anchor) const {
        const std::int64_t host = std::max<std::int64_t>(0, nowNs - anchor.hostNs);
        return m_follow ? std::min(host, kMaxHostStepNs) : host;
    }

    // The anchor's platform time at `now`, as every process mapping it reads it.
    std::int64_t SharedNs(HostClock::time_point now, const clock_detail::Anchor& anchor) const {
        const std::int64_t host = m_follow && anchor.debtNs > 0 ? 0 : CountedHostNs(HostNs(now), anchor);
        return anchor.platformNs + std::llround(static_cast<double>(host) * anchor.scale);
    }

    // This process's platform time at `now`.
    std::int64_t PlatformNsAt(HostClock::time_point now, const clock_detail::Anchor& anchor) {
        return Monotonic(SharedNs(now, anchor) - m_originNs);
    }

    // A reading never earlier than one this process made before, whichever
    // process last moved the anchor.
    std::int64_t Monotonic(std::int64_t ns) {
        std::int64_t last = m_lastNs.load(std::memory_order_relaxed);
        while (ns > last && !m_lastNs.compare_exchange_weak(last, ns, std::memory_order_relaxed)) {
        }
        return std::max(ns, last);
    }

    // Moves the anchor to now, counting what the readers may have counted
    // since it was last moved less what is paid of the debt, then adds
    // `debtNs` (host nanoseconds) to the debt.
    void Advance(clock_detail::Anchor& anchor, std::int64_t debtNs) const {
        const std::int64_t now = HostNs(HostClock::now());
        const std::int64_t host = CountedHostNs(now, anchor);
        m_uncountedNs += std::max<std::int64_t>(0, now - anchor.hostNs - host);
        // Fast as it is, the clock never runs slower than the host's while
        // it pays; not faster, a debt would hold it for nothing.
        const bool held = anchor.scale > 1.0;
        const std::int64_t paid =
            held ? std::min<std::int64_t>(
                       anchor.debtNs, std::llround(static_cast<double>(host) * (1.0 - 1.0 / anchor.scale)))
                 : anchor.debtNs;
        anchor.platformNs +=
            std::llround(static_cast<double>(std::max<std::int64_t>(0, host - paid)) * anchor.scale);
        anchor.hostNs = now;
        anchor.debtNs = std::min(anchor.debtNs - paid + (held ? debtNs : 0), kMaxDebtNs);
    }

    void Reanchor(std::int64_t debtNs, bool clearDebt = false) {
        m_anchor->Update([&](clock_detail::Anchor& anchor) {
            Advance(anchor, debtNs);
            if (clearDebt)
                anchor.debtNs = 0;
        });
    }

    void MoveWallToLocked(std::int64_t wallNs) { m_wallOffsetNs = wallNs - m_wallStartNs - PlatformNs(); }

    // Takes in the stored offset on the first reading of the time and, at
    // most once a second, when another process has changed it. The registry
    // is read outside the clock's lock.
    void TakeInStoredOffset() {
        const auto now = HostClock::now();
        {
            std::lock_guard lock(m_mutex);
            if (now < m_nextOffsetCheck) {
                return;
            }
            m_nextOffsetCheck = now + kOffsetCheckInterval;
        }
        // Without a stored offset the clock runs on as it is.
        const std::optional<std::int64_t> offsetMs = ReadOffsetMs();
        std::lock_guard lock(m_mutex);
        if (!offsetMs || m_seenOffsetMs == offsetMs) {
            return;
        }
        m_seenOffsetMs = offsetMs;
        MoveWallToLocked(HostWallNs() + *offsetMs * kNsPerMs);
    }

    void StartBeats() {
        m_stopBeats = false;
        m_beats = std::thread([this] { Beat(); });
    }

    void Beat() {
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        clock_detail::RunQueueWait waits;
        waits.TakeLongestNs();
        auto sampled = HostClock::now();
        std::unique_lock lock(m_mutex);
        while (!m_beatWake.wait_for(lock, kBeat, [this] { return m_stopBeats; })) {
            lock.unlock();
            const auto now = HostClock::now();
            std::int64_t debtNs = 0;
            if (now - sampled >= kSample) {
                debtNs = waits.TakeLongestNs();
                sampled = now;
            }
            Reanchor(debtNs);
            lock.lock();
        }
    }

    // A beat every few milliseconds costs a following process little
    // processor time, and the clock still stands still within kMaxHostStepMs
    // of the beat's being held off.
    static constexpr auto kBeat = std::chrono::milliseconds(10);
    static constexpr auto kMaxHostStep = std::chrono::milliseconds(kMaxHostStepMs);
    // How often a wait looks again for a beat that is late.
    static constexpr auto kLateBeatPoll = std::chrono::milliseconds(1);
    static constexpr std::int64_t kMaxHostStepNs = kMaxHostStepMs * kNsPerMs;
    // How often the beat takes the threads' waits, and the most the clock
    // owes, so that it lags the host's by a second at most where the host is
    // busy for long.
    static constexpr auto kSample = std::chrono::milliseconds(10);
    static constexpr std::int64_t kMaxDebtNs = 1000 * kNsPerMs;

    std::unique_ptr<clock_detail::AnchorCell> m_anchor;
    bool m_shared = false;
    // The shared platform time at this process's start.
    std::int64_t m_originNs = 0;
    std::atomic<std::int64_t> m_lastNs{0};
    mutable std::atomic<std::int64_t> m_uncountedNs{0};
    std::mutex m_mutex;
    const std::int64_t m_wallStartNs;
    std::int64_t m_wallOffsetNs = 0;
    std::atomic<std::int64_t> m_tickOffsetMs;
    // The stored offset last taken in or stored (none before).
    std::optional<std::int64_t> m_seenOffsetMs;
    HostClock::time_point m_nextOffsetCheck{};
    std::atomic<bool> m_follow{false};
    bool m_stopBeats = false;
    std::condition_variable m_beatWake;
    std::thread m_beats;
};

// Never destroyed: objects destroyed at the process's exit still read the
// time, and a beat still running then keeps its clock.
ClockState& State() {
    static ClockState* state = new ClockState;
    return *state;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool IsValid(const SystemTime& time) {
    return time.wYear >= 1970 && time.wMonth >= 1 && time.wMonth <= 12 && time.wDay >= 1 &&
           time.wDay <= DaysInMonth(time.wYear, time.wMonth) && time.wHour < 24 && time.wMinute < 60 &&
           time.wSecond < 60 && time.wMilliseconds < 1000;
}

} // namespace

DWORD Clock::GetTickCount() {
    return State().Tick();
}

// The host lets a timed wait end up to its timer slack (50 us by default)
// late, and a scaled clock stretches that by the scale: at 30 a sleep of
// 1 ms would end 1.5 ms late. So each thread that waits on this clock asks
// the host, once, for the tightest slack.
namespace {
void TightenTimerSlack() {
    thread_local const bool tightened = ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    static_cast<void>(tightened);
}
} // namespace

void Clock::Sleep(DWORD ms) {
    TightenTimerSlack();
    if (ms == INFINITE) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    const PlatformDeadline deadline(ms);
    for (HostClock::time_point host; deadline.Next(host);)
        std::this_thread::sleep_until(host);
}

std::chrono::steady_clock::time_point Clock::HostDeadline(DWORD ms) {
    TightenTimerSlack();
    return State().Deadline(ms);
}

DWORD Clock::WithHostFloor(DWORD ms) {
    if (ms == INFINITE)
        return INFINITE;
    const double scaled = std::ceil(static_cast<double>(ms) * std::max(1.0, Scale()));
    return scaled >= static_cast<double>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(scaled);
}

SystemTime Clock::GetLocalTime() {
    const std::int64_t wallMs = FloorDiv(State().WallNs(), kNsPerMs);
    const std::time_t seconds = static_cast<std::time_t>(FloorDiv(wallMs, 1000));
    std::tm local{};
    localtime_r(&seconds, &local);
    SystemTime result;
    result.wYear = static_cast<WORD>(local.tm_year + 1900);
    result.wMonth = static_cast<WORD>(local.tm_mon + 1);
    result.wDayOfWeek = static_cast<WORD>(local.tm_wday);
    result.wDay = static_cast<WORD>(local.tm_mday);
    result.wHour = static_cast<WORD>(local.tm_hour);
    result.wMinute = static_cast<WORD>(local.tm_min);
    result.wSecond = static_cast<WORD>(local.tm_sec);
    result.wMilliseconds = static_cast<WORD>(wallMs - FloorDiv(wallMs, 1000) * 1000);
    return result;
}

bool Clock::SetLocalTime(const SystemTime& time) {
    if (!IsValid(time))
        return false;
    std::tm local{};
    local.tm_year = time.wYear - 1900;
    local.tm_mon = time.wMonth - 1;
    local.tm_mday = time.wDay;
    local.tm_hour = time.wHour;
    local.tm_min = time.wMinute;
    local.tm_sec = time.wSecond;
    local.tm_isdst = -1;
    const std::time_t seconds = mktime(&local);
    if (seconds == static_cast<std::time_t>(-1))
        return false;
    return State().SetWall((static_cast<std::int64_t>(seconds) * 1000 + time.wMilliseconds) * kNsPerMs);
}

std::int64_t Clock::UnixTime() {
    return FloorDiv(State().WallNs(), 1000 * kNsPerMs);
}

double Clock::Scale() {
    return State().Scale();
}

void Clock::SetScaleForTesting(double scale) {
    if (IsUsableScale(scale))
        State().SetScale(scale);
}

void Clock::SetTickForTesting(DWORD tick) {
    State().SetTick(tick);
}

void FollowProcessForTesting(bool follow) {
    State().Follow(follow);
}

std::int64_t UncountedHostMsForTesting() {
    return State().UncountedNs() / kNsPerMs;
}

PlatformDeadline::PlatformDeadline(DWORD ms)
    : m_endNs(State().PlatformNs() + static_cast<std::int64_t>(ms) * kNsPerMs) {}

bool PlatformDeadline::Next(std::chrono::steady_clock::time_point& host) const {
    TightenTimerSlack();
    return State().Until(m_endNs, host);
}

} // namespace platform
