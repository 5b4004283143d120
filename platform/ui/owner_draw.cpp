// The requests of owner-drawn controls to their parents.
#include "platform/ui/draw/dc.h"
#include "platform/ui/window_internal.h"

#include <QImage>

namespace platform::ui::detail {

// The message carries the address of the local `item`, and the context is attached to `image` only
// around the send, so the parent may use neither after its handler returns.
void DrawOwnerItem(CWnd& control, DRAWITEMSTRUCT item, QImage& image) {
    CWnd* parent = control.GetParent();
    if (parent == nullptr || parent->m_hWnd == nullptr)
        return;
    CDC dc;
    dc.AttachImage(image, CRect(item.rcItem));
    item.CtlID = static_cast<UINT>(control.GetDlgCtrlID());
    item.hwndItem = control.m_hWnd;
    item.hDC = dc.GetSafeHdc();
    SendTo(ToHandle(parent->m_hWnd), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    dc.DetachImage();
}

UINT MeasureOwnerItem(CWnd& control, MEASUREITEMSTRUCT item) {
    item.CtlID = static_cast<UINT>(control.GetDlgCtrlID());
    if (CWnd* parent = control.GetParent(); parent != nullptr && parent->m_hWnd != nullptr)
        SendTo(ToHandle(parent->m_hWnd), WM_MEASUREITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    // The parent answers by writing into `item`; without a parent or an answer, the height passed
    // in comes back.
    return item.itemHeight;
}

} // namespace platform::ui::detail
