/*
 * Loads bitmap files into GDI bitmap objects and hands out copies of their pictures. A file is
 * read whole by ReadBounded, decoded by DecodeBmp and copied row by row into a new object, whose
 * handle is returned. Resource pictures and icons take the same path, with the file name made from
 * the shared folder and the number.
 */
#include "platform/ui/draw/bitmap_files.h"

#include "platform/os/host_path.h"
#include "platform/os/win_error.h"
#include "platform/ui/draw/bmp_reader.h"
#include "platform/ui/draw/gdi_store.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace platform::ui {

namespace {

std::mutex folderLock;
std::string resourceFolder;

std::string ResourceFolder() {
    std::lock_guard guard(folderLock);
    return resourceFolder;
}

std::optional<std::vector<std::uint8_t>> ReadBounded(const std::string& hostPath) {
    std::error_code error;
    const auto size = std::filesystem::file_size(hostPath, error);
    if (error) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaxBitmapFileBytes) {
        SetLastError(ERROR_INVALID_DATA);
        return std::nullopt;
    }
    std::ifstream in(hostPath, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        SetLastError(ERROR_READ_FAULT);
        return std::nullopt;
    }
    return bytes;
}

} // namespace

HBITMAP LoadBitmapFile(const std::string& hostPath) {
    const auto bytes = ReadBounded(hostPath);
    if (!bytes)
        return nullptr;
    const auto decoded = DecodeBmp(bytes->data(), bytes->size());
    auto object = decoded ? gdi::NewBitmap(decoded->width, decoded->height) : nullptr;
    // Covers both a file that does not decode and a bitmap object that could not be made.
    if (!object) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    for (int y = 0; y < decoded->height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(object->image.scanLine(y));
        // Decoded pixels have an empty top byte, which would mean transparent; 0x00102030 becomes
        // the opaque 0xFF102030.
        for (int x = 0; x < decoded->width; ++x)
            row[x] = 0xFF000000u | decoded->pixels[y * decoded->width + x];
    }
    return static_cast<HBITMAP>(gdi::Add(std::move(object)));
}

// The deep copy stays valid after the handle is deleted.
QImage BitmapImage(HBITMAP bitmap) {
    const auto object = gdi::Find(bitmap);
    return object && object->kind == gdi::Kind::Bitmap ? object->image.copy() : QImage();
}

void SetBitmapResourceFolder(const std::string& hostFolder) {
    std::lock_guard guard(folderLock);
    resourceFolder = hostFolder;
}

HBITMAP LoadBitmapResource(UINT id) {
    const std::string folder = ResourceFolder();
    if (folder.empty() || id == 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return LoadBitmapFile(folder + "/" + std::to_string(id) + ".bmp");
}

// An icon is a bitmap object under another handle type, which is why IconImage and DestroyIcon can
// simply cast it back.
HICON LoadIconResource(UINT id) {
    return reinterpret_cast<HICON>(LoadBitmapResource(id));
}

QImage IconImage(HICON icon) {
    return BitmapImage(reinterpret_cast<HBITMAP>(icon));
}

UINT PictureIdOf(const CString& text) {
    std::u16string digits = text.Utf16();
    if (!digits.empty() && digits.front() == u'#')
        digits.erase(0, 1);
    // Five digits at most keep the sum below from overflowing; the final test then cuts the range
    // to 16 bits. "#134" gives 134, "70000" gives 0.
    if (digits.empty() || digits.size() > 5)
        return 0;
    UINT id = 0;
    for (const char16_t digit : digits) {
        if (digit < u'0' || digit > u'9')
            return 0;
        id = id * 10 + static_cast<UINT>(digit - u'0');
    }
    return id <= 0xFFFF ? id : 0;
}

} // namespace platform::ui

HBITMAP SHLoadDIBitmap(LPCTSTR devicePath) {
    const auto hostPath = platform::HostPath::Resolve(CString(devicePath).ToUtf8());
    return hostPath ? platform::ui::LoadBitmapFile(*hostPath) : nullptr;
}

BOOL CBitmap::LoadBitmap(UINT id) {
    const HBITMAP loaded = platform::ui::LoadBitmapResource(id);
    return loaded ? Attach(loaded) : FALSE;
}

BOOL DestroyIcon(HICON icon) {
    return DeleteObject(reinterpret_cast<HGDIOBJ>(icon));
}
