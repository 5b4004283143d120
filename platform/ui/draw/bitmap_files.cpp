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
    if (!bytes) return nullptr;
    const auto decoded = DecodeBmp(bytes->data(), bytes->size());
    auto object = decoded ? gdi::NewBitmap(decoded->width, decoded->height) : nullptr;
    if (!object) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    for (int y = 0; y < decoded->height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(object->image.scanLine(y));
        for (int x = 0; x < decoded->width; ++x) row[x] = 0xFF000000u | decoded->pixels[y * decoded->width + x];
    }
    return static_cast<HBITMAP>(gdi::Add(std::move(object)));
}

QImage BitmapImage(HBITMAP bitmap) {
    const auto object = gdi::Find(bitmap);
    return object && object->kind == gdi::Kind::Bitmap ? object->image.copy() : QImage();
}

void SetBitmapResourceFolder(const std::string& hostFolder) {
    std::lock_guard guard(folderLock);
    resourceFolder = hostFolder;
}

} // namespace platform::ui

HBITMAP SHLoadDIBitmap(LPCTSTR devicePath) {
    const auto hostPath = platform::HostPath::Resolve(CString(devicePath).ToUtf8());
    return hostPath ? platform::ui::LoadBitmapFile(*hostPath) : nullptr;
}

BOOL CBitmap::LoadBitmap(UINT id) {
    const std::string folder = platform::ui::ResourceFolder();
    if (folder.empty()) return FALSE;
    const HBITMAP loaded = platform::ui::LoadBitmapFile(folder + "/" + std::to_string(id) + ".bmp");
    return loaded ? Attach(loaded) : FALSE;
}
