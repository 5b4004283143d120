#pragma once

// The objects behind the drawing handles, for the drawing code of this layer.
#include "platform/ui/draw/gdi_object.h"

#include <QImage>

#include <memory>

namespace platform::gdi {

enum class Kind { Pen, Brush, Font, Bitmap };

struct Object {
    Kind kind = Kind::Pen;
    int penStyle = PS_SOLID;
    int penWidth = 1;
    COLORREF colour = 0;
    bool nullBrush = false;
    LOGFONT font;
    QImage image; // Format_RGB32
};
using ObjectPtr = std::shared_ptr<Object>;

inline QRgb ToQRgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF FromQRgb(QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); }

// Registers an object under a new handle.
HGDIOBJ Add(ObjectPtr object);
// The object of a live handle, else null.
ObjectPtr Find(HGDIOBJ handle);
// Forgets a handle; stock objects stay.
bool Remove(HGDIOBJ handle);

// A bitmap object of the size, black; null when the size is empty or beyond
// the limits of a picture.
ObjectPtr NewBitmap(int width, int height);

} // namespace platform::gdi
