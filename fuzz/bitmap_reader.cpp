// Arbitrary bytes as a bitmap file: the reader refuses or decodes them, and
// what it decodes is exactly as large as it says.
#include "platform/ui/draw/bmp_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto decoded = platform::ui::DecodeBmp(data, size);
    if (!decoded)
        return 0;
    const auto pixels = static_cast<std::int64_t>(decoded->width) * decoded->height;
    if (decoded->width <= 0 || decoded->height <= 0 || pixels > platform::ui::kMaxBitmapPixels ||
        decoded->pixels.size() != static_cast<std::size_t>(pixels)) {
        std::abort();
    }
    for (const std::uint32_t pixel : decoded->pixels) {
        if (pixel > 0xFFFFFFu)
            std::abort();
    }
    return 0;
}
