#pragma once

// The sample ID table of one oxidation mode: one record, a CTOCSampleID,
// kept as "\SampleID\SampleID.smp" in the database folder. Replacing it
// writes an audit entry by the caller's level. A failed store keeps the
// previous table.
//
// Beside it, the date and time texts of the result exports.
#include "local_records/settings/page_service.h"
#include "local_records/settings/service_singleton.h"
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/sequence.h"

class CSampleIDService : public ModeGatedSingleton<CSampleIDService>, private PageService {
public:
    // Reads the table: 0, -2 (no record), -15 (none stored yet), -17, -21.
    int GetCnfgSampleID(const WCHAR* user, CTOCSampleID* table, CString& error);
    // Replaces the table: 0, -2, -8, -21.
    int UpdateSampleID(const WCHAR* user, CTOCSampleID* table, int auditLevel, CString reason,
                       CString& error);

    using PageService::GetRecordFilePath;

private:
    friend class ModeGatedSingleton<CSampleIDService>;
    CSampleIDService();
};

// "Jan 05, 2024"; empty unless the year is 0 or more, the month 1 to 12 and
// the day 1 to 31.
CString FormatDisplayDate(int year, int month, int day);
// "01:00:00 PM" on the 12-hour clock; empty unless the hour is 0 to 23 and the
// minute 0 to 59. The second is printed as given.
CString FormatDisplayTime(int hour, int minute, int second);
