// The bitmap file reader: the formats the panel's pictures come in, and
// files that are cut short, lie about their sizes or are too large.
#include "platform/os/host_path.h"
#include "platform/os/win_error.h"
#include "platform/ui/draw/bitmap_files.h"
#include "platform/ui/draw/bmp_reader.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

using platform::ui::DecodeBmp;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Stores the low 16 bits, low byte first, as bitmap files have them. The buffer must already reach
// past `at + 1`, for nothing is grown or checked here.
void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Low byte first as well: 0x00112233 is stored as 33 22 11 00.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A file laid out honestly: file header, info header, masks or palette
// (blue, green, red, 0), then the rows as given.
struct Layout {
    std::int32_t width = 0;
    // Positive for rows stored bottom-up, negative for rows stored top-down.
    std::int32_t height = 0;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> extra; // palette entries (0xRRGGBB) or three masks
    // Copied unchanged, so each row must already be padded to a multiple of four bytes.
    Bytes rows;
};

// Writes the fields from the layout without judging them, so a test can also build a file that
// contradicts itself. The pixels start right after the headers and the extra entries: TwoByTwo has
// none, so its rows begin at 54 and the file is 54 + 16 = 70 bytes long.
Bytes Build(const Layout& s) {
    const std::size_t header = 14 + 40 + 4 * s.extra.size();
    Bytes b(header, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(header + s.rows.size()));
    Put32(b, 10, static_cast<std::uint32_t>(header));
    // The info header starts at 14 and opens with its own size, 40; the fields up to 53 belong to
    // it.
    Put32(b, 14, 40);
    // The cast keeps the bits of a negative number, so a height of -1 is stored as FF FF FF FF.
    Put32(b, 18, static_cast<std::uint32_t>(s.width));
    Put32(b, 22, static_cast<std::uint32_t>(s.height));
    Put16(b, 26, 1);
    Put16(b, 28, s.bitCount);
    Put32(b, 30, s.compression);
    // Only a palette has its colours counted here. Masks stand at the same place, offset 54, but
    // the count stays zero for them.
    if (s.bitCount <= 8) Put32(b, 46, static_cast<std::uint32_t>(s.extra.size()));
    for (std::size_t i = 0; i < s.extra.size(); ++i) {
        // 0x00RRGGBB little-endian: blue, green, red, 0, as palettes are stored.
        Put32(b, 54 + 4 * i, s.extra[i]);
    }
    b.insert(b.end(), s.rows.begin(), s.rows.end());
    return b;
}

// 2 x 2, 24 bits, bottom-up: bottom row blue, red; top row green, white.
Layout TwoByTwo() {
    // Two pixels of three bytes make 6, so two zero bytes pad each row to 8.
    return {2, 2, 24, 0, {}, {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0}};
}

// A refused file becomes an empty list, which lets the tests compare failures and pixels in the
// same way.
std::vector<std::uint32_t> Decode(const Bytes& b) {
    const auto decoded = DecodeBmp(b.data(), b.size());
    return decoded ? decoded->pixels : std::vector<std::uint32_t>{};
}

} // namespace

TEST(BmpReader, ReadsTheFormatsOfThePictures) {
    struct Case {
        const char* name;
        Layout layout;
        std::vector<std::uint32_t> expected; // top row first
    };
    // Packed pixels are read from the high bits down: at 4 bits, 0x21 0x10 gives the indices 2, 1,
    // 1, and the last nibble lies beyond the width. At 1 bit, 0xA0 is 10100000 and the ninth pixel
    // is the top bit of 0x80. The 16-bit value 00 7C is 0x7C00, a full red of five bits, which
    // must widen to 0xFF and not stop at 0xF8.
    const std::vector<Case> cases = {
        {"24 bits bottom-up", TwoByTwo(), {0x00FF00, 0xFFFFFF, 0x0000FF, 0xFF0000}},
        {"24 bits top-down", {2, -1, 24, 0, {}, {0xFF, 0, 0, 0, 0, 0xFF, 0, 0}}, {0x0000FF, 0xFF0000}},
        {"8 bits", {3, 1, 8, 0, {0x123456, 0xABCDEF}, {1, 0, 1, 0}}, {0xABCDEF, 0x123456, 0xABCDEF}},
        {"4 bits", {3, 1, 4, 0, {0, 0x00FF00, 0xFF0000}, {0x21, 0x10, 0, 0}}, {0xFF0000, 0x00FF00, 0x00FF00}},
        {"1 bit", {9, 1, 1, 0, {0x000000, 0xFFFFFF}, {0xA0, 0x80, 0, 0}},
         {0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0, 0, 0, 0xFFFFFF}},
        {"16 bits 5-5-5", {1, 1, 16, 0, {}, {0x00, 0x7C, 0, 0}}, {0xFF0000}},
        {"16 bits 5-6-5 masks", {1, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, {0xE0, 0x07, 0, 0}}, {0x00FF00}},
        {"32 bits", {1, 1, 32, 0, {}, {0x33, 0x22, 0x11, 0x00}}, {0x112233}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Decode(Build(c.layout)), c.expected) << c.name;
    }
}

TEST(BmpReader, EveryTruncationOfAFileFails) {
    const Bytes whole = Build(TwoByTwo());
    // The whole file must decode first, or the failures below would prove nothing about the cut.
    ASSERT_FALSE(Decode(whole).empty());
    // Covers the empty file, cuts inside both headers, and cuts inside the rows, up to 69 of the
    // 70 bytes.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        EXPECT_FALSE(DecodeBmp(whole.data(), size).has_value()) << "cut at " << size;
    }
}

TEST(BmpReader, FilesThatLieOrAreTooLargeFail) {
    struct Case {
        const char* name;
        void (*edit)(Bytes&);
    };
    // Each edit breaks one thing in a file that is otherwise valid, by its offset: 10 the pixel
    // start, 14 the info header's size, 18 the width, 22 the height, 26 the planes, 28 the depth,
    // 30 the compression. The height 0x80000000 has no positive counterpart in 32 bits, so it
    // cannot simply be negated. 8192 x 8192 comes to 67108864 pixels.
    const Case cases[] = {
        {"not a bitmap", [](Bytes& b) { b[0] = 'P'; }},
        {"pixel offset past the end", [](Bytes& b) { Put32(b, 10, 0xFFFFFFF0u); }},
        {"huge width, tiny file", [](Bytes& b) { Put32(b, 18, 8000); }},
        {"huge height, tiny file", [](Bytes& b) { Put32(b, 22, 0x7FFFFFFF); }},
        {"most negative height", [](Bytes& b) { Put32(b, 22, 0x80000000u); }},
        {"too many pixels though each side is allowed", [](Bytes& b) { Put32(b, 18, 8192), Put32(b, 22, 8192); }},
        {"zero width", [](Bytes& b) { Put32(b, 18, 0); }},
        {"two planes", [](Bytes& b) { Put16(b, 26, 2); }},
        {"run-length compressed", [](Bytes& b) { Put32(b, 30, 1); }},
        {"unknown depth", [](Bytes& b) { Put16(b, 28, 7); }},
        {"header larger than the file", [](Bytes& b) { Put32(b, 14, 0x10000); }},
    };
    for (const auto& c : cases) {
        // Built anew for every case, so that one edit does not carry over into the next.
        Bytes b = Build(TwoByTwo());
        c.edit(b);
        EXPECT_FALSE(DecodeBmp(b.data(), b.size()).has_value()) << c.name;
    }
    // A palette index beyond the colours the file gives, and more colours
    // than the depth allows.
    EXPECT_TRUE(Decode(Build({1, 1, 8, 0, {0x111111}, {1, 0, 0, 0}})).empty());
    // One bit tells two colours apart, and this palette claims three.
    EXPECT_TRUE(Decode(Build({1, 1, 1, 0, {0, 0, 0}, {0, 0, 0, 0}})).empty());
    // Masks of nothing.
    EXPECT_TRUE(Decode(Build({1, 1, 32, 3, {0, 0xFF00, 0xFF}, {0, 0, 0, 0}})).empty());
}

// Gives each test a device root of its own in the temporary folder, with the flash store's folder
// inside, and points the host path mapping at it.
class BitmapFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's files.
        root_ = std::filesystem::temp_directory_path() /
                ("qxctoc_bmp_" + std::to_string(::getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root_ / "NAND_Flash" / "qxctoc");
        platform::HostPath::SetRootForTesting(root_.string());
    }
    void TearDown() override {
        // Both settings outlive the fixture's object, so they are reset here; a later test would
        // otherwise look in a deleted folder.
        platform::HostPath::SetRootForTesting("");
        platform::ui::SetBitmapResourceFolder("");
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path Write(const std::string& name, const Bytes& bytes) {
        const auto path = root_ / "NAND_Flash" / "qxctoc" / name;
        // The stream is a temporary: it is closed at the end of this statement, so the file is
        // written out before its path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::filesystem::path root_;
};

TEST_F(BitmapFileTest, LoadsAFlashStorePictureByItsDevicePath) {
    Write("pic.bmp", Build(TwoByTwo()));
    CBitmap bitmap;
    // The path spells the folder in capitals while it was created in lower case, so the load
    // succeeds only if the mapping ignores case.
    ASSERT_TRUE(bitmap.Attach(SHLoadDIBitmap(u"\\NAND_Flash\\QXCTOC\\pic.bmp")));
    BITMAP info;
    ASSERT_EQ(bitmap.GetBitmap(&info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmHeight, 2);
    const QImage image = platform::ui::BitmapImage(bitmap);
    ASSERT_EQ(image.size(), QSize(2, 2));
    // The mask drops the top byte, which holds no colour.
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0x00FF00u); // the top row comes first
    EXPECT_EQ(image.pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
    bitmap.DeleteObject();
    EXPECT_TRUE(platform::ui::BitmapImage(bitmap).isNull());
}

TEST_F(BitmapFileTest, MissingBrokenAndOversizedFilesFailWithTheLastError) {
    EXPECT_EQ(SHLoadDIBitmap(u"\\NAND_Flash\\qxctoc\\none.bmp"), nullptr);
    EXPECT_EQ(platform::GetLastError(), platform::ERROR_FILE_NOT_FOUND);

    Bytes broken = Build(TwoByTwo());
    // The byte taken away is only padding of the last row, and the file must still be refused.
    broken.resize(broken.size() - 1);
    Write("broken.bmp", broken);
    EXPECT_EQ(SHLoadDIBitmap(u"\\NAND_Flash\\qxctoc\\broken.bmp"), nullptr);
    EXPECT_EQ(platform::GetLastError(), platform::ERROR_INVALID_DATA);

    // Refused by its size before anything is read (a sparse file costs nothing).
    const auto huge = Write("huge.bmp", Build(TwoByTwo()));
    // The start of the file stays a valid bitmap and only zeros are added, so its size, one byte
    // over the limit, is the one reason left to refuse it.
    std::filesystem::resize_file(huge, platform::ui::kMaxBitmapFileBytes + 1);
    EXPECT_EQ(SHLoadDIBitmap(u"\\NAND_Flash\\qxctoc\\huge.bmp"), nullptr);
    EXPECT_EQ(platform::GetLastError(), platform::ERROR_INVALID_DATA);
}

TEST_F(BitmapFileTest, ResourcePicturesLoadByNumberFromTheirFolder) {
    CBitmap bitmap;
    EXPECT_FALSE(bitmap.LoadBitmap(225)); // no folder set
    Write("225.bmp", Build(TwoByTwo()));
    platform::ui::SetBitmapResourceFolder((root_ / "NAND_Flash" / "qxctoc").string());
    EXPECT_TRUE(bitmap.LoadBitmap(225));
    // The folder is set now, but it holds no 226.bmp.
    EXPECT_FALSE(CBitmap().LoadBitmap(226));
}
