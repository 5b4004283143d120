#include "platform/ui/controls.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/input_bridge.h"
#include "platform/ui/qt_text.h"

#include <QLabel>

using namespace platform::ui;

QWidget* CStatic::MakeWidget(QWidget* parent) {
    auto* label = new QLabel(parent);
    const DWORD style = GetStyle();
    Qt::Alignment alignment = Qt::AlignTop | Qt::AlignLeft;
    if ((style & 0x3) == SS_CENTER)
        alignment = Qt::AlignTop | Qt::AlignHCenter;
    else if ((style & 0x3) == SS_RIGHT)
        alignment = Qt::AlignTop | Qt::AlignRight;
    if ((style & SS_CENTERIMAGE) != 0)
        alignment = (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    label->setAlignment(alignment);
    label->setWordWrap((style & SS_TYPEMASK) != SS_LEFTNOWORDWRAP);
    if ((style & SS_SUNKEN) != 0)
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

LRESULT CStatic::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT: {
        CWnd::DefWindowProc(message, wParam, lParam);
        const QString text =
            ToQString(reinterpret_cast<LPCTSTR>(lParam)).replace(QLatin1Char('&'), QString());
        RunOnGui([&] { static_cast<QLabel*>(Widget())->setText(text); });
        return TRUE;
    }
    case WM_LBUTTONUP:
        // A notifying static reports a tap as a command with code 0.
        if ((GetStyle() & SS_NOTIFY) != 0)
            NotifyParent(STN_CLICKED);
        return 0;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
