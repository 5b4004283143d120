/*
 * Keeps pictures of one size as colour and transparency arrays and plots them onto a device
 * context. Create sets the cell size and the mask switch that Add works with, so Add refuses until
 * it has run. Add decides transparency once, while cutting the strip; Draw and GetPixel only read
 * the stored flags. Pixels lie row by row at y * cx_ + x.
 */
#include "platform/ui/draw/image_list.h"

#include "platform/ui/draw/record_line.h"
#include "platform/ui/draw/gdi_store.h"

namespace {
constexpr int kMaxImageSide = 256;
} // namespace

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int) {
    if (cx <= 0 || cy <= 0 || cx > kMaxImageSide || cy > kMaxImageSide) return FALSE;
    // Runs after the size check, so a refused Create leaves an existing list as it was.
    DeleteImageList();
    created_ = true;
    masked_ = flags & ILC_MASK;
    cx_ = cx;
    cy_ = cy;
    // A count outside 1 to 1024 only skips the reservation; the list still grows as images are
    // added.
    if (initial > 0 && initial <= 1024) images_.reserve(static_cast<std::size_t>(initial));
    return TRUE;
}

BOOL CImageList::DeleteImageList() {
    if (!created_) return FALSE;
    created_ = false;
    images_.clear();
    return TRUE;
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask) {
    const auto object = bitmap ? platform::gdi::Find(bitmap->m_hObject) : nullptr;
    // The created_ test also guards the division below, because cx_ is 0 until the first Create.
    if (!created_ || !object || object->kind != platform::gdi::Kind::Bitmap) return -1;
    const QImage& strip = object->image;
    // Whole images only: a strip 50 wide with cx_ 16 gives 3, and its last 2 columns are dropped.
    const int count = strip.width() / cx_;
    if (count == 0) return -1;
    const int first = GetImageCount();
    for (int i = 0; i < count; ++i) {
        Image image;
        image.pixels.assign(static_cast<std::size_t>(cx_ * cy_), 0);
        image.transparent.assign(image.pixels.size(), false);
        // Rows below a shorter strip keep colour 0 and stay opaque.
        for (int y = 0; y < cy_ && y < strip.height(); ++y) {
            for (int x = 0; x < cx_; ++x) {
                const COLORREF colour = platform::gdi::FromQRgb(strip.pixel(i * cx_ + x, y));
                const std::size_t at = static_cast<std::size_t>(y * cx_ + x);
                image.pixels[at] = colour;
                image.transparent[at] = masked_ && mask != CLR_NONE && colour == mask;
            }
        }
        images_.push_back(std::move(image));
    }
    return first;
}

BOOL CImageList::GetImageInfo(int image, IMAGEINFO* info) const {
    if (!info || image < 0 || image >= GetImageCount()) return FALSE;
    *info = IMAGEINFO{};
    // Image 2 of width 16 spans 32 to 48.
    info->rcImage = CRect(image * cx_, 0, (image + 1) * cx_, cy_);
    return TRUE;
}

BOOL CImageList::GetPixel(int image, int x, int y, COLORREF& colour) const {
    if (image < 0 || image >= GetImageCount() || x < 0 || x >= cx_ || y < 0 || y >= cy_) return FALSE;
    const Image& picture = images_[static_cast<std::size_t>(image)];
    const std::size_t index = static_cast<std::size_t>(y * cx_ + x);
    colour = picture.pixels[index];
    // A transparent pixel still hands out its colour with the FALSE; an index or position outside
    // leaves the argument untouched.
    return picture.transparent[index] ? FALSE : TRUE;
}

BOOL CImageList::Draw(CDC* dc, int image, POINT at, UINT style) {
    if (!dc || image < 0 || image >= GetImageCount()) return FALSE;
    dc->Record(
        [&] { return platform::gdi::Line("ImageList.Draw %d at %d,%d style %u", image, at.x, at.y, style); });
    const Image& picture = images_[static_cast<std::size_t>(image)];
    for (int y = 0; y < cy_; ++y) {
        for (int x = 0; x < cx_; ++x) {
            const std::size_t index = static_cast<std::size_t>(y * cx_ + x);
            if (!picture.transparent[index]) dc->Plot(at.x + x, at.y + y, picture.pixels[index]);
        }
    }
    return TRUE;
}
