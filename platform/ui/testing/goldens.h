#pragma once

// Golden files of a test program: pictures (PNG) and texts (drawing call
// lists) that a drawing must match exactly. Set QXCTOC_UPDATE_GOLDEN=1 to
// write them anew after a deliberate change, then look at them.
#include <string>

class QImage;

namespace ui_testing {

class GoldenFolder {
public:
    explicit GoldenFolder(std::string folder) : m_folder(std::move(folder)) {}
    // The file's path in the folder.
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }
    // The picture equals the golden PNG, pixel for pixel.
    void ExpectPng(const std::string& name, const QImage& image) const;
    // The text equals the golden file, byte for byte.
    void ExpectText(const std::string& name, const std::string& text) const;

private:
    std::string m_folder;
};

// True when the goldens are being written anew (QXCTOC_UPDATE_GOLDEN).
bool UpdatingGoldens();

} // namespace ui_testing
