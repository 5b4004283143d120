/*
 * Maps each button style to a Qt widget and carries state and clicks between that widget and the
 * window's messages. The check and picture accessors send messages to DefWindowProc, which touches
 * the widget inside RunOnGui. A click by the user or by BM_CLICK takes the other way: Qt's clicked
 * signal reaches OnUserClick, which settles the check marks and then tells the parent. The picture
 * handle and its kind are kept beside the widget, so BM_GETIMAGE can answer without asking Qt.
 */
#include "platform/ui/controls.h"
#include "platform/ui/draw/bitmap_files.h"
#include "platform/ui/draw/system_metrics.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/input_bridge.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window_internal.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

using namespace platform::ui;

namespace {

// For these types a click itself changes the check mark; OnUserClick takes back Qt's toggle for
// other checkable buttons.
bool IsAuto(DWORD type) {
    return type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON;
}

bool IsPicture(DWORD style) {
    return (style & (BS_BITMAP | BS_ICON)) != 0;
}

// A push button whose face its class or its parent draws, on the face colour.
class OwnerDrawnButton : public QPushButton {
public:
    OwnerDrawnButton(HWND hwnd, QWidget* parent) : QPushButton(parent), m_hwnd(hwnd) {}

protected:
    // The owner draws into an image, not on the widget, and the finished image is painted in one
    // step at the end.
    void paintEvent(QPaintEvent*) override {
        // At least 1 x 1, because a QImage of no size is null and cannot be drawn on.
        QImage face(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        const COLORREF colour = GetSysColor(COLOR_BTNFACE);
        // COLORREF keeps red in its lowest byte and QRgb keeps blue there, so the colour is taken
        // apart and put together again.
        face.fill(qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
        // The window is looked up at each paint; if none is found, the plain face colour is still
        // painted.
        if (CWnd* button = CWnd::FromHandle(m_hwnd)) {
            DRAWITEMSTRUCT item;
            item.CtlType = ODT_BUTTON;
            item.itemAction = ODA_DRAWENTIRE;
            // A held, enabled button with the focus gives ODS_SELECTED | ODS_FOCUS; an idle one
            // gives 0.
            item.itemState = (isDown() ? ODS_SELECTED : 0) | (hasFocus() ? ODS_FOCUS : 0) |
                             (isEnabled() ? 0 : ODS_DISABLED);
            item.rcItem = RECT{0, 0, width(), height()};
            detail::DrawOwnerItem(*button, item, face);
        }
        QPainter(this).drawImage(0, 0, face);
    }

private:
    HWND m_hwnd;
};

} // namespace

QWidget* CButton::MakeWidget(QWidget* parent) {
    const DWORD type = GetStyle() & BS_TYPEMASK;
    QAbstractButton* button = nullptr;
    switch (type) {
    // A group box is no QAbstractButton and has no click to connect, so it leaves before the
    // common end of the function.
    case BS_GROUPBOX:
        return new QGroupBox(parent);
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
        button = new QCheckBox(parent);
        break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        button = new QRadioButton(parent);
        // Groups follow WS_GROUP here, not Qt's parent-wide exclusivity.
        button->setAutoExclusive(false);
        break;
    case BS_OWNERDRAW:
        button = new OwnerDrawnButton(m_hWnd, parent);
        break;
    default: {
        auto* push = new QPushButton(parent);
        push->setDefault(type == BS_DEFPUSHBUTTON);
        // Otherwise Qt would let a push button in a dialog become the default one just by taking
        // the focus.
        push->setAutoDefault(false);
        button = push;
        break;
    }
    }
    // The connection ends with the widget, but the lambda holds a bare pointer to this object,
    // which must therefore live as long as the widget can be clicked.
    QObject::connect(button, &QAbstractButton::clicked, button, [this] { OnUserClick(); });
    return button;
}

int CButton::CtlColorKind() const {
    // Check boxes, radio buttons and group boxes colour like labels.
    const DWORD type = GetStyle() & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW ? CTLCOLOR_BTN
                                                                                     : CTLCOLOR_STATIC;
}

// Qt has already toggled a checkable button when this runs. Calling setChecked here does not emit
// clicked, so it cannot lead back into this method.
void CButton::OnUserClick() {
    const DWORD type = GetStyle() & BS_TYPEMASK;
    auto* button = static_cast<QAbstractButton*>(Widget());
    // An unchecked BS_CHECKBOX arrives here checked by Qt and is unchecked again; the parent may
    // then check it in answer to BN_CLICKED.
    if (button->isCheckable() && !IsAuto(type)) {
        // Only the program checks a plain check box or radio button.
        button->setChecked(!button->isChecked());
    } else if (type == BS_AUTORADIOBUTTON) {
        // With exclusivity off, Qt unchecks a checked radio button on a second click, so the mark
        // is set again here.
        button->setChecked(true);
        for (CButton* other : RadioGroup())
            static_cast<QAbstractButton*>(other->Widget())->setChecked(false);
    }
    // Sent last, so a parent that asks for the check state in its handler gets the settled one.
    NotifyParent(BN_CLICKED);
}

std::vector<CButton*> CButton::RadioGroup() {
    std::vector<CButton*> group;
    CWnd* parent = GetParent();
    // Without a parent there are no siblings to uncheck.
    if (parent == nullptr)
        return group;
    bool inGroup = false;
    for (CWnd* sibling : detail::ChildrenOf(parent)) {
        const DWORD style = sibling->GetStyle();
        if (sibling == this) {
            inGroup = true;
            continue;
        }
        if ((style & WS_GROUP) != 0) {
            if (inGroup)
                break;
            group.clear();
        }
        // Siblings of other kinds, such as labels or push buttons, are passed over without ending
        // the walk.
        auto* button = dynamic_cast<CButton*>(sibling);
        if (button != nullptr && (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            group.push_back(button);
    }
    return group;
}

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    auto* widget = Widget();
    switch (message) {
    case WM_SETTEXT: {
        CWnd::DefWindowProc(message, wParam, lParam);
        // A picture button or an owner-drawn one shows no text of its own.
        if (IsPicture(GetStyle()) || (GetStyle() & BS_TYPEMASK) == BS_OWNERDRAW)
            return TRUE;
        // Qt reads "&&" as an ampersand too, and a lone "&" as a mark.
        const QString text = StripPrefixes(ToQString(reinterpret_cast<LPCTSTR>(lParam)))
                                 .replace(QLatin1Char('&'), QStringLiteral("&&"));
        // An ampersand still in the text is doubled by now: "R&D" goes to Qt as "R&&D" and shows
        // as "R&D".
        RunOnGui([&] {
            if (auto* group = qobject_cast<QGroupBox*>(widget))
                group->setTitle(text);
            else
                static_cast<QAbstractButton*>(widget)->setText(text);
        });
        return TRUE;
    }
    // A group box fails the cast and so reports BST_UNCHECKED.
    case BM_GETCHECK: {
        UINT check = BST_UNCHECKED;
        RunOnGui([&] {
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                check = button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
        });
        return check;
    }
    // Any value but BST_CHECKED unchecks. The parent is not notified, since setChecked does not
    // emit clicked, and Qt ignores the call on a button that is not checkable.
    case BM_SETCHECK:
        RunOnGui([&] {
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                button->setChecked(wParam == BST_CHECKED);
        });
        return 0;
    case BM_SETIMAGE: {
        if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON)
            return 0;
        // The earlier handle goes back to the sender. Neither it nor the new one is freed here.
        const HGDIOBJ old = m_picture;
        m_picture = reinterpret_cast<HGDIOBJ>(lParam);
        m_pictureKind = static_cast<UINT>(wParam);
        const QImage image = wParam == IMAGE_ICON ? IconImage(reinterpret_cast<HICON>(lParam))
                                                  : BitmapImage(reinterpret_cast<HBITMAP>(lParam));
        RunOnGui([&] {
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                // A null image takes the icon away, so setting a null picture is the way to clear
                // it.
                button->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
                button->setIconSize(image.size());
            }
        });
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
        // The kind must match the last one set: after SetBitmap, GetIcon returns null.
        return wParam == m_pictureKind ? reinterpret_cast<LRESULT>(m_picture) : 0;
    case BM_CLICK:
        // Qt's click() emits clicked, so check marks and BN_CLICKED follow as for a real click; a
        // disabled button ignores it.
        RunOnGui([&] {
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                button->click();
        });
        return 0;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

int CButton::GetCheck() const {
    return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK, 0, 0));
}

void CButton::SetCheck(int check) {
    SendMessage(BM_SETCHECK, static_cast<WPARAM>(check), 0);
}

// The result is the earlier picture of either kind, so after SetIcon it is the icon's handle in an
// HBITMAP's type.
HBITMAP CButton::SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(
        SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}

HBITMAP CButton::GetBitmap() const {
    return reinterpret_cast<HBITMAP>(const_cast<CButton*>(this)->SendMessage(BM_GETIMAGE, IMAGE_BITMAP, 0));
}

HICON CButton::SetIcon(HICON icon) {
    return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
}

HICON CButton::GetIcon() const {
    return reinterpret_cast<HICON>(const_cast<CButton*>(this)->SendMessage(BM_GETIMAGE, IMAGE_ICON, 0));
}
