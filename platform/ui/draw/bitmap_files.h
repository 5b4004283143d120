#pragma once

// Bitmaps from files: the pictures of the flash store by their device path,
// and the resource library's pictures by number (files named "<id>.bmp" in
// the library's folder). Files larger than any picture the panel shows are
// refused before they are read.
#include "platform/ui/draw/gdi_object.h"

#include <cstdint>
#include <string>

class QImage;

// The picture of a device path ("\NAND_Flash\qxctoc\..."), or null with the
// last error set (file missing, unreadable or not a bitmap it can show).
HBITMAP SHLoadDIBitmap(LPCTSTR devicePath);

namespace platform::ui {

inline constexpr std::uintmax_t kMaxBitmapFileBytes = 64u * 1024 * 1024;

// The picture in a host file, or null with the last error set.
HBITMAP LoadBitmapFile(const std::string& hostPath);

// A copy of a bitmap's picture, for controls that show one (picture
// statics); a null image for a handle that is not a live bitmap.
QImage BitmapImage(HBITMAP bitmap);

// Where CBitmap::LoadBitmap finds the resource pictures; empty: nowhere.
void SetBitmapResourceFolder(const std::string& hostFolder);

} // namespace platform::ui
