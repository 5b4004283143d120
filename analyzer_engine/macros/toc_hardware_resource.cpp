/*
 * Renders the local time of day as bracketed text and copies it, cut to fit, into a caller's
 * buffer.
 */
#include "analyzer_engine/macros/toc_hardware_resource.h"

#include "platform/os/clock.h"

CString CTOCHardwareResource::GetTimeStampText() {
    const platform::SystemTime now = platform::Clock::GetLocalTime();
    CString text;
    text.Format(_T("[%02d:%02d:%02d]"), static_cast<int>(now.wHour), static_cast<int>(now.wMinute),
                static_cast<int>(now.wSecond));
    return text;
}

void CTOCHardwareResource::WriteTimeStamp(TCHAR* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    const CString text = GetTimeStampText();
    std::size_t i = 0;
    // Stops one short of the size to leave room for the terminator: size 5 takes four characters,
    // such as "[09:".
    for (; i + 1 < size && i < static_cast<std::size_t>(text.GetLength()); ++i) {
        buffer[i] = text[static_cast<int>(i)];
    }
    buffer[i] = 0;
}
