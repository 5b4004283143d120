#pragma once

// The panel's progress bar: the system bar's range and position, painted as
// a lit, rounded bar in shades of the highlight colour with a drop shadow at
// its end, on a light grey trough. No timer and no pattern of its own.
#include <array>

#include "platform/ui/controls.h"
#include "platform/ui/draw/gdi_object.h"

class CAnimatedProgressCtrl : public CProgressCtrl {
public:
    CAnimatedProgressCtrl();

    // Each channel moved by n; a channel that would leave 0 to 255 keeps its value.
    static COLORREF LightenColor(COLORREF colour, BYTE n);
    static COLORREF DarkenColor(COLORREF colour, BYTE n);

protected:
    // The bar paints itself: the layer's plain window.
    QWidget* MakeWidget(QWidget*) override { return nullptr; }
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void DrawShading(CDC& dc, int x0, int y0, int x1, int y1);

    COLORREF m_base;
    COLORREF m_light1;
    COLORREF m_light2;
    COLORREF m_dark1;
    COLORREF m_dark2;
    COLORREF m_shadow;
    COLORREF m_darkShadow;
    COLORREF m_middleShadow;
    // Base, base, light 1, dark 1, dark 2, dark shadow, middle shadow, shadow.
    std::array<CPen, 8> m_pens;
};
