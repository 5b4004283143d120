#pragma once

// Handles of windows and drawing objects. A window handle is the number of
// the window's message target (platform::WindowHandle), never a pointer:
// a stale handle finds nothing rather than a newer window.
#include "platform/os/message_queue.h"
#include "platform/os/wintypes.h"

#include <cstdint>

struct HWND__;
using HWND = HWND__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HFONT__;
using HFONT = HFONT__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HICON__;
using HICON = HICON__*;
struct HCURSOR__;
using HCURSOR = HCURSOR__*;
struct HPEN__;
using HPEN = HPEN__*;
// A device context's handle: the context itself (CDC::FromHandle).
struct HDC__;
using HDC = HDC__*;
// Any drawing object's handle, as the system has it: the typed handles
// pass to it without a cast.
using HGDIOBJ = void*;

using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;

namespace platform::ui {

inline HWND ToHwnd(WindowHandle handle) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
}
inline WindowHandle ToHandle(HWND hwnd) {
    return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(hwnd));
}

} // namespace platform::ui
