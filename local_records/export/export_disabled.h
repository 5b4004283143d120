#pragma once

// What the result exports answer while this instrument has no export: never
// enabled, and every request refused with the reason.
#include "platform/core/cstring.h"
#include "shared_types/records/enums.h"

// The LIMS settings' name of the export frequency.
using LIMSExportFreq = ExportFrequency;

namespace export_disabled {

// -1, with the reason naming the export ("LIMS", "CSV") in `error`.
int Refuse(LPCTSTR exportName, CString& error);

} // namespace export_disabled
