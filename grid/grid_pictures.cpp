/*
 * Finds compiled-in pictures by building a name such as "icon_1_32" and scanning the table for an
 * exact match; a name that is not there gives an empty span.
 */
#include "grid/grid_pictures.h"

#include <string>

namespace {

std::span<const std::uint8_t> Named(const std::string& name) {
    for (std::size_t i = 0; i < kGridPictureCount; ++i)
        if (name == kGridPictures[i].name)
            return {kGridPictures[i].data, kGridPictures[i].size};
    return {};
}

} // namespace

std::span<const std::uint8_t> GridBitmap(UINT id) {
    return Named("bitmap_" + std::to_string(id));
}

std::span<const std::uint8_t> GridIcon(UINT id, int side) {
    return Named("icon_" + std::to_string(id) + "_" + std::to_string(side));
}
