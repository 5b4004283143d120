#pragma once

// The contexts a window draws through. Every window the layer draws itself
// keeps an image of its client area: painting draws into it and the widget
// shows it. CPaintDC is for WM_PAINT; CClientDC draws at any time on the
// window's own thread and shows the result when it goes.
#include "platform/ui/draw/dc.h"
#include "platform/ui/wnd.h"

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

protected:
    CWnd* m_window;
};

class CClientDC : public CPaintDC {
public:
    explicit CClientDC(CWnd* window) : CPaintDC(window) {}
    ~CClientDC() override;
    CClientDC(const CClientDC&) = delete;
    CClientDC& operator=(const CClientDC&) = delete;
};

namespace platform::ui::detail {
// The client image of a window the layer draws itself, made or resized to
// the client size; null for a control. GUI thread.
QImage* ClientImage(CWnd& window);
// Shows the client image as it is, without painting again.
void ShowClientImage(CWnd& window);
} // namespace platform::ui::detail
