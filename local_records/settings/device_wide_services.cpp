/*
 * Converts between the device's local clock and the standard date and time text. Reading formats
 * the current time; changing parses the text, checks that it is a real date, and only then sets
 * the clock.
 */
#include "local_records/settings/device_wide_services.h"

#include "platform/os/clock.h"
#include "shared_types/util/toc_gen_util.h"

int CTimeZoneInfoRegistryService::GetSystemDateTime(CString& dateTime, CString&) {
    dateTime = TOCGenUtil::GetSTDDateTimeString(COleDateTime(platform::Clock::GetLocalTime()));
    return 0;
}

int CTimeZoneInfoRegistryService::ChangeSystemDateTime(const CString& dateTime, CString& error) {
    const COleDateTime parsed = TOCGenUtil::ParseSTDDateTimeString(dateTime);
    platform::SystemTime time;
    // A text that names no date is refused, never taken as success.
    if (parsed.GetStatus() != COleDateTime::valid || !parsed.GetAsSystemTime(time)) {
        error = _T("The date and time given is not valid.");
        return -1;
    }
    // The clock is set to the start of the named second.
    time.wMilliseconds = 0;
    if (!platform::Clock::SetLocalTime(time)) {
        error = _T("Unable to store the device's date and time.");
        return -1;
    }
    return 0;
}
