#pragma once

// The display texts of setting values in the audit lines of page changes
// (and of the manual prime kinds). A value outside a list gives "".
#include "platform/core/cstring.h"
#include "shared_types/records/enums.h"
#include "shared_types/status/time_span_ext.h"

namespace change_texts {

CString GetBoolText(int value);
// The value as unsigned 16-bit: a stored -5 shows 65531.
CString GetShortText(unsigned short value);
CString GetIntText(int value);
CString GetDoubleText(double value);
// Hours of the day part, minutes and seconds: whole days are dropped.
CString GetTimeSpanText(const CTimeSpan& span);
CString GetAMPMText(int ampm);
CString GetTrayTypeText(int trayType);
CString GetVialTypeText(int vialType);
CString GetLIMSFreqText(int frequency);
CString GetReminderFreqText(int frequency);
CString GetConcUnitText(int unit);
CString GetVolUnitText(int unit);
CString GetStartupOccuranceText(int occurrence);
// 0 acid, 1 persulfate, 2 rinse, 3 syringe, 4 sample.
CString GetPrimeText(int kind);

} // namespace change_texts
