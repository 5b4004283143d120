/*
 * Builds spans from their parts and carries them through an archive as 32-bit seconds.
 */
#include "platform/core/time_span.h"

#include "platform/core/archive.h"

#include <algorithm>
#include <limits>

// Widening the days first keeps the products in 64 bits: 30000 days are already 2592000000
// seconds.
CTimeSpan::CTimeSpan(LONG days, int hours, int minutes, int seconds) noexcept
    : m_timeSpan(((static_cast<LONGLONG>(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}

CArchive& operator<<(CArchive& ar, const CTimeSpan& span) {
    // Clamping must precede the narrowing cast: 3000000000 is stored as 2147483647.
    const LONGLONG clamped = std::clamp<LONGLONG>(span.GetTimeSpan(), std::numeric_limits<LONG>::min(),
                                                  std::numeric_limits<LONG>::max());
    return ar << static_cast<LONG>(clamped);
}

CArchive& operator>>(CArchive& ar, CTimeSpan& span) {
    LONG seconds = 0;
    ar >> seconds;
    span = CTimeSpan(static_cast<LONGLONG>(seconds));
    return ar;
}
