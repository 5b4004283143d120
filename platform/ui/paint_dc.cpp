/*
 * Ties drawing contexts to a widget's client image: construction attaches the image and
 * destruction detaches it, after which a CClientDC has the widget show the result. Where the
 * widget has a paint clip, drawing is limited to it; otherwise the whole image is open.
 */
#include "platform/ui/paint_dc.h"

#include "platform/ui/gui_thread.h"
#include "platform/ui/window_widget.h"

#include <QImage>

using namespace platform::ui;

QImage* detail::ClientImage(CWnd& window) {
    auto* widget = dynamic_cast<detail::WindowWidget*>(window.Widget());
    return widget == nullptr ? nullptr : &widget->ClientImage();
}

void detail::ShowClientImage(CWnd& window) {
    if (auto* widget = dynamic_cast<detail::WindowWidget*>(window.Widget()))
        widget->ShowImageOnly();
}

CPaintDC::CPaintDC(CWnd* window) : m_window(window) {
    auto* widget = dynamic_cast<detail::WindowWidget*>(window->Widget());
    if (const CRect* clip = widget == nullptr ? nullptr : widget->PaintClip(); clip != nullptr) {
        AttachImage(widget->ClientImage(), *clip);
        return;
    }
    RunOnGui([&] {
        if (QImage* image = detail::ClientImage(*window))
            AttachImage(*image, CRect(0, 0, image->width(), image->height()));
    });
}

CPaintDC::~CPaintDC() {
    DetachImage();
}

CClientDC::~CClientDC() {
    // The base destructor detaches once more, so DetachImage has to bear a second call.
    DetachImage();
    if (m_window->m_hWnd != nullptr)
        RunOnGui([this] { detail::ShowClientImage(*m_window); });
}
