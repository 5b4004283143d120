#include "platform/os/clock.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

namespace platform {
namespace {

using HostClock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

// Outside this range a scale is taken for a typing error.
constexpr double kMinScale = 1e-3;
constexpr double kMaxScale = 1e6;
constexpr std::int64_t kNsPerMs = 1'000'000;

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
// platformNs(now) = anchorPlatformNs + scale * (now - anchorHost).
class ClockState {
public:
    ClockState()
        : m_scale(ScaleFromEnvironment()), m_anchorHost(HostClock::now()),
          m_wallStartNs(
              std::chrono::duration_cast<nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count()),
          // Like the device's tick, start from the time since boot rather than 0.
          m_tickOffsetMs(
              std::chrono::duration_cast<std::chrono::milliseconds>(m_anchorHost.time_since_epoch())
                  .count()) {
        tzset();
    }

    std::int64_t PlatformNs() {
        std::lock_guard lock(m_mutex);
        return PlatformNsLocked(HostClock::now());
    }

    DWORD Tick() {
        std::lock_guard lock(m_mutex);
        const std::int64_t ms = m_tickOffsetMs + PlatformNsLocked(HostClock::now()) / kNsPerMs;
        return static_cast<DWORD>(static_cast<std::uint64_t>(ms));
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
        std::lock_guard lock(m_mutex);
        return m_wallStartNs + m_wallOffsetNs + PlatformNsLocked(HostClock::now());
    }

    void MoveWallTo(std::int64_t wallNs) {
        std::lock_guard lock(m_mutex);
        m_wallOffsetNs = wallNs - m_wallStartNs - PlatformNsLocked(HostClock::now());
    }

    double Scale() {
        std::lock_guard lock(m_mutex);
        return m_scale;
    }

    void SetScale(double scale) {
        std::lock_guard lock(m_mutex);
        const auto now = HostClock::now();
        m_anchorPlatformNs = PlatformNsLocked(now);
        m_anchorHost = now;
        m_scale = scale;
    }

    void SetTick(DWORD tick) {
        std::lock_guard lock(m_mutex);
        m_tickOffsetMs = static_cast<std::int64_t>(tick) - PlatformNsLocked(HostClock::now()) / kNsPerMs;
    }

private:
    std::int64_t PlatformNsLocked(HostClock::time_point now) const {
        const auto hostNs = std::chrono::duration_cast<nanoseconds>(now - m_anchorHost).count();
        return m_anchorPlatformNs + std::llround(static_cast<double>(hostNs) * m_scale);
    }

    std::mutex m_mutex;
    double m_scale;
    HostClock::time_point m_anchorHost;
    std::int64_t m_anchorPlatformNs = 0;
    const std::int64_t m_wallStartNs;
    std::int64_t m_wallOffsetNs = 0;
    std::int64_t m_tickOffsetMs;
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

void Clock::Sleep(DWORD ms) {
    if (ms == INFINITE) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_until(State().Deadline(ms));
}

std::chrono::steady_clock::time_point Clock::HostDeadline(DWORD ms) {
    return State().Deadline(ms);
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
    State().MoveWallTo((static_cast<std::int64_t>(seconds) * 1000 + time.wMilliseconds) * kNsPerMs);
    return true;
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

} // namespace platform
