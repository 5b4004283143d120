#pragma once

// Helpers of the drawing tests: a memory canvas, and the layer's goldens.
#include "platform/ui/draw/dc.h"
#include "platform/ui/testing/goldens.h"

#include <QImage>

#include <gtest/gtest.h>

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

// The goldens of the layer's tests.
inline const ui_testing::GoldenFolder kGoldens{UI_GOLDEN_DIR};

} // namespace draw_test
