/*
 * Runs static controls on a QLabel that shows either text or a picture. The picture setters and
 * getters send messages to the control itself, so method calls and messages from elsewhere meet in
 * DefWindowProc and ShowPicture. m_picture is the picture shown, whoever owns it; m_loaded is set
 * only for one the control loaded from a resource named by its text, and that one the control must
 * delete.
 */
#include "platform/ui/controls.h"
#include "platform/ui/draw/bitmap_files.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/input_bridge.h"
#include "platform/ui/qt_text.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

using namespace platform::ui;

namespace {

bool IsPicture(DWORD style) {
    // The type is a number in the low five bits, not a set of flags: SS_ICON (3) contains the bits
    // of SS_CENTER (1) and SS_RIGHT (2), so it is compared whole.
    const DWORD type = style & SS_TYPEMASK;
    return type == SS_BITMAP || type == SS_ICON;
}

// The cast is unchecked and relies on MakeWidget having made a QLabel.
QLabel* Label(const CWnd& window) {
    return static_cast<QLabel*>(window.Widget());
}

} // namespace

QWidget* CStatic::MakeWidget(QWidget* parent) {
    auto* label = new QLabel(parent);
    const DWORD style = GetStyle();
    const DWORD type = style & SS_TYPEMASK;
    Qt::Alignment alignment = Qt::AlignTop | Qt::AlignLeft;
    if (type == SS_CENTER)
        alignment = Qt::AlignTop | Qt::AlignHCenter;
    else if (type == SS_RIGHT)
        alignment = Qt::AlignTop | Qt::AlignRight;
    // Replaces only the vertical part: SS_CENTER with SS_CENTERIMAGE ends up centred both ways.
    if ((style & SS_CENTERIMAGE) != 0)
        alignment = (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    label->setAlignment(alignment);
    label->setWordWrap(type != SS_LEFTNOWORDWRAP && !IsPicture(style));
    if ((style & SS_SUNKEN) != 0)
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

HGDIOBJ CStatic::ShowPicture(UINT kind, HGDIOBJ picture) {
    const HGDIOBJ old = m_picture;
    // Only a picture the control loaded itself is deleted here; one set by a caller remains the
    // caller's. Being given m_loaded again keeps it alive.
    if (m_loaded != nullptr && m_loaded != picture) {
        DeleteObject(m_loaded);
        m_loaded = nullptr;
    }
    m_picture = picture;
    m_pictureKind = kind;
    const QImage image = kind == IMAGE_ICON ? IconImage(static_cast<HICON>(picture))
                                            : BitmapImage(static_cast<HBITMAP>(picture));
    // Centred in the control, or at its top left with the control taking its size.
    const bool centred = (GetStyle() & SS_CENTERIMAGE) != 0;
    RunOnGui([&] {
        Label(*this)->setAlignment(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
        if (image.isNull())
            Label(*this)->clear();
        else
            Label(*this)->setPixmap(QPixmap::fromImage(image));
    });
    // A 32 by 16 picture makes the control 32 by 16. SWP_NOMOVE keeps its place, so the two zeros
    // are ignored, and with no image the size stays.
    if (!centred && !image.isNull())
        SetWindowPos(nullptr, 0, 0, image.width(), image.height(), SWP_NOMOVE | SWP_NOZORDER);
    return old;
}

LRESULT CStatic::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT: {
        CWnd::DefWindowProc(message, wParam, lParam);
        const auto* text = reinterpret_cast<LPCTSTR>(lParam);
        if (IsPicture(GetStyle())) {
            // The text names the picture of the resource library.
            const UINT id = PictureIdOf(CString(text));
            const bool icon = (GetStyle() & SS_TYPEMASK) == SS_ICON;
            const HGDIOBJ loaded = id == 0 ? nullptr
                                   : icon  ? static_cast<HGDIOBJ>(LoadIconResource(id))
                                           : static_cast<HGDIOBJ>(LoadBitmapResource(id));
            ShowPicture(icon ? IMAGE_ICON : IMAGE_BITMAP, loaded);
            // Set only after ShowPicture, which deletes the previously loaded picture through
            // m_loaded. Set earlier, the old handle would be lost and never deleted.
            m_loaded = loaded;
            return TRUE;
        }
        const QString shown = StripPrefixes(ToQString(text));
        RunOnGui([&] { Label(*this)->setText(shown); });
        return TRUE;
    }
    case STM_SETIMAGE:
        if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON)
            return 0;
        return reinterpret_cast<LRESULT>(
            ShowPicture(static_cast<UINT>(wParam), reinterpret_cast<HGDIOBJ>(lParam)));
    case STM_GETIMAGE:
        // Asking for the other kind gives 0, so GetIcon returns null while a bitmap is shown.
        return wParam == m_pictureKind ? reinterpret_cast<LRESULT>(m_picture) : 0;
    case WM_DESTROY:
        if (m_loaded != nullptr)
            DeleteObject(m_loaded);
        // Both handles are cleared so that nothing later deletes the picture again or hands it
        // out.
        m_loaded = nullptr;
        m_picture = nullptr;
        return 0;
    case WM_LBUTTONUP:
        // A notifying static reports a tap as a command with code 0.
        if ((GetStyle() & SS_NOTIFY) != 0)
            NotifyParent(STN_CLICKED);
        return 0;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(
        SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}

HBITMAP CStatic::GetBitmap() const {
    // SendMessage is not const, hence the cast; STM_GETIMAGE only reads the members.
    return reinterpret_cast<HBITMAP>(const_cast<CStatic*>(this)->SendMessage(STM_GETIMAGE, IMAGE_BITMAP, 0));
}

HICON CStatic::SetIcon(HICON icon) {
    return reinterpret_cast<HICON>(SendMessage(STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
}

HICON CStatic::GetIcon() const {
    return reinterpret_cast<HICON>(const_cast<CStatic*>(this)->SendMessage(STM_GETIMAGE, IMAGE_ICON, 0));
}
