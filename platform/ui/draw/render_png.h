#pragma once

// Pictures of drawings as PNG files, and the exact comparison of two
// pictures, for tests and for looking at what the panel shows.
#include <string>

class QImage;
class CDC;

// FALSE when the picture is empty or the file cannot be written.
bool RenderToPng(const QImage& image, const std::string& path);
// What the context draws into: its bitmap or the window picture.
bool RenderToPng(CDC& dc, const std::string& path);

namespace platform::ui {

// Same size and every pixel the same (the unused alpha byte aside).
bool ImagesEqual(const QImage& a, const QImage& b);

} // namespace platform::ui
