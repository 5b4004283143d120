// A control's colours come from its parent's WM_CTLCOLOR answer: the brush
// paints its background, the context's text colour its text.
#include "platform/ui/draw/dc.h"
#include "platform/ui/draw/gdi_object.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/wnd.h"

#include <QWidget>

namespace {

QColor ToQColor(COLORREF colour) {
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

} // namespace

void CWnd::ApplyCtlColor() {
    const int kind = CtlColorKind();
    // A negative kind marks a control that takes no colours from its parent; without a parent or a
    // window there is nobody to ask.
    if (kind < 0 || m_parent == nullptr || m_hWnd == nullptr)
        return;
    CDC dc;
    // The kind is the offset from WM_CTLCOLORMSGBOX to the message for this sort of control. The
    // parent leaves the text colour in dc, which is read back after the call.
    const auto brush = reinterpret_cast<HBRUSH>(
        m_parent->SendMessage(WM_CTLCOLORMSGBOX + static_cast<UINT>(kind), reinterpret_cast<WPARAM>(&dc),
                              reinterpret_cast<LPARAM>(m_hWnd)));
    // No brush, or one without a solid colour, leaves the palette as it was, even when the parent
    // set a text colour.
    const std::optional<COLORREF> background = brush == nullptr ? std::nullopt : SolidBrushColor(brush);
    if (!background)
        return;
    const QColor text = ToQColor(dc.GetTextColor());
    const QColor fill = ToQColor(*background);
    platform::ui::RunOnGui([&] {
        QPalette palette = m_widget->palette();
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
            palette.setColor(role, fill);
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(role, text);
        m_widget->setPalette(palette);
        m_widget->setAutoFillBackground(true);
    });
}
