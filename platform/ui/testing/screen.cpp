#include "platform/ui/testing/screen.h"

#include "platform/ui/render.h"
#include "platform/ui/testing/pump.h"

namespace ui_testing {

QImage GrabScreenWhen(const std::function<bool(const QImage&)>& shows) {
    QImage shot;
    PumpUntil([&] {
        shot = GrabScreen();
        return !shot.isNull() && shows(shot);
    });
    return shot;
}

QRgb PixelOf(COLORREF colour) {
    return qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

} // namespace ui_testing
