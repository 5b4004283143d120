/*
 * Compares grabbed screen pictures with what windows draw themselves, and finds a message box and
 * its first button among Qt's widgets. GrabScreenWhen pumps the GUI thread between grabs, while
 * the other functions look once at the present state.
 */
#include "platform/ui/testing/screen.h"

#include "platform/ui/render.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/window_internal.h"
#include "platform/ui/wnd.h"

#include <QApplication>
#include <QPushButton>

#include <algorithm>

namespace ui_testing {

QImage GrabScreenWhen(const std::function<bool(const QImage&)>& shows) {
    QImage shot;
    PumpUntil([&] {
        shot = GrabScreen();
        return !shot.isNull() && shows(shot);
    });
    return shot;
}

bool ScreenShows(const QImage& screen, CWnd& window) {
    CRect place;
    window.GetWindowRect(&place);
    const QImage own = GrabWindow(window);
    // An exact comparison of pixels: a single differing one, from an overlapping window or an
    // unfinished paint, makes the answer false.
    return !own.isNull() && !place.IsRectEmpty() &&
           screen.copy(place.left, place.top, place.Width(), place.Height()) == own;
}

QRgb PixelOf(COLORREF colour) {
    return qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

QWidget* ShownMessageBox() {
    // Its buttons are the only ones on the screen of no window of the layer.
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* button = qobject_cast<QPushButton*>(widget);
        QWidget* frame = button == nullptr ? nullptr : button->parentWidget();
        // A button counts only when neither it nor its direct parent carries the layer's window
        // property; that parent is what is returned.
        if (frame != nullptr && button->isVisible() &&
            !button->property(platform::ui::detail::kHwndProperty).isValid() &&
            !frame->property(platform::ui::detail::kHwndProperty).isValid())
            return frame;
    }
    return nullptr;
}

POINT FirstButtonOf(const QWidget* box) {
    // The order of the children says nothing about their places, so the smallest x decides. A box
    // without buttons gives the point (0, 0).
    const QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
    const auto first =
        std::min_element(buttons.begin(), buttons.end(),
                         [](const QPushButton* a, const QPushButton* b) { return a->x() < b->x(); });
    if (first == buttons.end())
        return POINT{};
    const QPoint at = (*first)->mapToGlobal((*first)->rect().center());
    return POINT{at.x(), at.y()};
}

} // namespace ui_testing
