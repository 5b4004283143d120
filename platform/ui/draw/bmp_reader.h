#pragma once

// The reader of device-independent bitmap files (".bmp"). The pictures come
// from the flash store, where anyone with access may put a file: a truncated
// file, one whose header lies about its sizes or offsets, or one too large
// for the panel is refused, and nothing is allocated before the sizes have
// been checked against the bytes at hand and the limits below.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::ui {

struct DecodedBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, rows top to bottom
};

// Limits of a picture the panel will show: far above its 480 x 640 screen.
inline constexpr int kMaxBitmapSide = 8192;
inline constexpr std::int64_t kMaxBitmapPixels = 4 * 1024 * 1024;

// Uncompressed files of 1, 4, 8, 16, 24 and 32 bits per pixel (16 and 32
// also with colour masks), bottom-up or top-down. Anything else, and every
// inconsistent file, gives nothing.
std::optional<DecodedBitmap> DecodeBmp(const std::uint8_t* data, std::size_t size);

} // namespace platform::ui
