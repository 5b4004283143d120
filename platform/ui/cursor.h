#pragma once

// The pointer's shape over the layer's windows. The standard cursors are
// loaded by id. SetCursor shows a shape over the window whose mouse message
// is being handled (or the window holding the mouse capture); before each
// mouse message without a capture the window is sent WM_SETCURSOR, and
// when that reaches the default handling the widget gets its own shape back.
#include "platform/ui/geometry.h"
#include "platform/ui/handles.h"

#include <cstddef>

inline constexpr UINT IDC_ARROW = 32512;
inline constexpr UINT IDC_IBEAM = 32513;
inline constexpr UINT IDC_WAIT = 32514;
inline constexpr UINT IDC_SIZEWE = 32644;
inline constexpr UINT IDC_SIZENS = 32645;

// The hit-test code WM_SETCURSOR carries in the low word for the client area.
inline constexpr UINT HTCLIENT = 1;

// A standard cursor by id; null for an id the layer does not know.
HCURSOR LoadCursor(std::nullptr_t, UINT id);
// Shows the cursor (null: none) and returns the one shown before.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The screen position of the last mouse message, x in the low word and y in
// the high word.
DWORD GetMessagePos();

// The wait cursor for the life of the object; then the shape shown before
// (the widget's own when none was set).
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    HCURSOR m_previous;
    HWND m_window;
};

namespace platform::ui::detail {
// Called by the input bridge around each mouse message.
void SetMouseWindow(HWND hwnd);
void SetMessagePos(POINT screen);
// The default handling of WM_SETCURSOR: the widget's own shape again, and no
// cursor set.
void RestoreWidgetCursor(HWND hwnd);
} // namespace platform::ui::detail
