#include "analyzer_engine/macros/toc_hardware_resource.h"

#include "platform/os/clock.h"

CString CTOCHardwareResource::GetTimeStampText() {
    const platform::SystemTime now = platform::Clock::GetLocalTime();
    CString text;
    text.Format(_T("[%02d:%02d:%02d]"), static_cast<int>(now.wHour), static_cast<int>(now.wMinute),
                static_cast<int>(now.wSecond));
    return text;
}
