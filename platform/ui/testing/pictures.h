#pragma once

// Resource pictures made by a test: for as long as the object lives, a
// fresh folder is where the layer finds the resource library's pictures by
// number (CBitmap::LoadBitmap, picture statics named "#id").
#include "platform/os/wintypes.h"

#include <QImage>

#include <filesystem>

namespace ui_testing {

class ResourcePictures {
public:
    ResourcePictures();
    ~ResourcePictures();
    ResourcePictures(const ResourcePictures&) = delete;
    ResourcePictures& operator=(const ResourcePictures&) = delete;

    // Stores the picture as the bitmap file "<id>.bmp"; false when it cannot.
    bool Add(UINT id, const QImage& picture);
    // A picture of the size in blocks of the colours (0xRRGGBB), left to
    // right and top to bottom, `columns` blocks a row: easy to tell apart.
    static QImage Blocks(int width, int height, int columns, std::initializer_list<QRgb> colours);

private:
    std::filesystem::path m_folder;
};

} // namespace ui_testing
