#pragma once

// A window that shows one colour all over, to find on the screen.
#include "platform/ui/draw/gdi_types.h"
#include "platform/ui/wnd.h"

namespace ui_testing {

class FilledWindow : public CWnd {
public:
    explicit FilledWindow(COLORREF colour) : m_colour(colour) {}

protected:
    BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_colour;
};

} // namespace ui_testing
