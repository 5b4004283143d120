/*
 * Keeps one shared keypad pointer, without owning it, and the flag that CKeyPadDlg checks before
 * it shows itself.
 */
#include "operator_panel/widgets/keypad/keypad_instance.h"

#include "operator_panel/widgets/keypad/keypad.h"

namespace {

// The GUI thread's alone.
CKeyPadDlg* g_keypad = nullptr;
BOOL g_keypadEnabled = FALSE;

} // namespace

void SetKeypadWindow(CKeyPadDlg* keypad) {
    g_keypad = keypad;
}

CKeyPadDlg* GetKeypadWindow() {
    return g_keypad;
}

CKeyPadDlg* KeypadIfReady() {
    return g_keypad != nullptr && g_keypad->IsWindow() ? g_keypad : nullptr;
}

// A null handle matches nothing, even while the keypad has no window.
bool IsKeypadWindow(HWND window) {
    const CKeyPadDlg* keypad = KeypadIfReady();
    return window != nullptr && keypad != nullptr && keypad->m_hWnd == window;
}

void SetKeypadEnabled(BOOL enabled) {
    g_keypadEnabled = enabled;
}

BOOL IsKeypadEnabled() {
    return g_keypadEnabled;
}
