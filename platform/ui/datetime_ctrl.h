#pragma once

// The date and time picker control: a date or a time of day edited in
// place, with up and down arrows.
#include "platform/os/clock.h"
#include "platform/ui/wnd.h"

inline constexpr DWORD DTS_UPDOWN = 0x0001;
inline constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
inline constexpr DWORD DTS_TIMEFORMAT = 0x0009;
inline constexpr DWORD GDT_VALID = 0;

class CDateTimeCtrl : public CWnd {
public:
    // FALSE for a date outside the years 1752 to 9999 or a bad time of day.
    BOOL SetTime(const platform::SystemTime& time);
    // GDT_VALID and the shown date and time (wDayOfWeek and milliseconds 0).
    DWORD GetTime(platform::SystemTime& time) const;

protected:
    QWidget* MakeWidget(QWidget* parent) override;
    CString QueryText() const override;
};
