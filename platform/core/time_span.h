#pragma once

// A span of whole seconds, the time-span type of records (durations, times of
// day held as spans). Held in 64 bits; archived in the 32-bit form the stored
// files and the PC-side reader use.
#include "platform/os/wintypes.h"

#include <compare>

class CArchive;

class CTimeSpan {
public:
    CTimeSpan() noexcept = default;
    CTimeSpan(LONGLONG seconds) noexcept : m_timeSpan(seconds) {}
    CTimeSpan(LONG days, int hours, int minutes, int seconds) noexcept;

    // Whole days, and the hours, minutes and seconds within the next larger
    // unit. Negative spans give negative parts (division truncates).
    LONGLONG GetDays() const noexcept { return m_timeSpan / 86400; }
    LONG GetHours() const noexcept { return static_cast<LONG>(GetTotalHours() - GetDays() * 24); }
    LONG GetMinutes() const noexcept { return static_cast<LONG>(GetTotalMinutes() - GetTotalHours() * 60); }
    LONG GetSeconds() const noexcept { return static_cast<LONG>(m_timeSpan - GetTotalMinutes() * 60); }

    LONGLONG GetTotalHours() const noexcept { return m_timeSpan / 3600; }
    LONGLONG GetTotalMinutes() const noexcept { return m_timeSpan / 60; }
    LONGLONG GetTotalSeconds() const noexcept { return m_timeSpan; }
    LONGLONG GetTimeSpan() const noexcept { return m_timeSpan; }

    CTimeSpan operator+(CTimeSpan other) const noexcept { return CTimeSpan(m_timeSpan + other.m_timeSpan); }
    CTimeSpan operator-(CTimeSpan other) const noexcept { return CTimeSpan(m_timeSpan - other.m_timeSpan); }
    CTimeSpan& operator+=(CTimeSpan other) noexcept {
        m_timeSpan += other.m_timeSpan;
        return *this;
    }
    CTimeSpan& operator-=(CTimeSpan other) noexcept {
        m_timeSpan -= other.m_timeSpan;
        return *this;
    }

    friend bool operator==(const CTimeSpan&, const CTimeSpan&) = default;
    friend auto operator<=>(const CTimeSpan&, const CTimeSpan&) = default;

private:
    LONGLONG m_timeSpan = 0;
};

// Archive form: the span in seconds as a signed 32-bit value. A span beyond
// the 32-bit range (more than 68 years) is stored clamped to that range.
CArchive& operator<<(CArchive& ar, const CTimeSpan& span);
CArchive& operator>>(CArchive& ar, CTimeSpan& span);
