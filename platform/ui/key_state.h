#pragma once

// Whether Shift or Ctrl is held: the state the last user input (a key or
// mouse event through the layer) carried. The high bit of the result is set
// while the key is down.
#include "platform/os/wintypes.h"

SHORT GetKeyState(int virtualKey);

inline constexpr UINT MK_LBUTTON = 0x0001;
inline constexpr UINT MK_SHIFT = 0x0004;
inline constexpr UINT MK_CONTROL = 0x0008;

namespace platform::ui::detail {
// The input bridge records the modifiers of each input event (MK_SHIFT, MK_CONTROL).
void SetInputModifiers(UINT modifiers);
UINT InputModifiers();
} // namespace platform::ui::detail
