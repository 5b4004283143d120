#pragma once

// The module's pictures, compiled in from grid/pictures: bitmap 1 (the
// toolbox's) and the two images of icon 1, as .bmp bytes.
#include "platform/os/wintypes.h"

#include <cstddef>
#include <cstdint>
#include <span>

struct GridPictureEntry {
    const char* name; // "bitmap_1", "icon_1_32", "icon_1_16"
    const std::uint8_t* data;
    std::size_t size;
};
extern const GridPictureEntry kGridPictures[];
extern const std::size_t kGridPictureCount;

// The bytes of bitmap `id`; empty when the module has none.
std::span<const std::uint8_t> GridBitmap(UINT id);
// The bytes of the image of icon `id` whose side is `side` pixels; empty
// when there is none of that size.
std::span<const std::uint8_t> GridIcon(UINT id, int side);
