#include "platform/ui/testing/screen.h"

#include "platform/ui/render.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/wnd.h"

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
    return !own.isNull() && !place.IsRectEmpty() &&
           screen.copy(place.left, place.top, place.Width(), place.Height()) == own;
}

QRgb PixelOf(COLORREF colour) {
    return qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

} // namespace ui_testing
