/*
 * Decodes an uncompressed BMP held in memory into 0x00RRGGBB pixels, top row first. DecodeBmp
 * reads the header, checks format and size, fetches the palette or the colour masks, and only then
 * converts the rows. Every step returns nullopt on bad input, so a caller gets a whole picture or
 * none. Reads go through ByteView, whose Has must have covered a range before its bytes are
 * fetched.
 */
#include "platform/ui/draw/bmp_reader.h"

#include <array>

namespace platform::ui {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

// Little-endian reads that refuse to pass the end of the bytes.
class ByteView {
public:
    ByteView(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // Subtracting instead of adding offset and count avoids an overflow. With 100 bytes and offset
    // 90, a count of 10 passes and 11 fails.
    bool Has(std::uint64_t offset, std::uint64_t count) const {
        return offset <= size_ && count <= size_ - offset;
    }
    // This and the other reads do not check the range themselves.
    std::uint32_t U16(std::size_t at) const { return data_[at] | (data_[at + 1] << 8); }
    std::uint32_t U32(std::size_t at) const {
        return static_cast<std::uint32_t>(data_[at]) | (static_cast<std::uint32_t>(data_[at + 1]) << 8) |
               (static_cast<std::uint32_t>(data_[at + 2]) << 16) | (static_cast<std::uint32_t>(data_[at + 3]) << 24);
    }
    std::uint8_t At(std::size_t at) const { return data_[at]; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// One colour channel given by a bit mask, scaled to eight bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    // The shift is the number of zero bits below the mask: 0x07E0 gives shift 5 and max 63. A zero
    // mask is refused first, since the search for its lowest bit would not end.
    static std::optional<Channel> From(std::uint32_t mask) {
        if (mask == 0) return std::nullopt;
        Channel c{mask, 0, 0};
        while (((mask >> c.shift) & 1u) == 0) ++c.shift;
        c.max = mask >> c.shift;
        return c;
    }
    std::uint32_t Value(std::uint32_t pixel) const {
        // Adding half of max rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132. The product
        // needs 64 bits because a mask may be up to 32 bits wide.
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>((pixel & mask) >> shift) * 255 + max / 2) / max);
    }
};

struct Header {
    std::int64_t width = 0;
    std::int64_t height = 0; // negative: rows stored top-down
    std::uint32_t bitCount = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t colorsUsed = 0;
    std::uint32_t headerSize = 0;
};

std::optional<Header> ReadHeader(const ByteView& bytes) {
    // The 18 bytes reach through the header size field and so also cover the pixel offset at byte
    // 10, which DecodeBmp reads without a check of its own.
    if (!bytes.Has(0, kFileHeaderSize + 4) || bytes.At(0) != 'B' || bytes.At(1) != 'M') return std::nullopt;
    Header h;
    h.headerSize = bytes.U32(kFileHeaderSize);
    // This short header has unsigned 16-bit sides and no compression field, so its rows are always
    // bottom-up and compression keeps its default.
    if (h.headerSize == kCoreHeaderSize) {
        if (!bytes.Has(kFileHeaderSize, kCoreHeaderSize)) return std::nullopt;
        h.width = bytes.U16(kFileHeaderSize + 4);
        h.height = bytes.U16(kFileHeaderSize + 6);
        if (bytes.U16(kFileHeaderSize + 8) != 1) return std::nullopt;
        h.bitCount = bytes.U16(kFileHeaderSize + 10);
        return h;
    }
    // Longer headers are accepted too, as they begin with the same 40 bytes.
    if (h.headerSize < kInfoHeaderSize || !bytes.Has(kFileHeaderSize, h.headerSize)) return std::nullopt;
    // The cast restores the sign, which for the height tells the row order.
    h.width = static_cast<std::int32_t>(bytes.U32(kFileHeaderSize + 4));
    h.height = static_cast<std::int32_t>(bytes.U32(kFileHeaderSize + 8));
    if (bytes.U16(kFileHeaderSize + 12) != 1) return std::nullopt;
    h.bitCount = bytes.U16(kFileHeaderSize + 14);
    h.compression = bytes.U32(kFileHeaderSize + 16);
    h.colorsUsed = bytes.U32(kFileHeaderSize + 32);
    return h;
}

// The palette of a file of up to 8 bits per pixel.
std::optional<std::vector<std::uint32_t>> ReadPalette(const ByteView& bytes, const Header& h) {
    const std::uint32_t capacity = 1u << h.bitCount;
    // Zero stands for a full palette, 16 colours at 4 bits. A larger count than the pixels can
    // address is refused.
    const std::uint32_t count = h.colorsUsed == 0 ? capacity : h.colorsUsed;
    if (count > capacity) return std::nullopt;
    // The short header has three-byte entries; the others add a fourth byte, which is skipped.
    const std::size_t entrySize = h.headerSize == kCoreHeaderSize ? 3 : 4;
    const std::size_t start = kFileHeaderSize + h.headerSize;
    if (!bytes.Has(start, std::uint64_t{count} * entrySize)) return std::nullopt;
    std::vector<std::uint32_t> palette(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = start + i * entrySize; // blue, green, red
        palette[i] = (static_cast<std::uint32_t>(bytes.At(at + 2)) << 16) | (bytes.At(at + 1) << 8) | bytes.At(at);
    }
    return palette;
}

// The red, green and blue masks of a 16 or 32 bit file.
std::optional<std::array<Channel, 3>> ReadMasks(const ByteView& bytes, const Header& h) {
    std::array<std::uint32_t, 3> masks{};
    if (h.compression == kBiRgb) {
        // Without masks in the file, 16-bit pixels hold five bits per colour and 32-bit ones
        // eight.
        masks = h.bitCount == 16 ? std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                                 : std::array<std::uint32_t, 3>{0xFF0000, 0x00FF00, 0x0000FF};
    } else {
        // The masks follow a plain info header and are part of the larger ones.
        const std::size_t at = kFileHeaderSize + kInfoHeaderSize;
        if (!bytes.Has(at, 12)) return std::nullopt;
        masks = {bytes.U32(at), bytes.U32(at + 4), bytes.U32(at + 8)};
    }
    std::array<Channel, 3> channels;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto channel = Channel::From(masks[i]);
        if (!channel) return std::nullopt;
        channels[i] = *channel;
    }
    return channels;
}

// Run-length and other compressed forms are refused here, so the row loop can rely on a fixed
// stride.
bool ValidFormat(const Header& h) {
    switch (h.bitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
        return h.compression == kBiRgb;
    case 16:
    case 32:
        return h.compression == kBiRgb || (h.compression == kBiBitfields && h.headerSize != kCoreHeaderSize);
    default:
        return false;
    }
}

} // namespace

std::optional<DecodedBitmap> DecodeBmp(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr) return std::nullopt;
    const ByteView bytes(data, size);
    const auto header = ReadHeader(bytes);
    if (!header || !ValidFormat(*header)) return std::nullopt;
    const Header& h = *header;
    // In 64 bits even a height of -2147483648 can be negated.
    const std::int64_t height = h.height < 0 ? -h.height : h.height;
    // The sides are limited before they are multiplied, and the product bounds the memory
    // allocated below.
    if (h.width <= 0 || height <= 0 || h.width > kMaxBitmapSide || height > kMaxBitmapSide ||
        h.width * height > kMaxBitmapPixels) {
        return std::nullopt;
    }

    std::vector<std::uint32_t> palette;
    std::array<Channel, 3> channels{};
    if (h.bitCount <= 8) {
        auto read = ReadPalette(bytes, h);
        if (!read) return std::nullopt;
        palette = std::move(*read);
    } else if (h.bitCount != 24) {
        const auto masks = ReadMasks(bytes, h);
        if (!masks) return std::nullopt;
        channels = *masks;
    }

    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
    // so 16 bytes.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(h.width) * h.bitCount + 31) / 32) * 4;
    const std::uint32_t offset = bytes.U32(10);
    // This one check covers every pixel read in the loops below.
    if (!bytes.Has(offset, stride * static_cast<std::uint64_t>(height))) return std::nullopt;

    DecodedBitmap out;
    out.width = static_cast<int>(h.width);
    out.height = static_cast<int>(height);
    out.pixels.resize(static_cast<std::size_t>(h.width * height));
    for (std::int64_t row = 0; row < height; ++row) {
        const std::size_t line = offset + static_cast<std::size_t>(stride * row);
        // Bottom-up files store the last row first: with height 10, stored row 0 goes to row 9.
        const std::int64_t target = h.height < 0 ? row : height - 1 - row;
        std::uint32_t* dest = &out.pixels[static_cast<std::size_t>(target * h.width)];
        for (std::int64_t x = 0; x < h.width; ++x) {
            std::uint32_t colour = 0;
            if (h.bitCount <= 8) {
                const std::uint64_t bit = static_cast<std::uint64_t>(x) * h.bitCount;
                // The leftmost pixel sits in the highest bits. At 4 bits, x 0 gives shift 4 and x
                // 1 gives shift 0.
                const std::uint32_t shift = 8 - h.bitCount - static_cast<std::uint32_t>(bit % 8);
                const std::uint32_t index = (bytes.At(line + bit / 8) >> shift) & ((1u << h.bitCount) - 1);
                // A palette may be shorter than the index range, so a pixel can point past its
                // end; the whole file is then refused.
                if (index >= palette.size()) return std::nullopt;
                colour = palette[index];
            } else if (h.bitCount == 24) {
                const std::size_t at = line + static_cast<std::size_t>(x) * 3;
                colour = (static_cast<std::uint32_t>(bytes.At(at + 2)) << 16) | (bytes.At(at + 1) << 8) | bytes.At(at);
            } else {
                const std::size_t at = line + static_cast<std::size_t>(x) * (h.bitCount / 8);
                const std::uint32_t raw = h.bitCount == 16 ? bytes.U16(at) : bytes.U32(at);
                // Each channel is widened to eight bits before packing, whatever the width of its
                // mask.
                colour = (channels[0].Value(raw) << 16) | (channels[1].Value(raw) << 8) | channels[2].Value(raw);
            }
            dest[x] = colour;
        }
    }
    return out;
}

} // namespace platform::ui
