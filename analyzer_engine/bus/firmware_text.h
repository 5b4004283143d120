#pragma once

// A firmware or revision register of the boards and modules holds two ASCII
// characters, high byte first. A NUL byte ends the text, as it ends a
// formatted C string on the device.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

inline CString FirmwareText(DWORD word) {
    CString text;
    for (const DWORD byte : {(word >> 8) & 0xFF, word & 0xFF}) {
        if (byte == 0) {
            break;
        }
        text += CString(static_cast<TCHAR>(byte));
    }
    return text;
}
