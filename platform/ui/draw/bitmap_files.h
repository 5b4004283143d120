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

// The resource picture of a number, or null (missing or not a bitmap).
HBITMAP LoadBitmapResource(UINT id);

// An icon of the resource library: its picture "<id>.bmp" of the same
// folder, reached through a handle of its own kind; DestroyIcon frees it.
HICON LoadIconResource(UINT id);
// The picture of an icon's handle, as BitmapImage.
QImage IconImage(HICON icon);

// The resource number a picture control's text names ("#134", or "134" as
// the templates write it); 0 for a text that names none.
UINT PictureIdOf(const CString& text);

} // namespace platform::ui

BOOL DestroyIcon(HICON icon);

namespace platform::ui {} // namespace platform::ui
