#pragma once

// Queues a new run's result header for the result store on the RSX PC,
// together with the settings that explain its results.
#include "platform/core/cstring.h"

class CTOCResultHeader;

namespace controller_result_header {

// 0 when queued, or when nothing is to be queued (transfer disabled, a
// wake-up run); -2 with text 2136 when the packet could not be queued.
int Queue(CTOCResultHeader& header, CString& error);

} // namespace controller_result_header
