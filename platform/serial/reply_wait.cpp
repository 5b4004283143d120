/*
 * Tracks two ends of one wait, a platform tick limit and a host time floor, and reports whichever
 * leaves more time.
 */
#include "platform/serial/reply_wait.h"

#include <algorithm>
#include <cmath>

namespace platform {

ReplyWait::ReplyWait(DWORD limitMs)
    : m_limitMs(limitMs), m_startTick(Clock::GetTickCount()),
      m_hostEnd(std::chrono::steady_clock::now() +
                std::chrono::milliseconds(std::min(limitMs, kReplyHostFloorMs))) {}

DWORD ReplyWait::LeftMs() const {
    if (m_limitMs == INFINITE) {
        return INFINITE;
    }
    // Unsigned subtraction survives a tick wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const DWORD elapsed = Clock::GetTickCount() - m_startTick;
    const DWORD platformLeft = elapsed >= m_limitMs ? 0 : m_limitMs - elapsed;
    const double hostLeftMs =
        std::chrono::duration<double, std::milli>(m_hostEnd - std::chrono::steady_clock::now()).count();
    if (hostLeftMs <= 0) {
        return platformLeft;
    }
    // The host time left, in the platform time a wait is given in.
    const double asPlatform = std::ceil(hostLeftMs * Clock::Scale());
    // At scale 10, 50 host ms into a 500 ms limit, the platform part is 0, but 200 host ms of the
    // floor remain, giving 2000.
    return static_cast<DWORD>(std::max<double>(platformLeft, std::min<double>(asPlatform, INFINITE - 1)));
}

} // namespace platform
