#pragma once

// Helpers of the drawing tests: a memory canvas, and the goldens (set
// QXCTOC_UPDATE_GOLDEN=1 to write them anew after a deliberate change).
#include "platform/ui/draw/dc.h"
#include "platform/ui/draw/render_png.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace draw_test {

// A memory context with its own bitmap, filled with one colour.
struct Canvas {
    CDC dc;
    CBitmap bitmap;
    Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, width, height);
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, width, height, fill);
    }
    COLORREF At(int x, int y) const { return dc.GetPixel(x, y); }
    const QImage& Image() const { return *dc.Surface(); }
};

inline std::string GoldenPath(const std::string& name) { return std::string(UI_GOLDEN_DIR) + "/" + name; }

inline bool Updating() { return std::getenv("QXCTOC_UPDATE_GOLDEN") != nullptr; }

inline void ExpectGoldenText(const std::string& name, const std::string& text) {
    if (Updating()) std::ofstream(GoldenPath(name), std::ios::binary) << text;
    std::ifstream in(GoldenPath(name), std::ios::binary);
    ASSERT_TRUE(in) << "missing golden " << name;
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(golden.str(), text) << "golden " << name;
}

inline void ExpectGoldenPng(const std::string& name, const QImage& image) {
    if (Updating()) {
        ASSERT_TRUE(RenderToPng(image, GoldenPath(name)));
    }
    const QImage golden(QString::fromStdString(GoldenPath(name)));
    ASSERT_FALSE(golden.isNull()) << "missing golden " << name;
    EXPECT_TRUE(platform::ui::ImagesEqual(golden, image)) << "picture differs from golden " << name;
}

} // namespace draw_test
