/*
 * Keeps a temporary folder of numbered bitmap files and points the layer's resource picture lookup
 * at it: the constructor makes and sets the folder, Add fills it, and the destructor resets the
 * lookup before deleting the files.
 */
#include "platform/ui/testing/pictures.h"

#include "platform/ui/draw/bitmap_files.h"

#include <QPainter>
#include <QString>

#include <stdlib.h>

#include <string>
#include <vector>

namespace ui_testing {

ResourcePictures::ResourcePictures() {
    // mkdtemp writes the unique name into this buffer; when it fails, m_folder stays empty, which
    // Add and the destructor test for.
    std::string pattern = (std::filesystem::temp_directory_path() / "qxctoc-pictures-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr)
        m_folder = pattern;
    platform::ui::SetBitmapResourceFolder(m_folder.string());
}

ResourcePictures::~ResourcePictures() {
    platform::ui::SetBitmapResourceFolder("");
    std::error_code ignored;
    if (!m_folder.empty())
        std::filesystem::remove_all(m_folder, ignored);
}

bool ResourcePictures::Add(UINT id, const QImage& picture) {
    const std::string path = (m_folder / (std::to_string(id) + ".bmp")).string();
    return !m_folder.empty() &&
           picture.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(path), "BMP");
}

QImage ResourcePictures::Blocks(int width, int height, int columns, std::initializer_list<QRgb> colours) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::black);
    const std::vector<QRgb> list(colours);
    // Rounded up: 5 colours in 3 columns take (5 + 2) / 3 = 2 rows. `columns` must not be zero.
    const int rows = (static_cast<int>(list.size()) + columns - 1) / columns;
    QPainter painter(&picture);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        // Block sizes are truncated: 10 pixels in 3 columns give blocks at 0, 3 and 6, each 3
        // wide, and pixel 9 stays black.
        const QRect block(column * width / columns, row * height / rows, width / columns, height / rows);
        painter.fillRect(block, QColor::fromRgb(list[i]));
    }
    return picture;
}

} // namespace ui_testing
