#pragma once

// The screen's fonts: every face the panel names is drawn with the metric
// compatible Liberation faces of the system (Arial and the dialog faces with
// Liberation Sans, Courier with Liberation Mono), sized in pixels at 96 dpi
// and never antialiased, so that pictures of the screen are the same on
// every machine.
#include "platform/ui/draw/gdi_object.h"

#include <QFont>

namespace platform::ui {

// Registers the font files with Qt; once, after the application object
// exists. FALSE when the files are missing.
BOOL EnsureUiFonts();

// The Qt font a LOGFONT describes; escapement is left to the drawing.
QFont QFontFromLogFont(const LOGFONT& font);

// The controls' font: the stock DEFAULT_GUI_FONT, Arial of 8 points.
QFont DefaultGuiQFont();

} // namespace platform::ui
