#pragma once

// The renderings that several kinds of export line share: dates and times,
// vial and sample-type texts, solids mass.
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"

class CTOCActiveSequenceRow;

namespace export_render {

// "Jan 05, 2024"; empty when the date-time is not valid.
CString DateText(const COleDateTime& when);
// "01:05:09 PM"; empty when the date-time is not valid.
CString TimeText(const COleDateTime& when);
// "Jan 05, 2024; 01:05:09 PM", each part that cannot be taken passed as -1.
CString DateTimeText(const COleDateTime& when);
// The vial number's text; standard, rinse and QC positions carry their own quotes.
CString VialText(int vial);
// The sample type's text of the row; "-" for types without one.
CString SampleTypeText(const CTOCActiveSequenceRow& row);
// A number in a printf format of one conversion ("%.3lf").
CString Fixed(LPCTSTR format, double value);
// The row's solids mass in mg, "%.3lf"; "-" when none is given.
CString SolidsMassText(const CTOCActiveSequenceRow& row);

} // namespace export_render
