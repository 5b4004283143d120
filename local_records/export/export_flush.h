#pragma once

// The end of a run, in any way: what the LIMS and the CSV export still hold
// (lines collected once per sequence, CRDS blocks) goes to the uplink.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

namespace result_export {

// 0, or the first negative result with its reason in `error`; lines the
// uplink did not queue stay for the next try.
int FlushAtRunEnd(const WCHAR* user, CString& error);

} // namespace result_export
