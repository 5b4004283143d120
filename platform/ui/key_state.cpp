/*
 * Holds the Shift and Ctrl bits of the last recorded input in one atomic word, from which
 * GetKeyState answers.
 */
#include "platform/ui/key_state.h"

#include "platform/ui/messages.h"

#include <atomic>

namespace {
std::atomic<UINT> g_modifiers{0};
} // namespace

void platform::ui::detail::SetInputModifiers(UINT modifiers) {
    g_modifiers = modifiers & (MK_SHIFT | MK_CONTROL);
}

UINT platform::ui::detail::InputModifiers() {
    return g_modifiers;
}

SHORT GetKeyState(int virtualKey) {
    const UINT modifiers = g_modifiers;
    const bool down = (static_cast<UINT>(virtualKey) == VK_SHIFT && (modifiers & MK_SHIFT) != 0) ||
                      (static_cast<UINT>(virtualKey) == VK_CONTROL && (modifiers & MK_CONTROL) != 0);
    // 0x8000 is the sign bit of a SHORT, so a held key also reads as negative.
    return down ? static_cast<SHORT>(0x8000) : 0;
}
