#pragma once

// Trace lines of the bus into the device debug log. Texts that arrive from
// the line only ever fill a "%s"; they are never a format.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "platform/core/cstring.h"
#include "platform/os/thread.h"
#include "shared_types/util/toc_gen_util.h"

namespace bus_trace {

template <class... Args> void Write(LPCTSTR format, const Args&... args) {
    CString text;
    text.Format(format, args...);
    TOCGenUtil::WriteToDebugFile(text);
}

// The lead "[hh:mm:ss]" and the thread id that most bus lines carry.
inline CString Stamp() {
    return CTOCHardwareResource::GetTimeStampText();
}
inline DWORD ThreadId() {
    return platform::CurrentThreadId();
}

} // namespace bus_trace
