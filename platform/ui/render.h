#pragma once

// Pictures of what the screen shows, for tests and service: a window with
// its frame and children, or the whole 480x640 screen. None (a null image)
// while the GUI thread paints a window: Qt cannot draw inside a paint.
#include "platform/ui/draw/render_png.h"

#include <string>

class CWnd;
class QImage;

QImage GrabWindow(CWnd& window);
QImage GrabScreen();
bool RenderToPng(CWnd& window, const std::string& path);
bool RenderScreenToPng(const std::string& path);
