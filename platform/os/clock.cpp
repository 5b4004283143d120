#include "platform/os/clock.h"
#include "platform/os/clock_follow.h"

#include <sys/prctl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/os/hosting_settings.h"
#include "platform/os/registry.h"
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
// platformNs(now) = anchorPlatformNs + scale * (now - anchorHost). While the
// clock follows the process, a beat thread moves the anchor to now every
// host millisecond and the host time since the anchor counts up to
// kMaxHostStepMs only, so the time stands still while the beat is held off.
class ClockState {
public:
    ClockState()
        : m_scale(ScaleFromEnvironment()), m_anchorHost(HostClock::now()), m_wallStartNs(HostWallNs()),
          // Like the device's tick, start from the time since boot rather than 0.
          m_tickOffsetMs(
              std::chrono::duration_cast<std::chrono::milliseconds>(m_anchorHost.time_since_epoch())
                  .count()) {
        tzset();
    }

    ~ClockState() { Follow(false); }

    std::int64_t PlatformNs() {
        std::lock_guard lock(m_mutex);
        return PlatformNsLocked(HostClock::now());
    }

    DWORD Tick() {
        std::lock_guard lock(m_mutex);
        const std::int64_t ms = m_tickOffsetMs + PlatformNsLocked(HostClock::now()) / kNsPerMs;
        return static_cast<DWORD>(static_cast<std::uint64_t>(ms));
    }

    // The host instant to wait until for platform time `endNs`; false once
    // it has been reached. While the clock stands still it can move no
    // earlier than the next beat.
    bool Until(std::int64_t endNs, HostClock::time_point& host) {
        const auto now = HostClock::now();
        std::lock_guard lock(m_mutex);
        const std::int64_t left = endNs - PlatformNsLocked(now);
        if (left <= 0)
            return false;
        if (m_follow && now - m_anchorHost >= kMaxHostStep) {
            host = now + kBeat;
            return true;
        }
        host = now + std::chrono::duration_cast<HostClock::duration>(
                         nanoseconds(std::llround(static_cast<double>(left) / m_scale)));
        return true;
    }

    void Follow(bool follow) {
        std::unique_lock lock(m_mutex);
        if (follow == m_follow)
            return;
        ReanchorLocked(HostClock::now());
        m_follow = follow;
        if (follow) {
            m_stopBeats = false;
            m_beats = std::thread([this] { Beat(); });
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
        std::lock_guard lock(m_mutex);
        const double hostNs = static_cast<double>(ms) * kNsPerMs / m_scale;
        return now + std::chrono::duration_cast<HostClock::duration>(nanoseconds(std::llround(hostNs)));
    }

    std::int64_t WallNs() {
        TakeInStoredOffset();
        std::lock_guard lock(m_mutex);
        return m_wallStartNs + m_wallOffsetNs + PlatformNsLocked(HostClock::now());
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

    double Scale() {
        std::lock_guard lock(m_mutex);
        return m_scale;
    }

    void SetScale(double scale) {
        std::lock_guard lock(m_mutex);
        ReanchorLocked(HostClock::now());
        m_scale = scale;
    }

    void SetTick(DWORD tick) {
        std::lock_guard lock(m_mutex);
        m_tickOffsetMs = static_cast<std::int64_t>(tick) - PlatformNsLocked(HostClock::now()) / kNsPerMs;
    }

private:
    void MoveWallToLocked(std::int64_t wallNs) {
        m_wallOffsetNs = wallNs - m_wallStartNs - PlatformNsLocked(HostClock::now());
    }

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

    std::int64_t PlatformNsLocked(HostClock::time_point now) const {
        auto host = now - m_anchorHost;
        if (m_follow)
            host = std::min<HostClock::duration>(host, kMaxHostStep);
        const auto hostNs = std::chrono::duration_cast<nanoseconds>(host).count();
        return m_anchorPlatformNs + std::llround(static_cast<double>(hostNs) * m_scale);
    }

    void ReanchorLocked(HostClock::time_point now) {
        m_anchorPlatformNs = PlatformNsLocked(now);
        m_anchorHost = now;
    }

    void Beat() {
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        std::unique_lock lock(m_mutex);
        while (!m_beatWake.wait_for(lock, kBeat, [this] { return m_stopBeats; }))
            ReanchorLocked(HostClock::now());
    }

    static constexpr auto kBeat = std::chrono::milliseconds(1);
    static constexpr auto kMaxHostStep = std::chrono::milliseconds(kMaxHostStepMs);

    std::mutex m_mutex;
    double m_scale;
    HostClock::time_point m_anchorHost;
    std::int64_t m_anchorPlatformNs = 0;
    const std::int64_t m_wallStartNs;
    std::int64_t m_wallOffsetNs = 0;
    std::int64_t m_tickOffsetMs;
    // The stored offset last taken in or stored (none before).
    std::optional<std::int64_t> m_seenOffsetMs;
    HostClock::time_point m_nextOffsetCheck{};
    bool m_follow = false;
    bool m_stopBeats = false;
    std::condition_variable m_beatWake;
    std::thread m_beats;
};

ClockState& State() {
    static ClockState state;
    return state;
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

PlatformDeadline::PlatformDeadline(DWORD ms)
    : m_endNs(State().PlatformNs() + static_cast<std::int64_t>(ms) * kNsPerMs) {}

bool PlatformDeadline::Next(std::chrono::steady_clock::time_point& host) const {
    TightenTimerSlack();
    return State().Until(m_endNs, host);
}

} // namespace platform
