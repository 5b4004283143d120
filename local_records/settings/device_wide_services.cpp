#include "local_records/settings/device_wide_services.h"

#include "platform/os/clock.h"
#include "shared_types/util/toc_gen_util.h"

int CTimeZoneInfoRegistryService::GetSystemDateTime(CString& dateTime, CString&) {
    dateTime = TOCGenUtil::GetSTDDateTimeString(COleDateTime(platform::Clock::GetLocalTime()));
    return 0;
}

int CTimeZoneInfoRegistryService::ChangeSystemDateTime(const CString& dateTime, CString&) {
    const COleDateTime parsed = TOCGenUtil::ParseSTDDateTimeString(dateTime);
    platform::SystemTime time;
    if (parsed.GetStatus() == COleDateTime::valid) {
        time.wYear = static_cast<WORD>(parsed.GetYear());
        time.wMonth = static_cast<WORD>(parsed.GetMonth());
        time.wDay = static_cast<WORD>(parsed.GetDay());
        time.wHour = static_cast<WORD>(parsed.GetHour());
        time.wMinute = static_cast<WORD>(parsed.GetMinute());
        time.wSecond = static_cast<WORD>(parsed.GetSecond());
    } else {
        // Out of every range: the clock refuses it and keeps its time.
        time.wYear = time.wMonth = time.wDay = time.wHour = time.wMinute = time.wSecond = 0xFFFF;
    }
    time.wMilliseconds = 0;
    // The clock keeps its time when refused; the result is 0 either way.
    platform::Clock::SetLocalTime(time);
    return 0;
}
