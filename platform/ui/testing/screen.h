#pragma once

// The screen as the user sees it, for tests on a display server (the test
// run starts one of the device's 480x640 size) and off screen alike.
#include "platform/ui/draw/gdi_types.h"

#include <QImage>

class QWidget;

#include <functional>

class CWnd;

namespace ui_testing {

// Grabs the whole screen (GrabScreen) until the picture satisfies `shows`,
// serving the GUI thread between grabs: a display server shows a window
// some time after it was mapped and painted. The last picture, shown or not.
QImage GrabScreenWhen(const std::function<bool(const QImage&)>& shows);

// Whether the screen's picture shows `window` at its place as the window
// draws itself: up, painted and covered by nothing. GUI thread only.
bool ScreenShows(const QImage& screen, CWnd& window);

// The picture's pixel value of a colour.
QRgb PixelOf(COLORREF colour);

// The outer widget of the message box that is shown, null while none is; and
// the middle of its first button on the screen. GUI thread only.
QWidget* ShownMessageBox();
POINT FirstButtonOf(const QWidget* box);

} // namespace ui_testing
