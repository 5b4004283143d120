/*
 * Saves pictures as PNG through Qt and compares two pictures by colour; the context overload goes
 * through the image overload and so shares its null check.
 */
#include "platform/ui/draw/render_png.h"

#include "platform/ui/draw/dc.h"

#include <QImage>
#include <QString>

bool RenderToPng(const QImage& image, const std::string& path) {
    return !image.isNull() && image.save(QString::fromStdString(path), "PNG");
}

bool RenderToPng(CDC& dc, const std::string& path) {
    const QImage* surface = dc.Surface();
    return surface != nullptr && RenderToPng(*surface, path);
}

namespace platform::ui {

bool ImagesEqual(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    // One 32-bit format lets the rows be read as QRgb whatever the sources use.
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            // The mask drops the top byte, so 0xFF102030 equals 0x00102030.
            if ((l[x] & 0xFFFFFFu) != (r[x] & 0xFFFFFFu)) return false;
        }
    }
    return true;
}

} // namespace platform::ui
