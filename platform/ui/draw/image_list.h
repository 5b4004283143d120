#pragma once

// A list of equal-sized small pictures cut from one bitmap, drawn with the
// pixels of a mask colour left out (the grid's cell icons).
#include "platform/ui/draw/dc.h"

#include <vector>

struct IMAGEINFO {
    HBITMAP hbmImage = nullptr;
    HBITMAP hbmMask = nullptr;
    int Unused1 = 0;
    int Unused2 = 0;
    RECT rcImage; // the image's place in the list's strip
};

inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR = 0x0000;
inline constexpr UINT ILC_COLOR24 = 0x0018;
inline constexpr UINT ILC_COLOR32 = 0x0020;
inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;

class CImageList {
public:
    CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // Images of cx x cy pixels; with ILC_MASK, Add's mask colour is
    // transparent. The initial count and growth only reserve room.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    BOOL DeleteImageList();
    BOOL IsCreated() const { return created_; }
    // Cuts the bitmap into images of the list's width, left to right; the
    // index of the first, or -1.
    int Add(CBitmap* bitmap, COLORREF mask);
    int GetImageCount() const { return static_cast<int>(images_.size()); }
    BOOL GetImageInfo(int image, IMAGEINFO* info) const;
    BOOL Draw(CDC* dc, int image, POINT at, UINT style);
    // The images' size, and one pixel of an image: FALSE where it is
    // transparent or outside (the list view builds its pictures from them).
    CSize GetImageSize() const { return CSize(cx_, cy_); }
    BOOL GetPixel(int image, int x, int y, COLORREF& colour) const;

private:
    struct Image {
        std::vector<COLORREF> pixels;
        std::vector<bool> transparent;
    };
    bool created_ = false;
    bool masked_ = false;
    int cx_ = 0;
    int cy_ = 0;
    std::vector<Image> images_;
};
